// INSURCO.DAT, prefix INS: the insurance companies. CODE is the number accounts
// and transactions refer to; FORM is the claim form type ("G" general, "B" Blue
// Cross, "M" Medicare).
#pragma once

#include "runtime/store/layout.h"

namespace kvt {

struct InsuranceCo {
  Short CODE = 0;
  Str<30> NAME;
  Str<26> ADDRESS;
  Str<18> CITY;
  Str<2> STATE;
  Long ZIP = 0;
  Long ZIP4 = 0;
  Decimal<11, 0> PHONE;
  Str<29> CONTACT;
  Str<1> FORM;

  static const Layout& layout();
};

inline constexpr KeyId<InsuranceCo> INS_CODE_KEY{0};
inline constexpr KeyId<InsuranceCo> INS_NAME_KEY{1};

}  // namespace kvt
