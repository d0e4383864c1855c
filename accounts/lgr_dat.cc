// LGR_DAT: the date range of the ledger card and the receipt, asked in a small
// window. The range is kept for the whole run; the first time it proposes the
// first day of the current month to today. The dates are taken as typed.
#include "accounts/accounts.h"
#include "runtime/base/clock.h"
#include "runtime/base/date.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/window.h"
#include "shared/look.h"

namespace kvt::acc {
namespace {

const Attr kBox{Color::Black, Color::LightGrey};
const Attr kEntry{Color::White, Color::Red};

constexpr Place kAt{10, 28};

Date firstOfMonth(Date d) {
  const CalendarDate c = calendarDate(d);
  return *dayNumber(c.year, c.month, 1);
}

}  // namespace

void LGR_DAT() {
  if (fromDate == 0) {
    fromDate = firstOfMonth(clock::today());
    toDate = clock::today();
  }
  Window window(kAt, 7, 27);
  Screen& s = screen();
  s.fill(kAt.row(1), kAt.col(1), 6, 26, glyph::Blank, kBox);
  s.box(kAt.row(1), kAt.col(1), kAt.row(6), kAt.col(26), BoxStyle::Double, kBox);
  s.shadow(kAt.row(1), kAt.col(1), kAt.row(6), kAt.col(26), glyph::LightShade, look::Shadow);
  s.text(kAt.row(3), kAt.col(4), "From Date:", kBox);
  s.text(kAt.row(4), kAt.col(4), "To Date  :", kBox);

  Fields f;
  const int from = f.entry(kAt.row(3), kAt.col(15), Picture::date(8), kEntry);
  const int to = f.entry(kAt.row(4), kAt.col(15), Picture::date(8), kEntry);
  f.setNumber(from, fromDate);
  f.setNumber(to, toDate);
  f.alert(Key::F2);
  f.alert(Key::F10);
  // Until the last date is completed or F2 accepts both; F10 does nothing here,
  // Esc goes back to the first date.
  for (;;) {
    const Key k = f.accept();
    if (k == Key::F2) break;
    if (k != Key::F10 && f.field() == to) break;
  }
  fromDate = Date(f.number(from));
  toDate = Date(f.number(to));
}

}  // namespace kvt::acc
