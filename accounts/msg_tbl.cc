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

constexpr look::Place kAt{7, 1};
constexpr int row(int r) { return kAt.row(r); }
constexpr int col(int c) { return kAt.col(c); }

// One list line: the code at column 21, the description at 30.
void showMessage(int screenRow) {
  screen().text(screenRow, col(21), MSG.MSG.str() + " " + MSG.DESCRIPTION.str(), kWindow);
}

void drawTable(const Window& w) {
  w.box(1, 19, 12, 63, BoxStyle::Single, kWindow);
  screen().shadow(row(1), col(19), row(12), col(63), glyph::LightShade, look::Shadow);
  w.text(2, 21, "Message:", kWindow);
  look::legend(row(18),
               {{col(3), look::kScrollArrows, true},
                {col(7), "Scroll"},
                {col(21), "Ins", true},
                {col(25), "Add"},
                {col(35), "Enter", true},
                {col(41), "Select"},
                {col(54), "Del", true},
                {col(58), "Delete"},
                {col(71), "F10", true},
                {col(75), "Exit"}},
               kWindow);
}

}  // namespace

void MSG_TBL() {
  Window window(kAt.top, kAt.left, 18, Screen::kCols, kWindow);
  screen().hideCursor();
  drawTable(window);
  Browse browse({
      .file = &INV_MSG_DAT,
      .key = MSG_MSG_KEY,
      .top = row(4),
      .left = col(21),
      .pageRows = 8,
      .width = 41,
      .showLine = showMessage,
      .locator = Browse::Locator{8, row(2), col(30), kLocator},
      .form = MSG_UPD,
  });
  browse.run();
}

}  // namespace kvt::acc
