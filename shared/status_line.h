// The status line on screen row 25 and the day name it shows. Every program
// registers SHOW_TIME as its idle procedure when its first screen starts, so
// the row stays current under every later screen and window.
#pragma once

#include <string>

#include "runtime/base/types.h"

namespace kvt {

// Three-letter day name of a day number, padded with blanks to 10 characters
// (a day number divisible by 7 is a Sunday).
std::string DAYOFWK(Date day);

// Writes day, date, free memory and time into row 25, keeping its colours.
void SHOW_TIME();

// Registers SHOW_TIME with the console, once a second.
void registerShowTime();

// Paints row 25 cyan on black (done by every full screen and by every window
// that reaches row 25) and writes the status line into it.
void paintStatusRow();

}  // namespace kvt
