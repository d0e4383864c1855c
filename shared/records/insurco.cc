/*
 * Describes the insurance company record, with one order by number and one by name.
 */
#include "shared/records/insurco.h"

namespace kvt {

// CODE must be unique alone, while a NAME may repeat: CODE at the end of NAME_KEY keeps such
// entries apart.
const Layout& InsuranceCo::layout() {
  // The 122 is made up of texts 106, CODE 2, the two Longs 8 and PHONE 6.
  static const Layout L = layoutOf<InsuranceCo>("INSURCO.DAT", "INS", 122)
                              .field(KVT_FIELD(InsuranceCo, CODE))
                              .field(KVT_FIELD(InsuranceCo, NAME))
                              .field(KVT_FIELD(InsuranceCo, ADDRESS))
                              .field(KVT_FIELD(InsuranceCo, CITY))
                              .field(KVT_FIELD(InsuranceCo, STATE))
                              .field(KVT_FIELD(InsuranceCo, ZIP))
                              .field(KVT_FIELD(InsuranceCo, ZIP4))
                              .field(KVT_FIELD(InsuranceCo, PHONE))
                              .field(KVT_FIELD(InsuranceCo, CONTACT))
                              .field(KVT_FIELD(InsuranceCo, FORM))
                              .key("CODE_KEY", {"CODE"}, KeyRule::Unique)
                              .key("NAME_KEY", {"NAME", "CODE"}, KeyRule::Unique)
                              .build();
  return L;
}

}  // namespace kvt
