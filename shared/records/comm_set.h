// COMM.SET: the agenda program's modem settings, a plain byte file of 12 text
// bytes read by position (no header, no line end, no keys): the bit rate as five
// digits, the serial port digit, the office's area code and the dial prefix.
#pragma once

#include "runtime/store/layout.h"

namespace kvt {

struct CommSet {
  Str<5> BAUD_RATE;
  Str<1> COM_PORT;
  Str<3> AREA_CODE;
  Str<3> DIAL_PREFIX;

  static const Layout& layout();
};

}  // namespace kvt
