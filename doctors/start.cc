// KVT_DOC start-up: the files the program keeps open from its start.
#include "doctors/doctors.h"
#include "shared/program.h"

namespace kvt::doc {

StartUp openFiles() { return openOrCreateFiles("KVT_DOC", {&DOCTOR_DAT, &TRANSACT_DAT, &EXPENSE_DAT}); }

}  // namespace kvt::doc
