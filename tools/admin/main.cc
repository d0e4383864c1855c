// kvt-admin: the suite's administration tool.
#include <iostream>

#include "runtime/base/version.h"
#include "tools/admin/commands.h"

int main(int argc, char** argv) {
  if (kvt::asksVersion(argc, argv)) return kvt::printVersion("kvt-admin", KVT_VERSION);
  // Skips the program's own name; the status run returns becomes the exit status of the process.
  kvt::admin::Args args(argv + 1, argv + argc);
  return kvt::admin::run(args, std::cout, std::cerr);
}
