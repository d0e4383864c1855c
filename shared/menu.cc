// The boxed-menu engine: the rounds of accepting a menu, its F2 and leave keys,
// and the chosen item kept for the next round.
#include "shared/menu.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace kvt {

// The count is taken in the initializer, before the body moves the items away.
Menu::Menu(std::vector<MenuItem> items, Attr normal, Attr highlight) : itemCount_(int(items.size())) {
  fields_.hidden();
  menuField_ = fields_.menu(std::move(items), normal, highlight);
}

void Menu::setDescriptionLine(int row, int col, int width, Attr attr) {
  fields_.setDescriptionLine(row, col, width, attr);
}

void Menu::leaveOn(std::initializer_list<Key> keys) {
  for (Key k : keys) {
    // Keys listed ahead of F2 have already been added when this throws.
    if (k == Key::F2) throw std::invalid_argument("F2 selects the menu again; it cannot leave it");
    leaveKeys_.push_back(k);
  }
}

void Menu::openEachRound(std::function<Window()> open) { openRound_ = std::move(open); }

// The clamp needs an upper bound of at least 1, which the constructor's rule of at least one item
// provides.
void Menu::setChosen(int item) { chosen_ = std::clamp(item, 1, itemCount_); }

bool Menu::leaves(Key k) const { return std::find(leaveKeys_.begin(), leaveKeys_.end(), k) != leaveKeys_.end(); }

int Menu::round(Key* key) {
  fields_.setChoice(menuField_, chosen_);
  fields_.select(menuField_);
  for (;;) {
    fields_.clearAlerts();
    fields_.alert(Key::F2);
    // Esc is left out because it shows itself by landing on the hidden field, which the test after
    // the accept catches.
    for (Key k : leaveKeys_)
      if (k != Key::Esc) fields_.alert(k);
    *key = fields_.accept();
    // Stored before the key is examined, so F2, Esc and the leave keys also keep the bar's
    // position for the next round.
    chosen_ = fields_.choice(menuField_);
    if (*key == Key::F2) {
      fields_.select(menuField_);
      continue;
    }
    if (fields_.field() != menuField_ || fields_.alerted(*key)) {
      // Esc on the hidden first field, or a leave key.
      if (leaves(*key)) return 0;
      fields_.select(menuField_);
      continue;
    }
    return chosen_;
  }
}

Key Menu::run(const Action& act) {
  for (;;) {
    Key key = Key::None;
    int item = 0;
    {
      // The window's scope ends before the action is called, which takes it off the screen first.
      std::optional<Window> window;
      if (openRound_) window.emplace(openRound_());
      item = round(&key);
    }
    // Item 0 is tested first, so leaving never calls the action. An action that calls setChosen on
    // the menu it is given moves the bar for the next round.
    if (item == 0 || act(*this, item) == After::Leave) return key;
  }
}

}  // namespace kvt
