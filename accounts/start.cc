// KVT_ACC start-up: the files the program keeps open from its start.
#include <cstdio>

#include "accounts/accounts.h"
#include "runtime/machine.h"

namespace kvt::acc {

bool openFiles() {
  // In this order; a missing file is created empty.
  for (RecordFile* f : {&ACCOUNT_DAT, &TRANSACT_DAT, &EXPENSE_DAT, &INSURCO_DAT, &PRINT_SET, &INV_MSG_DAT}) {
    if (f->isOpen()) continue;
    Status st = f->openOrCreate();
    if (!st) {
      std::fprintf(stderr, "KVT_ACC: %s: %s\n", f->name().c_str(), st.text().c_str());
      return false;
    }
  }
  // The letterhead is not created here: the procedures that read it meet the
  // runtime's error when it is missing.
  if (!LOGO_SET.isOpen()) LOGO_SET.open();
  machine::setStartupSetting(60);
  return true;
}

}  // namespace kvt::acc
