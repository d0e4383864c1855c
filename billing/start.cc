// KVT_BIL start-up: the files the program keeps open from its start.
#include <cstdio>

#include "billing/billing.h"

namespace kvt::bil {

bool openFiles() {
  for (RecordFile* f : {&TRANSACT_DAT, &EXPENSE_DAT}) {
    if (f->isOpen()) continue;
    Status st = f->openOrCreate();
    if (!st) {
      std::fprintf(stderr, "KVT_BIL: %s: %s\n", f->name().c_str(), st.text().c_str());
      return false;
    }
  }
  return true;
}

}  // namespace kvt::bil
