// KVT_ACC: the accounts program.
#include "accounts/accounts.h"
#include "shared/program.h"

int main() { return kvt::runProgram("KVT_ACC", kvt::acc::openFiles, kvt::acc::ACCT_TBL); }
