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

using ins::col;
using ins::kAt;
using ins::row;

void showCompany(int screenRow) {
  std::string line = " " + INS.NAME.str() + " " + INS.CITY.str() + " " + INS.STATE.str();
  line.resize(54, ' ');
  screen().text(screenRow, col(13), line, kWindow);
}

void drawTable(const Window& w) {
  w.box(1, 12, 14, 67, BoxStyle::Single, kWindow);
  screen().shadow(row(1), col(12), row(14), col(67), glyph::LightShade, look::Shadow);
  w.text(2, 13, " Company:", kLabel);
  w.text(4, 14, "Company                        City               St", kWindow);
  w.text(5, 12, std::string(1, char(glyph::DSTeeRight)), kWindow);
  w.fill(5, 14, 1, 30, glyph::DH, kWindow);
  w.fill(5, 45, 1, 18, glyph::DH, kWindow);
  w.fill(5, 64, 1, 2, glyph::DH, kWindow);
  w.text(5, 67, std::string(1, char(glyph::DSTeeLeft)), kWindow);
  screen().fill(row(19), col(1), 1, 78, glyph::Blank, kWindow);
  look::legend(row(19),
               {{col(9), look::kScrollArrows, true},
                {col(13), "Scroll"},
                {col(36), "Ins", true},
                {col(40), "Add"},
                {col(59), "Enter", true},
                {col(65), "Select"}},
               kWindow);
}

}  // namespace

void INS_TBL() {
  Window window(kAt.top, kAt.left, 19, 78, kWindow);
  screen().hideCursor();
  drawTable(window);
  Browse browse({
      .file = &INSURCO_DAT,
      .key = INS_NAME_KEY,
      .top = row(6),
      .left = col(13),
      .pageRows = 8,
      .width = 54,
      .showLine = showCompany,
      .locator = Browse::Locator{30, row(2), col(23), kEntry},
      .form = INS_UPD,
      .remove = false,
      .enter = Browse::EnterMode::Nothing,
  });
  browse.run();
}

}  // namespace kvt::acc
