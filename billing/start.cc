// KVT_BIL start-up: the files the program keeps open from its start.
#include "billing/billing.h"
#include "shared/program.h"

namespace kvt::bil {

StartUp openFiles() { return openOrCreateFiles("KVT_BIL", {&TRANSACT_DAT, &EXPENSE_DAT}); }

}  // namespace kvt::bil
