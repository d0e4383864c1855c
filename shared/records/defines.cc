/*
 * Describes the definitions record, whose key puts TYPE before CODE, so the records of one list
 * lie together, sorted by code within it.
 */
#include "shared/records/defines.h"

namespace kvt {

const Layout& Definition::layout() {
  static const Layout L = layoutOf<Definition>("DEFINES.DAT", "DEF", 39)
                              .field(KVT_FIELD(Definition, CODE))
                              .field(KVT_FIELD(Definition, TYPE))
                              .field(KVT_FIELD(Definition, DESCRIPTION))
                              .key("CODE_KEY", {"TYPE", "CODE"}, KeyRule::Unique)
                              .build();
  return L;
}

}  // namespace kvt
