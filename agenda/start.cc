// KVT_AGD start-up: AGENDA.DAT and COMM.SET opened, each created empty first
// when it is missing.
#include "agenda/start.h"

#include <cstdio>

#include "agenda/agenda.h"
#include "agenda/dial.h"
#include "runtime/base/machine.h"
#include "shared/program.h"

namespace kvt::agd {

bool openFiles() {
  if (!openOrCreateFiles("KVT_AGD", {&AGENDA_DAT})) return false;
  if (Status st = openCommSet(); !st) {
    std::fprintf(stderr, "KVT_AGD: COMM.SET: %s\n", st.text().c_str());
    return false;
  }
  machine::setStartupSetting(60);
  return true;
}

}  // namespace kvt::agd
