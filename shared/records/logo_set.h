// LOGO.SET: the practice's letterhead (four lines) and two further values that
// none of the programs use. A store file with one record (record 1), no prefix and
// no key, opened only with the suite's owner password; the programs only read it.
#pragma once

#include "runtime/store/layout.h"

namespace kvt {

struct LogoSet {
  Str<68> LOGO1;
  Str<68> LOGO2;
  Str<68> LOGO3;
  Str<68> LOGO4;
  Long DAY_START = 0;
  Long DAY_INCR = 0;

  static const Layout& layout();
};

}  // namespace kvt
