/*
 * Describes the diagnosis record, with one order by name and one by code. The 27 bytes are CODE 7
 * and DIAGNOSIS 20, without the memo.
 */
#include "shared/records/diagnos.h"

namespace kvt {

const Layout& Diagnosis::layout() {
  static const Layout L = layoutOf<Diagnosis>("DIAGNOS.DAT", "DIA", 27)
                              .field(KVT_FIELD(Diagnosis, CODE))
                              .field(KVT_FIELD(Diagnosis, DIAGNOSIS))
                              .memo(KVT_MEMO(Diagnosis, DESCRIPTION))
                              .key("DIA_KEY", {"DIAGNOSIS", "CODE"}, KeyRule::Unique)
                              .key("CODE_KEY", {"CODE"}, KeyRule::Unique)
                              .build();
  return L;
}

}  // namespace kvt
