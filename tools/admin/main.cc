// kvt-admin: the suite's administration tool.
#include <iostream>

#include "tools/admin/commands.h"

int main(int argc, char** argv) {
  kvt::admin::Args args(argv + 1, argv + argc);
  return kvt::admin::run(args, std::cout, std::cerr);
}
