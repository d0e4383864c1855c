// PHY_MNU: the physical-exam menu, a pop-up under the main menu's phYsical
// item. Each of its five items lists the definitions of one examination type;
// F10, Esc and the horizontal cursor keys go back to the main menu.
#include "definitions/def_look.h"
#include "definitions/definitions.h"
#include "runtime/screen/window.h"
#include "shared/menu.h"

namespace kvt::def {
namespace {

const Attr kBox{Color::Black, Color::Cyan};
const Attr kBar{Color::White, Color::Black};

constexpr Place kAt{15, 2};

struct Exam {
  const char* text;
  char hot;
  const char* type;
};
const Exam kExams[] = {{" Chest .... ", 'C', "C"},
                       {" Heart .... ", 'H', "H"},
                       {" Abdomen .. ", 'A', "A"},
                       {" Uro / Gyn  ", 'U', "U"},
                       {" Extremities", 'E', "E"}};

void drawMenu() {
  Screen& s = screen();
  // Row 24 first: the box's bottom shadow stands on it.
  blankRow(kAt.row(10), attrs::Message);
  s.fill(kAt.row(3), kAt.col(9), 7, 14, glyph::Blank, kBox);
  s.box(kAt.row(3), kAt.col(9), kAt.row(9), kAt.col(22), BoxStyle::Single, kBox);
  s.shadow(kAt.row(3), kAt.col(9), kAt.row(9), kAt.col(22), glyph::LightShade, kLightShadow);
}

}  // namespace

void PHY_MNU() {
  Window window(kAt, 10, 78);
  screen().hideCursor();
  drawMenu();
  std::vector<MenuItem> items;
  int r = 4;
  for (const Exam& e : kExams) items.push_back({kAt.row(r++), kAt.col(10), e.text, e.hot, ""});
  Menu menu(std::move(items), kBox, kBar);
  menu.leaveOn({Key::F10, Key::Left, Key::Right, Key::Esc});
  menu.run([](Menu&, int item) {
    SELECTED_TYPE = kExams[item - 1].type;
    DEF_TBL();
    return Menu::After::Stay;
  });
}

}  // namespace kvt::def
