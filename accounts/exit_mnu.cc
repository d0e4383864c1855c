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

// The menu's window: rows 9 to 24 across the screen; row 24 is the message line.
constexpr Place kAt{9, 1};

struct Target {
  MenuItem item;
  Loading loading;
  const char* program;
};

const Target kTargets[] = {
    {{kAt.row(3), kAt.col(31), " Main menu ..... ", 'M', "Go back to MAIN MENU"},
     {"Loading MAIN MENU", 31, 49},
     "KVT_MNU"},
    {{kAt.row(4), kAt.col(31), " Patients table  ", 'P', "Go to PATIENTS table"},
     {"Loading PATIENTS", 31, 48},
     "KVT_PAT"},
    {{kAt.row(5), kAt.col(31), " inVoicing table ", 'V', "Go to the INVOICING table, print bill(s) for services"},
     {"Loading INVOICING TABLE", 28, 52},
     "KVT_INV"},
    {{kAt.row(6), kAt.col(31), " Insurance menu  ", 'I', ""}, {"Loading INSURANCE MENU", 28, 51}, "KVT_INS"},
};

// The menu's window, opened for every round: the box with its shadow and the
// description row.
Window openMenuWindow() {
  Window menu(kAt, 16, Screen::kCols);
  Screen& s = screen();
  s.fill(kAt.row(1), kAt.col(30), 8, 19, glyph::Blank, kMenuBox);
  s.fill(24, 1, 1, Screen::kCols, glyph::Blank, attrs::Message);
  s.box(kAt.row(1), kAt.col(30), kAt.row(8), kAt.col(48), BoxStyle::Single, kMenuBox);
  s.shadow(kAt.row(1), kAt.col(30), kAt.row(8), kAt.col(48), glyph::LightShade, look::Shadow);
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
