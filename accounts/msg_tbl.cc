// MSG_TBL: the invoice messages by code, reached with F7 from the account
// table. Ins, Enter and Del go through the message form MSG_UPD; typing a code
// moves the bar to it; in lookup mode Enter picks the highlighted message.
#include <string>

#include "accounts/accounts.h"
#include "runtime/screen/window.h"
#include "shared/browse.h"
#include "shared/look.h"

namespace kvt::acc {
namespace {

const Attr kWindow{Color::Black, Color::Brown};
const Attr kLocator{Color::White, Color::Brown};

constexpr Place kAt{7, 1};
// The list's area on the screen.
constexpr ListArea kArea{kAt.row(4), kAt.col(21), 8, 1, 41};

// One list line: the code at column 21, the description at 30.
void showMessage(int screenRow) {
  screen().text(screenRow, kAt.col(21), MSG.MSG.str() + " " + MSG.DESCRIPTION.str(), kWindow);
}

void drawTable() {
  screen().box(kAt.row(1), kAt.col(19), kAt.row(12), kAt.col(63), BoxStyle::Single, kWindow);
  screen().shadow(kAt.row(1), kAt.col(19), kAt.row(12), kAt.col(63), glyph::LightShade, look::Shadow);
  screen().text(kAt.row(2), kAt.col(21), "Message:", kWindow);
  look::legend(kAt.row(18),
               {{kAt.col(3), look::kScrollArrows, true},
                {kAt.col(7), "Scroll"},
                {kAt.col(21), "Ins", true},
                {kAt.col(25), "Add"},
                {kAt.col(35), "Enter", true},
                {kAt.col(41), "Select"},
                {kAt.col(54), "Del", true},
                {kAt.col(58), "Delete"},
                {kAt.col(71), "F10", true},
                {kAt.col(75), "Exit"}},
               kWindow);
}

}  // namespace

void MSG_TBL() {
  Window window(kAt, 18, Screen::kCols, kWindow);
  screen().hideCursor();
  drawTable();
  Browse browse({
      .file = &INV_MSG_DAT,
      .key = MSG_MSG_KEY,
      .list = kArea,
      .showLine = showMessage,
      .locator = Browse::Locator{8, kAt.row(2), kAt.col(30), kLocator},
      .form = MSG_UPD,
  });
  browse.run();
}

}  // namespace kvt::acc
