// TRANSACT.DAT, prefix TRA: every charge ("C"), payment ("P") and adjustment
// ("A") of a patient and its account. STATUS is blank while pending and "*" once
// billed; TRAN (1-9) tells apart several transactions of one patient, date and type.
#pragma once

#include "runtime/store/layout.h"

namespace kvt {

struct Transact {
  Decimal<13, 0> PAT_ID;
  Decimal<11, 0> ACCT_ID;
  Byte DOC_ID = 0;
  Short INS_CODE = 0;
  Long DATE = 0;
  Str<1> TYPE;
  Byte TRAN = 0;
  Str<1> STATUS;
  Decimal<9, 2> AMOUNT;
  Str<40> DESCR;

  static const Layout& layout();
};

inline constexpr KeyId<Transact> TRA_A1_KEY{0};
inline constexpr KeyId<Transact> TRA_I1_KEY{1};
inline constexpr KeyId<Transact> TRA_S1_KEY{2};
inline constexpr KeyId<Transact> TRA_D1_KEY{3};
inline constexpr KeyId<Transact> TRA_PAT_KEY{4};
inline constexpr KeyId<Transact> TRA_ACCT_KEY{5};
inline constexpr KeyId<Transact> TRA_BILL_KEY{6};

}  // namespace kvt
