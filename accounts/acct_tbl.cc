// ACCT_TBL: the account table, the accounts program's home screen. All
// guarantor accounts in name order with their balances; Ins, Enter and Del go
// through the account form, F3, F4, F5 and F7 to the account's payments,
// receipt, labels and the invoice messages, F10 to the exit menu.
#include <string>

#include "accounts/accounts.h"
#include "runtime/screen/console.h"
#include "runtime/screen/window.h"
#include "shared/books.h"
#include "shared/browse.h"
#include "shared/look.h"
#include "shared/program.h"
#include "shared/status_line.h"

namespace kvt::acc {
namespace {

const Attr kTable{Color::White, Color::Blue};
const Attr kHeading{Color::Yellow, Color::Blue};
const Attr kEntry{Color::Yellow, Color::Blue};

// The list's area on the screen.
constexpr ListArea kArea{7, 2, 16, 1, 78};

// One list line: name, address and city, balance and the credit marker.
void showAccount(int row) {
  const std::string name = std::string(ACC.LAST.trimmed()) + " " + std::string(ACC.FIRST.view());
  const std::string place = std::string(ACC.ADDRESS.trimmed()) + ", " + std::string(ACC.CITY.view());
  const std::int64_t balance = balanceCents(ACC);
  static const Picture kBalance = Picture::number(6, 2).currency().commas().trailingMinus();
  std::string line = " " + Picture::text(29).format(name) + " " + Picture::text(31).format(place) + " " +
                     kBalance.format(balance) + (balance < 0 ? "CR" : "  ") + " ";
  screen().text(row, 2, line, kTable);
}

// The start-up check of a file the table needs: false after telling the user
// that it is missing (or cannot be used).
bool fileReady(RecordFile& f, const char* what) {
  if (f.isOpen()) return true;
  Status st = f.open();
  if (st) return true;
  if (st.isFileNotFound()) look::notice("No " + std::string(what) + " in file - Press any key to Continue ...", true);
  else look::notice(st.text() + " - Press any key", true);
  return false;
}

void drawTable() {
  Screen& s = screen();
  look::band(1, "P A T I E N T   A C C O U N T S", 26);
  s.text(3, 3, "Account Name:", kHeading);
  s.text(5, 3, "Name                          Address                         Balance", kHeading);
  s.fill(24, 1, 1, Screen::kCols, glyph::Blank, look::LegendText);
  look::legend(24, {{2, look::kScrollArrows, true},
                    {5, "Scroll"},
                    {12, "Ins", true},
                    {16, "Add"},
                    {20, "Enter", true},
                    {26, "Select"},
                    {33, "Del", true},
                    {37, "Delete"},
                    {44, "F3", true},
                    {47, "Pay"},
                    {51, "F4", true},
                    {54, "Rcpt"},
                    {59, "F5", true},
                    {62, "Lbl"},
                    {66, "F7", true},
                    {69, "Msg"},
                    {73, "F10", true},
                    {77, "Exit"}});
  paintStatusRow();
}

// One run of the table from its start-up checks; returns when the user left the
// exit menu with Esc after a missing file (the table then starts again).
void runTable() {
  if (!fileReady(PATIENT_DAT, "PATIENT") || !fileReady(ACCOUNT_DAT, "ACCOUNT") ||
      !fileReady(TRANSACT_DAT, "TRANSACTION")) {
    EXIT_MNU();
    return;
  }
  Window table = Window::fullScreen(kTable);
  screen().hideCursor();
  drawTable();
  // Counted once: adds and deletes show in the count when the table is entered again.
  display(3, 74, Picture::count(5), ACCOUNT_DAT.records(), kHeading);

  Browse browse({
      .file = &ACCOUNT_DAT,
      .key = ACC_NAME_KEY,
      .list = kArea,
      .showLine = showAccount,
      .locator = Browse::Locator{16, 3, 17, kEntry},
      .form = ACCT_UPD,
      .escLeaves = false,
      .upToLocator = true,
      .escToLocator = true,
      .ownKeys = {Key::F3, Key::F4, Key::F5, Key::F7},
      .ownKey =
          [](Browse& table, Key k) {
            if (k == Key::F7) {
              MSG_TBL();
              return Browse::After::Refill;
            }
            if (!table.listHasFocus() || !table.readHighlighted()) return Browse::After::Refill;
            if (k == Key::F3) PAY_TBL();
            if (k == Key::F4) RECEIPT();
            if (k == Key::F5) ACC_LBL();
            return Browse::After::Refill;
          },
      .leave =
          [](Browse&) {
            EXIT_MNU();
            return Browse::Exit::Stay;
          },
      // Del on an account that still has patients, transactions or a balance
      // is refused before the delete form opens.
      .mayAct =
          [](Browse&, Key k) {
            if (k != Key::Del) return Browse::Act::Go;
            const AccountTies ties = tiesOf(ACC);
            if (!ties.any()) return Browse::Act::Go;
            tellTies(ties);
            return Browse::Act::Drop;
          },
  });
  browse.run();
}

}  // namespace

void ACCT_TBL() {
  registerShowTime();
  requestCode = kRequestDone;
  // An operation abandoned (printer not ready) starts the table again; so does
  // a table left, since only the exit menu's hand-overs leave the program.
  for (;;) atRestartPoint(runTable);
}

}  // namespace kvt::acc
