// KVT_PAT start-up: the files the program keeps open from its start.
#include "patients/patients.h"
#include "runtime/base/machine.h"
#include "shared/program.h"

namespace kvt::pat {

StartUp openFiles() {
  // In this order; a missing file is created empty.
  if (openOrCreateFiles("KVT_PAT", {&PATIENT_DAT, &ACCOUNT_DAT, &TRANSACT_DAT, &EXPENSE_DAT, &DOCTOR_DAT, &INSURCO_DAT,
                                    &PROCED_DAT, &DIAGNOS_DAT, &DEFINES_DAT, &SBILL_DAT}) == StartUp::Failed)
    return StartUp::Failed;
  machine::setStartupSetting(60);
  return StartUp::Ready;
}

}  // namespace kvt::pat
