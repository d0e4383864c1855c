// The "Now Billing" line on row 24 that billing shows while it posts: the
// account number of the transaction at hand, bright white, and a blinking "...".
// The line is removed when the object goes.
#pragma once

#include <chrono>

#include "runtime/types.h"
#include "runtime/window.h"

namespace kvt {

class NowBilling {
 public:
  NowBilling();
  // Writes the account number; the terminal is brought up to date at most every
  // tenth of a second, so that a long run is not slowed by its own display.
  void show(Decimal<11, 0> acctId);

 private:
  Window line_;
  std::chrono::steady_clock::time_point shown_{};
};

}  // namespace kvt
