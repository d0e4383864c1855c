// KVT_DEF start-up: the files the program keeps open from its start.
#include "definitions/definitions.h"
#include "runtime/base/machine.h"
#include "shared/program.h"

namespace kvt::def {

StartUp openFiles() {
  // In this order; a missing file is created empty.
  if (openOrCreateFiles("KVT_DEF", {&PROCED_DAT, &DIAGNOS_DAT, &MEDICAT_DAT, &DEFINES_DAT, &SBILL_DAT, &PRINT_SET}) ==
      StartUp::Failed)
    return StartUp::Failed;
  // The letterhead is never created: the superbill prints blank letterhead
  // lines without it.
  if (!LOGO_SET.isOpen()) ignoreStatus(LOGO_SET.open(), "the superbill prints a missing letterhead blank");
  machine::setStartupSetting(60);
  return StartUp::Ready;
}

}  // namespace kvt::def
