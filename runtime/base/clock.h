// Today's date and the time of day, through one clock that tests can set.
// By default the clock reads the machine's local time; setFixed() freezes it at a
// given moment and advance() moves a fixed clock forward (the fake clock of tests
// and of the headless screen).
//
// The system clock is read exactly (CLOCK_REALTIME), never through time(2),
// whose seconds come from the kernel's last timer tick and so still show the
// old second for a few milliseconds after a second begins: a wait that ends on
// the second (msToNextSecond) would then show the time one second behind.
#pragma once

#include "runtime/base/types.h"

namespace kvt::clock {

struct Moment {
  Date day = 0;     // day number
  int seconds = 0;  // seconds since midnight, 0..86399
};

Moment now();
Date today();
int secondsOfDay();
// Milliseconds from now to the start of the next second of this clock, 1 to
// 1000 (a fixed clock: 1000).
int msToNextSecond();

void setFixed(Moment m);
void advance(int seconds);
void useSystem();
bool isFixed();

}  // namespace kvt::clock
