// KVT_BIL: the billing program.
#include <cstdio>
#include <exception>

#include "billing/billing.h"
#include "runtime/console.h"
#include "runtime/terminal.h"

int main() {
  if (!kvt::bil::openFiles()) return 1;
  try {
    kvt::useTerminal();
    kvt::bil::BILL_TBL();
  } catch (const std::exception& e) {
    kvt::console::install(nullptr);
    std::fprintf(stderr, "KVT_BIL: %s\n", e.what());
    return 1;
  }
  kvt::console::install(nullptr);
  return 0;
}
