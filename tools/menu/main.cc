// KVT_MNU: starts the office programs of the suite.
#include <cstdio>
#include <exception>

#include "runtime/terminal.h"
#include "tools/menu/menu.h"

int main() {
  try {
    kvt::useTerminal();
    kvt::menu::MAIN_MNU();
  } catch (const std::exception& e) {
    kvt::console::install(nullptr);
    std::fprintf(stderr, "KVT_MNU: %s\n", e.what());
    return 1;
  }
  kvt::console::install(nullptr);
  return 0;
}
