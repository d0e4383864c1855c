/*
 * Describes a superbill line, whose one key spans all three fields.
 */
#include "shared/records/sbill.h"

namespace kvt {

const Layout& SuperbillLine::layout() {
  // 1 + 20 + 7 = 28 bytes. Only a line equal in type, description and code counts as a duplicate.
  static const Layout L = layoutOf<SuperbillLine>("SBILL.DAT", "BIL", 28)
                              .field(KVT_FIELD(SuperbillLine, TYPE))
                              .field(KVT_FIELD(SuperbillLine, DESCR))
                              .field(KVT_FIELD(SuperbillLine, CODE))
                              .key("SUPER_KEY", {"TYPE", "DESCR", "CODE"}, KeyRule::Unique)
                              .build();
  return L;
}

}  // namespace kvt
