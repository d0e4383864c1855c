// PATIENT.DAT, prefix PAT: the patients, each belonging to one guarantor account.
// The patient number is the account number times 10 plus a member digit (0-9);
// LAST_APPT and APPT_DATE are kept up to date by billing. The memo OBSERV holds
// free-text observations.
#pragma once

#include "runtime/store/layout.h"

namespace kvt {

struct Patient {
  Str<12> FIRST;
  Str<16> LAST;
  Str<1> SEX;
  Long DOB = 0;
  Decimal<11, 0> ACCT_ID;
  Str<26> ADDRESS;
  Str<18> CITY;
  Str<2> STATE;
  Long ZIP = 0;
  Long ZIP4 = 0;
  Decimal<11, 0> PHON_HOME;
  Decimal<11, 0> PHON_WORK;
  Str<30> EMPLOYMENT;
  Str<30> RELATIVE;
  Decimal<11, 0> PHON_REL;
  Str<30> REFER_NAME;
  Str<30> REFER_ADDR;
  Long LAST_APPT = 0;
  Str<8> HABIT1;
  Str<8> HABIT2;
  Str<8> HABIT3;
  Str<40> FAMILY;
  Str<8> ALERGY_GEN;
  Str<8> ALERGY_MED;
  Long APPT_DATE = 0;
  Decimal<13, 0> PAT_ID;
  Str<156> OBSERV;  // memo

  static const Layout& layout();
};

inline constexpr KeyId<Patient> PAT_PAT_KEY{0};
inline constexpr KeyId<Patient> PAT_NAME_KEY{1};
inline constexpr KeyId<Patient> PAT_ACCT_KEY{2};
inline constexpr KeyId<Patient> PAT_A1_KEY{3};

}  // namespace kvt
