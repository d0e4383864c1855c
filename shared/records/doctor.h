// DOCTOR.DAT, prefix DOC: the doctors of the practice, maintained by the doctors
// program and only read here. REC_ID is the doctor number that transactions and
// journal entries carry.
#pragma once

#include "runtime/store/layout.h"

namespace kvt {

struct Doctor {
  Str<12> FIRST;
  Str<16> LAST;
  Str<12> LICENCE;
  Str<12> DDA_NO;
  Byte REC_ID = 0;
  Str<26> ADDRESS;
  Str<16> CITY;
  Str<2> STATE;
  Decimal<5, 0> ZIP;
  Decimal<5, 0> ZIP4;
  Decimal<11, 0> PHONE;
  Str<14> BLUE_CROSS;
  Str<14> MEDICARE;
  Str<14> INSURANCE;

  static const Layout& layout();
};

inline constexpr KeyId<Doctor> DOC_DR_KEY{0};
inline constexpr KeyId<Doctor> DOC_REC_KEY{1};

}  // namespace kvt
