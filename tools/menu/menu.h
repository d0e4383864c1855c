// KVT_MNU, the suite's launcher: a menu in the suite's look that starts the
// office programs (accounts, billing, definitions, agenda, patients, doctors)
// and leaves the suite.
#pragma once

#include <string_view>
#include <vector>

namespace kvt::menu {

struct Entry {
  std::string_view text;  // the item as shown, hot letter in capitals
  char hot;
  std::string_view description;  // row 24 while the item is highlighted
  std::string_view program;      // empty: leave the suite
  std::string_view loading;      // "Loading ACCOUNTS"
};

const std::vector<Entry>& entries();

// The menu's main loop, on the installed console. Returns when the user leaves
// the suite; a chosen program replaces the process (a failed hand-over is told
// on row 24 and the menu goes on).
void MAIN_MNU();

}  // namespace kvt::menu
