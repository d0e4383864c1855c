// KVT_ACC start-up: the files the program keeps open from its start.
#include "accounts/accounts.h"
#include "runtime/base/machine.h"
#include "shared/program.h"

namespace kvt::acc {

StartUp openFiles() {
  // In this order; a missing file is created empty.
  if (openOrCreateFiles("KVT_ACC", {&ACCOUNT_DAT, &TRANSACT_DAT, &EXPENSE_DAT, &INSURCO_DAT, &PRINT_SET,
                                    &INV_MSG_DAT}) == StartUp::Failed)
    return StartUp::Failed;
  // The letterhead is not created here: the procedures that read it meet the
  // runtime's error when it is missing.
  if (!LOGO_SET.isOpen()) ignoreStatus(LOGO_SET.open(), "the readers of a missing letterhead tell it");
  machine::setStartupSetting(60);
  return StartUp::Ready;
}

}  // namespace kvt::acc
