// The "Now Billing" line on row 24 that billing shows while it posts: the
// account number of the transaction at hand, bright white, and a blinking "...".
// The line is removed when the object goes.
#pragma once

#include <chrono>

#include "runtime/base/types.h"
#include "runtime/screen/window.h"
#include "shared/posting.h"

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

// After a billing run: tells the user on row 24, waiting for a key, why the run
// stopped or how many transactions it could not bill and why. False when there
// was nothing to tell.
bool tellNotBilled(const BillingRun& run);

}  // namespace kvt
