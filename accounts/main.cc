// KVT_ACC: the accounts program.
#include <cstdio>
#include <exception>

#include "accounts/accounts.h"
#include "runtime/terminal.h"
#include "shared/program.h"

int main() {
  if (!kvt::acc::openFiles()) return 1;
  try {
    kvt::useTerminal();
    kvt::acc::ACCT_TBL();
  } catch (const std::exception& e) {
    kvt::console::install(nullptr);
    std::fprintf(stderr, "KVT_ACC: %s\n", e.what());
    return 1;
  }
  kvt::console::install(nullptr);
  return 0;
}
