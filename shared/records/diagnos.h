// DIAGNOS.DAT, prefix DIA: the diagnoses, by code and by name. The memo
// DESCRIPTION holds an 80-character description.
#pragma once

#include "runtime/store/layout.h"

namespace kvt {

struct Diagnosis {
  Str<7> CODE;
  Str<20> DIAGNOSIS;
  Str<80> DESCRIPTION;  // memo

  static const Layout& layout();
};

inline constexpr KeyId<Diagnosis> DIA_DIA_KEY{0};
inline constexpr KeyId<Diagnosis> DIA_CODE_KEY{1};

}  // namespace kvt
