/*
 * Describes the printer's control strings as a single flat record. The members sit in a nested
 * group, so each is registered by its path through CODEGRP. With no key in the chain, the record
 * can't be looked up by value, only by its record number.
 */
#include "shared/records/print_set.h"

namespace kvt {

const Layout& PrintSet::layout() {
  // The length is 19 strings of 5 bytes, 19 * 5 = 95. A string that is added, dropped or resized
  // changes this number, and it needs its own line in the chain in the same position as in
  // CodeGroup.
  static const Layout L = layoutOf<PrintSet>("PRINT.SET", "", 95)
                              .field(KVT_FIELD(PrintSet, CODEGRP.WIDE_ON))
                              .field(KVT_FIELD(PrintSet, CODEGRP.WIDE_OFF))
                              .field(KVT_FIELD(PrintSet, CODEGRP.HIGH_ON))
                              .field(KVT_FIELD(PrintSet, CODEGRP.HIGH_OFF))
                              .field(KVT_FIELD(PrintSet, CODEGRP.BOLDON))
                              .field(KVT_FIELD(PrintSet, CODEGRP.BOLDOFF))
                              .field(KVT_FIELD(PrintSet, CODEGRP.SUPERON))
                              .field(KVT_FIELD(PrintSet, CODEGRP.SUBON))
                              .field(KVT_FIELD(PrintSet, CODEGRP.SSOFF))
                              .field(KVT_FIELD(PrintSet, CODEGRP.ITLICON))
                              .field(KVT_FIELD(PrintSet, CODEGRP.ITLICOFF))
                              .field(KVT_FIELD(PrintSet, CODEGRP.CPI10))
                              .field(KVT_FIELD(PrintSet, CODEGRP.CPI12))
                              .field(KVT_FIELD(PrintSet, CODEGRP.CPI17))
                              .field(KVT_FIELD(PrintSet, CODEGRP.BLACK))
                              .field(KVT_FIELD(PrintSet, CODEGRP.MAGENTA))
                              .field(KVT_FIELD(PrintSet, CODEGRP.CYAN))
                              .field(KVT_FIELD(PrintSet, CODEGRP.VIOLET))
                              .field(KVT_FIELD(PrintSet, CODEGRP.RED))
                              .build();
  return L;
}

}  // namespace kvt
