// PRINT.SET: the office printer's control strings. A store file with one record
// (record 1), no prefix and no key. The record is the group CODEGRP of 19
// five-byte strings; all five bytes of a string are always sent to the printer.
#pragma once

#include "runtime/store/layout.h"

namespace kvt {

struct PrintSet {
  struct CodeGroup {
    Str<5> WIDE_ON;
    Str<5> WIDE_OFF;
    Str<5> HIGH_ON;
    Str<5> HIGH_OFF;
    Str<5> BOLDON;
    Str<5> BOLDOFF;
    Str<5> SUPERON;
    Str<5> SUBON;
    Str<5> SSOFF;
    Str<5> ITLICON;
    Str<5> ITLICOFF;
    Str<5> CPI10;
    Str<5> CPI12;
    Str<5> CPI17;
    Str<5> BLACK;
    Str<5> MAGENTA;
    Str<5> CYAN;
    Str<5> VIOLET;
    Str<5> RED;
  };
  CodeGroup CODEGRP;

  static const Layout& layout();
};

}  // namespace kvt
