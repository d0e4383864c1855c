// KVT_BIL: the billing program.
#include "billing/billing.h"
#include "runtime/base/version.h"
#include "shared/program.h"

int main(int argc, char** argv) {
  // A version query returns before openFiles is handed on, so it creates no missing data files.
  if (kvt::asksVersion(argc, argv)) return kvt::printVersion("KVT_BIL", KVT_VERSION);
  return kvt::runProgram("KVT_BIL", kvt::bil::openFiles, kvt::bil::BILL_TBL);
}
