// KVT_AGD start-up: AGENDA.DAT and COMM.SET opened, each created empty first
// when it is missing.
#include "agenda/start.h"

#include <cstdio>

#include "agenda/agenda.h"
#include "agenda/dial.h"
#include "runtime/base/machine.h"
#include "shared/program.h"

namespace kvt::agd {

StartUp openFiles() {
  if (openOrCreateFiles("KVT_AGD", {&AGENDA_DAT}) == StartUp::Failed) return StartUp::Failed;
  if (Status st = openCommSet(); !st) {
    std::fprintf(stderr, "KVT_AGD: COMM.SET: %s\n", st.text().c_str());
    return StartUp::Failed;
  }
  machine::setStartupSetting(60);
  return StartUp::Ready;
}

}  // namespace kvt::agd
