/*
 * Builds the description of the medication record through which its fields, memo and two keys are
 * known by name.
 */
#include "shared/records/medicat.h"

namespace kvt {

const Layout& Medication::layout() {
  // The key calls follow the numbers of the KeyId constants in the header (MED_KEY 0, CODE_KEY 1),
  // so keep both in step. Ending MED_KEY with CODE lets two medications share a name.
  static const Layout L = layoutOf<Medication>("MEDICAT.DAT", "MED", 51)
                              .field(KVT_FIELD(Medication, CODE))
                              .field(KVT_FIELD(Medication, MEDICATION))
                              .field(KVT_FIELD(Medication, CONTRA1))
                              .field(KVT_FIELD(Medication, CONTRA2))
                              .field(KVT_FIELD(Medication, CONTRA3))
                              .field(KVT_FIELD(Medication, CONTRA4))
                              .memo(KVT_MEMO(Medication, DOSAGE))
                              .key("MED_KEY", {"MEDICATION", "CODE"}, KeyRule::Unique)
                              .key("CODE_KEY", {"CODE"}, KeyRule::Unique)
                              .build();
  return L;
}

}  // namespace kvt
