// KVT_MNU: starts the office programs of the suite.
#include "runtime/base/version.h"
#include "shared/program.h"
#include "tools/menu/menu.h"

int main(int argc, char** argv) {
  if (kvt::asksVersion(argc, argv)) return kvt::printVersion("KVT_MNU", KVT_VERSION);
  return kvt::runProgram("KVT_MNU", nullptr, kvt::menu::MAIN_MNU);
}
