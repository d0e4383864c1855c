// DEFINES.DAT, prefix DEF: the general definitions (habits, allergies and
// physical-exam findings). TYPE names the list a record belongs to, so one code
// may exist once in each list.
#pragma once

#include "runtime/store/layout.h"

namespace kvt {

struct Definition {
  Str<8> CODE;
  Str<1> TYPE;
  Str<30> DESCRIPTION;

  static const Layout& layout();
};

inline constexpr KeyId<Definition> DEF_CODE_KEY{0};

}  // namespace kvt
