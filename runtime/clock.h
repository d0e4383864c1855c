// Today's date and the time of day, through one clock that tests can set.
// By default the clock reads the machine's local time; setFixed() freezes it at a
// given moment and advance() moves a fixed clock forward (the fake clock of tests
// and of the headless screen).
#pragma once

#include "runtime/types.h"

namespace kvt::clock {

struct Moment {
  Date day = 0;     // day number
  int seconds = 0;  // seconds since midnight, 0..86399
};

Moment now();
Date today();
int secondsOfDay();

void setFixed(Moment m);
void advance(int seconds);
void useSystem();
bool isFixed();

}  // namespace kvt::clock
