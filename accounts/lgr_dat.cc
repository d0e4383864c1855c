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
  Window window(10, 28, 7, 27);
  Screen& s = screen();
  s.fill(10, 28, 6, 26, glyph::Blank, kBox);
  s.box(10, 28, 15, 53, BoxStyle::Double, kBox);
  s.shadow(10, 28, 15, 53, glyph::LightShade, look::Shadow);
  s.text(12, 31, "From Date:", kBox);
  s.text(13, 31, "To Date  :", kBox);

  Fields f;
  const int from = f.entry(12, 42, Picture::date(8), kEntry);
  const int to = f.entry(13, 42, Picture::date(8), kEntry);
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
