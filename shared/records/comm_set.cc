/*
 * Describes the modem settings as a byte file, where the order of the fields fixes their
 * positions: 5 + 1 + 3 + 3 = 12 bytes.
 */
#include "shared/records/comm_set.h"

namespace kvt {

const Layout& CommSet::layout() {
  static const Layout L = layoutOf<CommSet>("COMM.SET", "", 12)
                              .field(KVT_FIELD(CommSet, BAUD_RATE))
                              .field(KVT_FIELD(CommSet, COM_PORT))
                              .field(KVT_FIELD(CommSet, AREA_CODE))
                              .field(KVT_FIELD(CommSet, DIAL_PREFIX))
                              .byteFile()
                              .build();
  return L;
}

}  // namespace kvt
