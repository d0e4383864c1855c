// MEDICAT.DAT, prefix MED: the medications, by number and by name, each with up
// to four contraindications (diagnosis codes; blank or "0" for none). The memo
// DOSAGE holds the dosage text.
#pragma once

#include "runtime/store/layout.h"

namespace kvt {

struct Medication {
  Decimal<5, 0> CODE;
  Str<20> MEDICATION;
  Str<7> CONTRA1;
  Str<7> CONTRA2;
  Str<7> CONTRA3;
  Str<7> CONTRA4;
  Str<80> DOSAGE;  // memo

  static const Layout& layout();
};

inline constexpr KeyId<Medication> MED_MED_KEY{0};
inline constexpr KeyId<Medication> MED_CODE_KEY{1};

}  // namespace kvt
