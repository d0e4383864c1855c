// KVT_ACC: the accounts program.
#include "accounts/accounts.h"
#include "runtime/base/version.h"
#include "shared/program.h"

int main(int argc, char** argv) {
  // A version request is answered before runProgram is given openFiles, so it needs no data files.
  if (kvt::asksVersion(argc, argv)) return kvt::printVersion("KVT_ACC", KVT_VERSION);
  return kvt::runProgram("KVT_ACC", kvt::acc::openFiles, kvt::acc::ACCT_TBL);
}
