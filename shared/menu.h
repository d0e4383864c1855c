// The suite's boxed menus, written once on the accept engine (accept.h): a
// screen of a hidden first field and one menu field, whose items stand at their
// own rows and columns (in the boxes the menu's procedure draws) with hot letters
// and descriptions. A menu procedure draws its screen, declares its items and
// the keys that leave, and says what each item does:
//
//   Menu menu(items, kBox, attrs::Highlight);
//   menu.leaveOn({Key::F10, Key::Esc});
//   menu.run([](Menu&, int item) { TABLE_OF(item); return Menu::After::Stay; });
//
// Rules of run() (a menu procedure may rely on each of them):
//  1. The menu's screen (boxes, shadows, titles, the message row) is the
//     procedure's. Drawn before run(), it stays under the actions, which open
//     their own windows over it. A menu given a round window (openEachRound)
//     has it opened at the start of every round and removed before the action
//     runs, so that an action such as a hand-over's "Loading" line shows
//     without the menu.
//  2. A round shows the items with the bar on the chosen item (rule 7) and
//     accepts the menu. The arrows move the bar in item order, which need not
//     be screen order; Enter (or Tab) chooses the highlighted item and a hot
//     letter chooses its item at once; the description of the highlighted item
//     shows on the description line while the menu is accepted (accept.h rule 7).
//  3. F2 is alerted on every accept: it takes over the screen's fields and
//     selects the menu again. Nothing is carried out; the bar stays.
//  4. The leave keys (leaveOn) other than Esc are alerted too: one of them ends
//     run() at once, on any item.
//  5. Esc goes to the hidden first field (accept.h rule 4). It ends run() when
//     Esc is one of the leave keys; otherwise the menu is selected again with
//     the bar where it was.
//  6. An item chosen becomes the chosen item and its action runs with it. The
//     action returns Stay: the next round starts, the bar on that item; Leave:
//     run() ends.
//  7. The chosen item is item 1 at first (or the one setChosen names) and is
//     afterwards the item the bar was on when the last round ended, also across
//     run() calls of one Menu.
//  8. run() returns the key that ended it: Esc, another leave key, or the key
//     that chose the item whose action left.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "runtime/screen/accept.h"
#include "runtime/screen/keys.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"

namespace kvt {

class Menu {
 public:
  enum class After { Stay, Leave };
  // What an item does: `item` is its number (1-based, in item order).
  using Action = std::function<After(Menu& menu, int item)>;

  // REQUIRES: at least one item.
  Menu(std::vector<MenuItem> items, Attr normal, Attr highlight);

  // Where descriptions show (default row 24, column 2, 78 wide, yellow on black).
  void setDescriptionLine(int row, int col, int width, Attr attr);
  // The keys that leave the menu (rules 4 and 5); none by default.
  // REQUIRES: not F2 (rule 3).
  void leaveOn(std::initializer_list<Key> keys);
  // The window of every round (rule 1); it draws the menu's screen.
  void openEachRound(std::function<Window()> open);

  // Where the bar starts the next round (rule 7); shown then, not now.
  void setChosen(int item);
  int chosen() const { return chosen_; }
  int itemCount() const { return itemCount_; }

  // Rounds until a leave key or an action's Leave (rules 2 to 8).
  Key run(const Action& act);

 private:
  // One round: the item chosen, or 0 when the menu is left; *key the key.
  int round(Key* key);
  bool leaves(Key k) const;

  Fields fields_;
  int menuField_ = 0;
  int itemCount_ = 0;
  int chosen_ = 1;
  std::vector<Key> leaveKeys_;
  std::function<Window()> openRound_;
};

}  // namespace kvt
