// ACC_SEL: the accounts by name, the patient form's lookup of the account a
// patient belongs to. The list starts at the last name in the account buffer;
// Enter picks the highlighted account, Ins makes one through the accounts
// program's account form (the bar then lands on it).
#include <string>

#include "patients/patients.h"
#include "runtime/screen/window.h"
#include "shared/browse.h"
#include "shared/look.h"

namespace kvt::pat {
namespace {

const Attr kBox{Color::Black, Color::Cyan};
const Attr kLocator{Color::White, Color::Black};

constexpr Place kAt{6, 1};
// The list's area on the screen.
constexpr ListArea kArea{kAt.row(5), 11, 9, 1, 60};

void showAccount(int row) {
  static const Picture kNumber = Picture::pattern("###-##-####");
  const std::string name = std::string(ACC.LAST.trimmed()) + ", " + std::string(ACC.FIRST.view());
  const std::string line = " " + Picture::text(30).format(name) + " " + kNumber.format(ACC.ACCT_ID.raw()) + "  " +
                           Picture::text(14).format(ACC.CITY.view()) + " ";
  screen().text(row, kArea.left, line, kBox);
}

void drawList() {
  Screen& s = screen();
  const int top = kAt.row(1), bottom = kArea.bottom() + 1, left = kArea.left - 1, right = kArea.right() + 1;
  s.fill(top, left, bottom - top + 1, right - left + 1, glyph::Blank, kBox);
  s.box(top, left, bottom, right, BoxStyle::Single, kBox);
  s.shadow(top, left, bottom, right, glyph::LightShade, look::Shadow);
  s.text(kAt.row(2), 12, "Account Name:", kBox);
  s.fill(kAt.row(2), 26, 1, 16, glyph::Blank, kLocator);
  s.text(kAt.row(3), 12, "Name", kBox);
  s.text(kAt.row(3), 43, "Account", kBox);
  s.text(kAt.row(3), 56, "City", kBox);
  s.fill(kAt.row(4), kArea.left, 1, kArea.width, glyph::DH, kBox);
  s.fill(24, 1, 1, Screen::kCols, glyph::Blank, look::LegendText);
  look::legend(24, {{12, look::kScrollArrows, true},
                    {16, "Scroll"},
                    {25, "Ins", true},
                    {29, "Add"},
                    {35, "Enter", true},
                    {41, "Select"},
                    {55, "F10", true},
                    {59, "Exit"}});
}

}  // namespace

void ACC_SEL() {
  Window window(kAt, 19, Screen::kCols);
  screen().hideCursor();
  drawList();
  Browse browse({
      .file = &ACCOUNT_DAT,
      .key = ACC_NAME_KEY,
      .list = kArea,
      .showLine = showAccount,
      .locator = Browse::Locator{16, kAt.row(2), 26, kLocator},
      .form = acc::ACCT_UPD,
      .remove = false,
      .enter = Browse::EnterMode::Pick,
  });
  browse.run();
}

}  // namespace kvt::pat
