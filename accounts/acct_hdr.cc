// ACCT_HDR and ACCT_LGR: the ledger card of the account in ACC (F4 of the
// account form). The card shows the account's header; ACCT_LGR asks for the
// date range, finds the ledger's lines, writes them to ACC_LGR.TXT and shows
// them in the card's viewer.
#include <string>
#include <vector>

#include "accounts/accounts.h"
#include "accounts/ledger.h"
#include "accounts/printout.h"
#include "runtime/screen/console.h"
#include "runtime/screen/window.h"
#include "runtime/store/bytefile.h"
#include "shared/books.h"
#include "shared/look.h"
#include "shared/print_frame.h"
#include "shared/status_line.h"

namespace kvt::acc {
namespace {

const Attr kCard{Color::White, Color::Blue};
const Attr kEdge{Color::Black, Color::Blue};
const Attr kList{Color::Black, Color::LightGrey};
const Attr kSearching{Color::LightGrey, Color::Black};

constexpr char kLedgerFile[] = "ACC_LGR.TXT";

void drawHeader() {
  static const Picture kBalance = Picture::number(5, 2).currency().commas().trailingMinus();
  Screen& s = screen();
  s.text(3, 4, "Account:", kCard);
  s.text(3, 13, accountNumberText(ACC.ACCT_ID), kCard);
  s.text(3, 33, "Name:", kCard);
  s.text(3, 39, nameLine(ACC), kCard);
  s.text(4, 39, ACC.ADDRESS.view(), kCard);
  s.text(5, 4, "Balance:", kCard);
  s.text(5, 13, kBalance.format(balanceCents(ACC)), kCard);
  s.text(5, 39, cityLine(ACC, 35), kCard);
}

void drawCard() {
  Screen& s = screen();
  look::triangleBand(1, 28, 27, "ACCOUNT LEDGER CARD", 32);
  s.box(2, 1, 6, 80, BoxStyle::Double, kCard);
  drawHeader();
  s.fill(7, 1, 1, Screen::kCols, glyph::UpperHalf, kEdge);
  // The box as wide as the viewer's that opens over its lower part.
  s.fill(8, 2, 12, 77, glyph::Blank, kList);
  s.box(8, 2, 19, 78, BoxStyle::Single, kList);
  s.fill(9, 79, 11, 1, glyph::FullBlock, kEdge);
  s.fill(20, 3, 1, 77, glyph::UpperHalf, kEdge);
  s.text(9, 4, "No  Date     Trans. Description         Charge  Payment      Balance", kList);
  const struct { int col, width; } underlines[] = {{4, 2}, {8, 4}, {17, 6}, {24, 11}, {44, 6}, {52, 7}, {65, 7}};
  for (const auto& u : underlines) s.fill(10, u.col, 1, u.width, glyph::DH, kList);
  s.fill(21, 1, 1, Screen::kCols, glyph::DH, kCard);
  s.fill(23, 1, 1, Screen::kCols, glyph::DH, kCard);
  s.fill(24, 1, 1, Screen::kCols, glyph::Blank, attrs::Message);
  const char down[] = {char(glyph::ArrowDown), '\0'}, up[] = {char(glyph::ArrowUp), '\0'};
  look::legend(24,
               {{2, down, true},
                {4, up, true},
                {6, "Scroll"},
                {17, "Home", true},
                {22, "Top of Table"},
                {59, "F4", true},
                {62, "Print"},
                {72, "F10", true},
                {76, "Exit"}},
               attrs::Message);
  paintStatusRow();
}

// ACC_LGR.TXT anew, one line each; false after telling the user why it could not be written.
bool writeLedgerFile(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  if (Status st = ByteFile::replace(kLedgerFile, text); !st) {
    look::notice(st.text() + " - Press any key");
    return false;
  }
  return true;
}

}  // namespace

void ACCT_HDR() {
  Window card = Window::fullScreen(kCard);
  screen().hideCursor();
  currentAccount = ACC.ACCT_ID;
  drawCard();
  ACCT_LGR();
}

void ACCT_LGR() {
  ledgerStart = 0;
  ledgerStartPassed = {};
  LGR_DAT();
  const Decimal<11, 0> account = currentAccount;
  RecPtr first = 0;
  Damaged passedBefore;
  {
    Window searching(24, 1, 1, Screen::kCols, kSearching);
    // Each date tried is seen while the search goes on, not at the next wait.
    first = firstBilled(
        account, fromDate, toDate,
        [](Date d) {
          screen().text(24, 36, printedDate(d), kSearching);
          console::present();
        },
        &passedBefore);
  }
  if (first == 0) {
    look::notice({{17, "No transaction between:"}, {41, printedDate(fromDate)}, {53, "-"}, {55, printedDate(toDate)}});
    return;
  }
  ledgerStart = first;
  ledgerStartPassed = passedBefore;
  Ledger ledger(account, toDate);
  std::vector<std::string> lines;
  Status started;
  {
    RecordFile::ReadScope scope(TRANSACT_DAT);
    started = ledger.start(first, passedBefore);
    LedgerLine line;
    while (started && ledger.next(&line)) lines.push_back(ledgerFileLine(line));
  }
  // Told outside the scope: a notice waits for a key, and other stations for the scope.
  if (!started) {
    look::notice(started.text() + " - Press any key");
    return;
  }
  TRANSACT_DAT.clear();
  writeLedgerFile(lines);
  tellSkipped(ledger.damaged());
  DF_ACC(lines, ledger.totals());
}

}  // namespace kvt::acc
