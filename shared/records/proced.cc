/*
 * Describes the procedure record, which can be found by its code or listed by its short name.
 */
#include "shared/records/proced.h"

namespace kvt {

const Layout& Procedure::layout() {
  // The length 22 does not count the 80-character memo. PROC at the end of NAME_KEY keeps two
  // procedures with the same short name distinct.
  static const Layout L = layoutOf<Procedure>("PROCED.DAT", "PRO", 22)
                              .field(KVT_FIELD(Procedure, PROC))
                              .field(KVT_FIELD(Procedure, SHORT))
                              .field(KVT_FIELD(Procedure, TYPE))
                              .field(KVT_FIELD(Procedure, MED_CHRG))
                              .memo(KVT_MEMO(Procedure, DESCRIPTION))
                              .key("PROC_KEY", {"PROC"}, KeyRule::Unique)
                              .key("NAME_KEY", {"SHORT", "PROC"}, KeyRule::Unique)
                              .build();
  return L;
}

}  // namespace kvt
