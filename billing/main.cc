// KVT_BIL: the billing program.
#include "billing/billing.h"
#include "shared/program.h"

int main() { return kvt::runProgram("KVT_BIL", kvt::bil::openFiles, kvt::bil::BILL_TBL); }
