// DEF_MNU: the definitions program's menu, its home screen. Nine boxed items
// lead to the procedure, diagnosis and medication lists, the three general
// definition lists, the physical-exam menu and the superbill; eXit hands over
// to the suite's menu. Esc does not leave.
#include <vector>

#include "definitions/def_look.h"
#include "definitions/definitions.h"
#include "runtime/screen/window.h"
#include "shared/handover.h"
#include "shared/look.h"
#include "shared/menu.h"
#include "shared/program.h"
#include "shared/status_line.h"

namespace kvt::def {
namespace {

const Attr kBase{Color::LightGrey, Color::Blue};
const Attr kBox{Color::Black, Color::LightGrey};
const Attr kBoxShadow{Color::Black, Color::Blue};
const Attr kChosen{Color::Yellow, Color::Black};

constexpr int kItemRows[] = {6, 12, 18};
constexpr int kItemCols[] = {11, 35, 59};

// In menu order; item 4 stands at the right end of the middle row.
std::vector<MenuItem> items() {
  return {
      {6, 11, " Procedures ", 'P', ""},
      {6, 35, " Diagnosis  ", 'D', ""},
      {6, 59, " Medication ", 'M', ""},
      {12, 59, "   Habits   ", 'H', ""},
      {12, 11, " Gen allergy", 'G', ""},
      {12, 35, " med Allergy", 'A', ""},
      {18, 11, "  phYsical  ", 'Y', "Physical Exam. definitions"},
      {18, 35, " Superbill  ", 'S', "Define Superbill`s contents; standard office Diagnosis and Procedures"},
      {18, 59, "    eXit    ", 'X', ""},
  };
}

void drawMenu() {
  Screen& s = screen();
  look::triangleBand(1, 27, 26, "D E F I N I T I O N S", 31);
  s.box(2, 1, 23, 80, BoxStyle::Double, kBase);
  for (int r : kItemRows) {
    for (int c : kItemCols) {
      const int left = c - 1, right = left + 13;
      s.fill(r - 1, left, 3, 14, glyph::Blank, kBox);
      s.box(r - 1, left, r + 1, right, BoxStyle::Single, kBox);
      s.put(r - 1, right + 1, glyph::LowerHalf, kBoxShadow);
      s.fill(r, right + 1, 2, 1, glyph::FullBlock, kBoxShadow);
      s.fill(r + 2, left + 1, 1, 14, glyph::UpperHalf, kBoxShadow);
    }
  }
  blankRow(24, attrs::Message);
  paintStatusRow();
}

void selectType(const char* type) {
  SELECTED_TYPE = type;
  DEF_TBL();
}

void act(int item) {
  switch (item) {
    case 1: PROC_TBL(); break;
    case 2: DIA_TBL(); break;
    case 3: MED_TBL(); break;
    case 4: selectType("B"); break;
    case 5: selectType("G"); break;
    case 6: selectType("M"); break;
    case 7: PHY_MNU(); break;
    case 8: SUPERBILL(); break;
    default:
      handOver({"Loading MAIN MENU", 31, 49}, "KVT_MNU", {&PROCED_DAT, &DIAGNOS_DAT, &MEDICAT_DAT, &DEFINES_DAT});
  }
}

}  // namespace

void DEF_MNU() {
  Window screenWindow = Window::fullScreen(kBase);
  screen().hideCursor();
  drawMenu();
  registerShowTime();
  requestCode = kRequestDone;
  Menu menu(items(), kBox, kChosen);
  // An operation abandoned (printer not ready) comes back to the menu.
  for (;;)
    atRestartPoint([&] {
      menu.run([](Menu&, int item) {
        act(item);
        requestCode = kRequestDone;
        return Menu::After::Stay;
      });
    });
}

}  // namespace kvt::def
