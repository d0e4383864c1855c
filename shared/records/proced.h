// PROCED.DAT, prefix PRO: the procedures of the office with their charge in
// whole dollars. TYPE is the type-of-service digit; the memo DESCRIPTION holds an
// 80-character description.
#pragma once

#include "runtime/store/layout.h"

namespace kvt {

struct Procedure {
  Str<7> PROC;
  Str<10> SHORT;
  Str<1> TYPE;
  Decimal<7, 0> MED_CHRG;
  Str<80> DESCRIPTION;  // memo

  static const Layout& layout();
};

inline constexpr KeyId<Procedure> PRO_PROC_KEY{0};
inline constexpr KeyId<Procedure> PRO_NAME_KEY{1};

}  // namespace kvt
