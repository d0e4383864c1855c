/*
 * Describes the doctor record, with one order by name and one by doctor number.
 */
#include "shared/records/doctor.h"

namespace kvt {

// REC_ID closes DR_KEY so that doctors of the same name do not clash, and is unique by itself in
// REC_KEY. Being a Byte, it allows no more than 256 different doctors.
const Layout& Doctor::layout() {
  // ZIP and ZIP4 are decimals here, not Longs as in Account, so they take 3 bytes each within the
  // 151.
  static const Layout L = layoutOf<Doctor>("DOCTOR.DAT", "DOC", 151)
                              .field(KVT_FIELD(Doctor, FIRST))
                              .field(KVT_FIELD(Doctor, LAST))
                              .field(KVT_FIELD(Doctor, LICENCE))
                              .field(KVT_FIELD(Doctor, DDA_NO))
                              .field(KVT_FIELD(Doctor, REC_ID))
                              .field(KVT_FIELD(Doctor, ADDRESS))
                              .field(KVT_FIELD(Doctor, CITY))
                              .field(KVT_FIELD(Doctor, STATE))
                              .field(KVT_FIELD(Doctor, ZIP))
                              .field(KVT_FIELD(Doctor, ZIP4))
                              .field(KVT_FIELD(Doctor, PHONE))
                              .field(KVT_FIELD(Doctor, BLUE_CROSS))
                              .field(KVT_FIELD(Doctor, MEDICARE))
                              .field(KVT_FIELD(Doctor, INSURANCE))
                              .key("DR_KEY", {"LAST", "FIRST", "REC_ID"}, KeyRule::Unique)
                              .key("REC_KEY", {"REC_ID"}, KeyRule::Unique)
                              .build();
  return L;
}

}  // namespace kvt
