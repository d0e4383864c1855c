// INS_TBL: the insurance companies in alphabetical order; the account form's
// lookup of a company. Companies are only added here (INS_UPD).
#include <string>

#include "accounts/accounts.h"
#include "accounts/ins_window.h"
#include "runtime/screen/window.h"
#include "shared/browse.h"
#include "shared/look.h"

namespace kvt::acc {
namespace {

const Attr kWindow{Color::Black, Color::Brown};
const Attr kLabel{Color::White, Color::Brown};
const Attr kEntry{Color::Yellow, Color::Brown};

using ins::kAt;
// The list's area on the screen.
constexpr ListArea kArea{kAt.row(6), kAt.col(13), 8, 1, 54};

void showCompany(int screenRow) {
  std::string line = " " + INS.NAME.str() + " " + INS.CITY.str() + " " + INS.STATE.str();
  line.resize(54, ' ');
  screen().text(screenRow, kAt.col(13), line, kWindow);
}

void drawTable() {
  // The box: one column out of the list area on each side, one row below it.
  const int left = kArea.left - 1, bottom = kArea.bottom() + 1, right = kArea.right() + 1;
  screen().box(kAt.row(1), left, bottom, right, BoxStyle::Single, kWindow);
  screen().shadow(kAt.row(1), left, bottom, right, glyph::LightShade, look::Shadow);
  screen().text(kAt.row(2), kAt.col(13), " Company:", kLabel);
  screen().text(kAt.row(4), kAt.col(14), "Company                        City               St", kWindow);
  screen().text(kAt.row(5), kAt.col(12), std::string(1, char(glyph::DSTeeRight)), kWindow);
  screen().fill(kAt.row(5), kAt.col(14), 1, 30, glyph::DH, kWindow);
  screen().fill(kAt.row(5), kAt.col(45), 1, 18, glyph::DH, kWindow);
  screen().fill(kAt.row(5), kAt.col(64), 1, 2, glyph::DH, kWindow);
  screen().text(kAt.row(5), kAt.col(67), std::string(1, char(glyph::DSTeeLeft)), kWindow);
  screen().fill(kAt.row(19), kAt.col(1), 1, 78, glyph::Blank, kWindow);
  look::legend(kAt.row(19),
               {{kAt.col(9), look::kScrollArrows, true},
                {kAt.col(13), "Scroll"},
                {kAt.col(36), "Ins", true},
                {kAt.col(40), "Add"},
                {kAt.col(59), "Enter", true},
                {kAt.col(65), "Select"}},
               kWindow);
}

}  // namespace

void INS_TBL() {
  Window window(kAt, 19, 78, kWindow);
  screen().hideCursor();
  drawTable();
  Browse browse({
      .file = &INSURCO_DAT,
      .key = INS_NAME_KEY,
      .list = kArea,
      .showLine = showCompany,
      .locator = Browse::Locator{30, kAt.row(2), kAt.col(23), kEntry},
      .form = INS_UPD,
      .remove = false,
      .enter = Browse::EnterMode::Nothing,
  });
  browse.run();
}

}  // namespace kvt::acc
