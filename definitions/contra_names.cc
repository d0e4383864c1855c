// contraName.
#include "definitions/contra_names.h"

namespace kvt::def {

std::string contraName(const Str<7>& code) {
  // Each call overwrites the shared DIA buffer, so the record it held is lost.
  DIAGNOS_DAT.clear();
  DIA.CODE = code;
  if (!DIAGNOS_DAT.get(DIA_CODE_KEY)) DIAGNOS_DAT.clear();
  return DIA.DIAGNOSIS.str();
}

}  // namespace kvt::def
