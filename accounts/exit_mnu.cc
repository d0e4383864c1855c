// The account table's exit menu: leaves the accounts program for another
// program of the suite.
#include <vector>

#include "accounts/accounts.h"
#include "runtime/screen/window.h"
#include "shared/handover.h"
#include "shared/look.h"
#include "shared/menu.h"

namespace kvt::acc {
namespace {

const Attr kMenuBox{Color::White, Color::Blue};

struct Target {
  MenuItem item;
  Loading loading;
  const char* program;
};

const Target kTargets[] = {
    {{11, 31, " Main menu ..... ", 'M', "Go back to MAIN MENU"}, {"Loading MAIN MENU", 31, 49}, "KVT_MNU"},
    {{12, 31, " Patients table  ", 'P', "Go to PATIENTS table"}, {"Loading PATIENTS", 31, 48}, "KVT_PAT"},
    {{13, 31, " inVoicing table ", 'V', "Go to the INVOICING table, print bill(s) for services"},
     {"Loading INVOICING TABLE", 28, 52},
     "KVT_INV"},
    {{14, 31, " Insurance menu  ", 'I', ""}, {"Loading INSURANCE MENU", 28, 51}, "KVT_INS"},
};

// The menu's window, opened for every round: the box with its shadow and the
// description row.
Window openMenuWindow() {
  Window menu(9, 1, 16, Screen::kCols);
  Screen& s = screen();
  s.fill(9, 30, 8, 19, glyph::Blank, kMenuBox);
  s.fill(24, 1, 1, Screen::kCols, glyph::Blank, attrs::Message);
  s.box(9, 30, 16, 48, BoxStyle::Single, kMenuBox);
  s.shadow(9, 30, 16, 48, glyph::LightShade, look::Shadow);
  s.hideCursor();
  return menu;
}

}  // namespace

void EXIT_MNU() {
  std::vector<MenuItem> items;
  for (const Target& t : kTargets) items.push_back(t.item);
  Menu menu(std::move(items), kMenuBox, attrs::Highlight);
  menu.leaveOn({Key::Esc});
  // The menu window is gone when the Loading line shows; a failed hand-over
  // brings the menu back.
  menu.openEachRound(openMenuWindow);
  menu.run([](Menu&, int item) {
    const Target& target = kTargets[item - 1];
    handOver(target.loading, target.program);
    return Menu::After::Stay;
  });
}

}  // namespace kvt::acc
