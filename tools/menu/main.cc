// KVT_MNU: starts the office programs of the suite.
#include "shared/program.h"
#include "tools/menu/menu.h"

int main() { return kvt::runProgram("KVT_MNU", nullptr, kvt::menu::MAIN_MNU); }
