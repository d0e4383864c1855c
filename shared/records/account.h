// ACCOUNT.DAT, prefix ACC: the guarantor accounts. The account number is the
// guarantor's social security number; CHARGES holds whole dollars, PAYMENTS the
// billed payments less the billed adjustments.
#pragma once

#include "runtime/store/layout.h"

namespace kvt {

struct Account {
  Decimal<11, 0> ACCT_ID;
  Str<26> ADDRESS;
  Str<18> CITY;
  Str<2> STATE;
  Long ZIP = 0;
  Long ZIP4 = 0;
  Decimal<11, 0> PHONE;
  Str<12> FIRST;
  Str<16> LAST;
  Str<1> SEX;
  Str<30> EMPLOYMENT;
  Decimal<11, 0> CHARGES;
  Decimal<9, 2> PAYMENTS;
  Short INSURANCE1 = 0;
  Short INSURANCE2 = 0;

  static const Layout& layout();
};

inline constexpr KeyId<Account> ACC_ACCT_KEY{0};
inline constexpr KeyId<Account> ACC_NAME_KEY{1};

}  // namespace kvt
