/*
 * Describes the letterhead record: four lines of 68 and two Longs of 4 make the 280 bytes. With no
 * key declared, it is read in physical order, as readPrintSettings does.
 */
#include "shared/records/logo_set.h"

namespace kvt {

const Layout& LogoSet::layout() {
  static const Layout L = layoutOf<LogoSet>("LOGO.SET", "", 280)
                              .field(KVT_FIELD(LogoSet, LOGO1))
                              .field(KVT_FIELD(LogoSet, LOGO2))
                              .field(KVT_FIELD(LogoSet, LOGO3))
                              .field(KVT_FIELD(LogoSet, LOGO4))
                              .field(KVT_FIELD(LogoSet, DAY_START))
                              .field(KVT_FIELD(LogoSet, DAY_INCR))
                              .ownerPassword()
                              .build();
  return L;
}

}  // namespace kvt
