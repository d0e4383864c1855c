// AGENDA.DAT, prefix CLT: the office's contact list. The only stored order is
// ZIP_KEY (ZIP, then last name, duplicates allowed), the order of bulk mail. The
// memo OBSERVATII holds the contact's notes.
#pragma once

#include "runtime/store/layout.h"

namespace kvt {

struct Contact {
  Str<12> FIRST;
  Str<16> LAST;
  Long DOB = 0;
  Str<4> TITLE;
  Str<30> COMPANY;
  Str<12> POSITION;
  Str<34> ADDRESS;
  Str<18> CITY;
  Str<2> STATE;
  Long ZIP = 0;
  Long ZIP4 = 0;
  Str<18> COUNTRY;
  Decimal<11, 0> PHONE1;
  Decimal<11, 0> PHONE2;
  Str<8> KEYWORD;
  Str<80> OBSERVATII;  // memo

  static const Layout& layout();
};

inline constexpr KeyId<Contact> CLT_ZIP_KEY{0};

}  // namespace kvt
