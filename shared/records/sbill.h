// SBILL.DAT, prefix BIL: the diagnosis ("D") and procedure ("P") lines printed on
// the superbill. Read in SUPER_KEY order the file yields the diagnosis lines by
// description, then the procedure lines, which is the printing order.
#pragma once

#include "runtime/store/layout.h"

namespace kvt {

struct SuperbillLine {
  Str<1> TYPE;
  Str<20> DESCR;
  Str<7> CODE;

  static const Layout& layout();
};

inline constexpr KeyId<SuperbillLine> BIL_SUPER_KEY{0};

}  // namespace kvt
