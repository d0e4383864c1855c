// BILL_TBL: every pending transaction, one line each, in account and date
// order. F3 bills the highlighted one, F5 bills them all, F10 leaves; every way
// out goes back to the suite's menu.
#include <cstdint>
#include <string>

#include "billing/billing.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/console.h"
#include "runtime/screen/window.h"
#include "shared/books.h"
#include "shared/handover.h"
#include "shared/look.h"
#include "shared/program.h"
#include "shared/status_line.h"

namespace kvt::bil {
namespace {

const Attr kBase{Color::Black, Color::Cyan};
const Attr kSeparator{Color::Black, Color::LightGrey};
const Attr kHeading{Color::White, Color::Blue};

// The list's area on the screen.
constexpr ListArea kArea{5, 3, 16, 1, 76};
constexpr int kSeparatorCols[] = {33, 45, 57, 66};

void showPending(int row) {
  // The account again by its number: one that is missing shows blank.
  ACC.ACCT_ID = TRA.ACCT_ID;
  if (!ACCOUNT_DAT.get(ACC_ACCT_KEY)) ACCOUNT_DAT.clear();
  std::string name = std::string(ACC.LAST.trimmed()) + ", " + std::string(ACC.FIRST.view());
  if (ACC.LAST.blank() && ACC.FIRST.blank()) name.clear();
  static const Picture kName = Picture::text(30);
  static const Picture kNumber = Picture::pattern("###-##-####").blankWhenZero();
  static const Picture kCharge = Picture::number(6).currency().commas();
  static const Picture kPayment = Picture::number(5, 2).currency().trailingMinus();
  const TransKind kind = transKind(TRA);
  const bool payment = kind == TransKind::Payment || kind == TransKind::Adjustment;
  display(row, 3, kName, name, kBase);
  display(row, 34, kNumber, ACC.ACCT_ID.raw(), kBase);
  display(row, 46, Picture::longDate(), TRA.DATE, kBase);
  display(row, 58, Picture::text(8), kind == TransKind::Charge ? kCharge.format(TRA.AMOUNT.whole()) : "", kBase);
  display(row, 67, Picture::text(10), payment ? kPayment.format(TRA.AMOUNT.raw()) : "", kBase);
  display(row, 77, Picture::text(2), kind == TransKind::Adjustment ? "CR" : "", kBase);
}

void drawTable() {
  Screen& s = screen();
  look::triangleBand(1, 14, 13, "B I L L I N G   P E N D I N G   A C C O U N T S", 18);
  s.fill(2, 1, 1, Screen::kCols, glyph::UpperHalf, Attr{Color::Black, Color::Blue});
  s.fill(3, 2, 2, 78, glyph::Blank, kHeading);
  s.text(3, 3, "Account Name                   SS No       Date        Charges  Payments", kHeading);
  s.fill(4, 2, 1, 78, glyph::UpperHalf, Attr{Color::Blue, Color::LightGrey});
  for (int row = 5; row <= 21; ++row) {
    s.put(row, 1, glyph::SV, kBase);
    s.put(row, 80, glyph::SV, kBase);
  }
  for (int col : kSeparatorCols) s.paint(kArea.top, col, kArea.height(), 1, kSeparator);
  const Attr underline{Color::Cyan, Color::LightGrey};
  int col = 3;
  for (int width : {30, 11, 11, 8, 12}) {
    s.fill(21, col, 1, width, glyph::UpperHalf, underline);
    col += width + 1;
  }
  s.text(22, 53, "Pending Transactions:", kBase);
  s.fill(23, 1, 1, Screen::kCols, glyph::LowerHalf, Attr{Color::Black, Color::Blue});
  s.fill(24, 1, 1, Screen::kCols, glyph::Blank, attrs::Message);
  look::legend(24,
               {{2, look::kScrollArrows, true},
                {6, "Scroll"},
                {18, "F3", true},
                {21, "Bill Account"},
                {40, "F5", true},
                {43, "Bill all Pending Accounts"},
                {72, "F10", true},
                {76, "Exit"}},
               attrs::Message);
  paintStatusRow();
}

void nothingToBill() {
  look::notice({{16, "NO PENDING ACCOUNTS   Press any key to continue"}, {64, "...", false, true}});
}

// Every way out of the program: back to the suite's menu.
void leave() { handOver({"Loading MAIN MENU", 31, 49}, "KVT_MNU", {&PATIENT_DAT, &ACCOUNT_DAT, &TRANSACT_DAT}); }

}  // namespace

static_assert(sizeof(PendingEntry) == 16, "a pending entry packs into 16 bytes");

void PendingList::read() {
  // From the first blank status in TRA:BILL_KEY order (status, account, date),
  // while the status stays blank: billed transactions sort after them.
  TRANSACT_DAT.clear();
  TRA.ACCT_ID = Decimal<11, 0>::fromRaw(-Decimal<11, 0>::kMaxRaw);
  TRA.DATE = INT32_MIN;
  // An entry the store cannot decode is passed and told; any other read error
  // ends the scan, told, never taken for the end.
  readFailed(TRANSACT_DAT.scanKey(TRA_BILL_KEY, [this](RecPtr p) {
    if (!TRA.STATUS.blank()) return false;
    add({TRA.ACCT_ID, p, TRA.DATE});
    return true;
  }));
  TRANSACT_DAT.clear();
}

// They come in this order already; the sort keeps equal keys in record order.
// It runs only when needed: a stable sort of a million entries would take half
// as much memory again for its buffer.
void PendingList::sort(MemTable<PendingEntry>& t) const {
  const auto account = by(&PendingEntry::ACCT_ID);
  const auto date = by(&PendingEntry::DATE);
  for (std::size_t i = 2; i <= t.records(); ++i) {
    const PendingEntry &a = t.get(i - 1), &b = t.get(i);
    const int c = account.compare(a, b);
    if (c > 0 || (c == 0 && date.compare(a, b) > 0)) {
      t.sort(account, date);
      return;
    }
  }
}

void BILL_TBL() {
  for (RecordFile* f : {&PATIENT_DAT, &ACCOUNT_DAT}) {
    if (f->isOpen()) continue;
    Status st = f->open();
    if (!st) {
      // Never created here: without patients or accounts there is nothing to bill.
      if (st.isFileNotFound()) nothingToBill();
      else look::notice(st.text() + " - Press any key", true);
      leave();
      return;
    }
  }
  registerShowTime();
  requestCode = kRequestDone;
  Window table = Window::fullScreen(kBase);
  screen().hideCursor();
  drawTable();

  PendingList pending;
  Browse browse({
      .file = &TRANSACT_DAT,
      .memory = &pending,
      .list = kArea,
      .barLeft = 2,
      .barWidth = 78,
      .showLine =
          [&pending](int row) {
            showPending(row);
            display(22, 75, Picture::count(4), std::int64_t(pending.size()), kBase);
          },
      .insert = false,
      .remove = false,
      .enter = Browse::EnterMode::Nothing,
      .escLeaves = false,
      .clearMessageEachKey = true,
      .ownKeys = {Key::F3, Key::F5},
      .ownKey =
          [&pending](Browse& table, Key k) {
            if (k == Key::F5) {
              BILL_ALL();
              return Browse::After::Leave;
            }
            const std::size_t at = table.highlighted();
            if (at == 0) return Browse::After::Next;
            if (table.readHighlighted()) {
              console::beep();
              const BillResult::Kind done = BILL_ONE();
              // A transaction that could not be billed stays pending, and listed.
              if (done == BillResult::Refused || done == BillResult::Failed) return Browse::After::Refill;
            }
            pending.takeOut(at);
            kArea.blank();
            return Browse::After::Refill;
          },
      .leave = [](Browse&) { return Browse::Exit::Leave; },
      .whenEmpty =
          [](Browse&) {
            display(22, 75, Picture::count(4), 0, kBase);
            nothingToBill();
            return Browse::Exit::Leave;
          },
  });
  browse.run();
  leave();
}

}  // namespace kvt::bil
