// The "Now Billing" line on row 24 that billing shows while it posts: the
// account number of the transaction at hand, bright white, a blinking "...",
// and, for a run over many transactions, how far it has come: the count billed
// of the count pending, "nnnnnnn of nnnnnnn" at columns 57 to 74. The line is
// removed when the object goes.
//
// Promises:
//  1. The terminal is brought up to date by the first show(), progress() or
//     tick() and then at most every tenth of a second (a long run is not slowed
//     by its own display): at least every half second while the caller calls
//     one of them that often. present() brings it up to date at once.
//  2. A count that does not fit its seven columns shows as the largest number
//     that fits with a "+" after it, "999999+"; never stars.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "runtime/base/types.h"
#include "runtime/screen/window.h"
#include "shared/posting.h"

namespace kvt {

class NowBilling {
 public:
  NowBilling();
  // Writes the account number.
  void show(Decimal<11, 0> acctId);
  // Writes the count billed of the count pending.
  void progress(std::int64_t billed, std::int64_t pending);
  // Brings the terminal up to date when a tenth of a second has passed.
  void tick();
  void present();

  // Where the counts stand and how wide each is.
  static constexpr int kBilledCol = 57, kOfCol = 64, kPendingCol = 68, kCountWidth = 7;
  // n as the count picture shows it in width columns (Picture::count): one that
  // does not fit shows width - 1 nines and "+".
  static std::string count(std::int64_t n, int width = kCountWidth);

 private:
  Window line_;
  std::chrono::steady_clock::time_point shown_{};
};

// After a billing run: tells the user on row 24, waiting for a key, why the run
// stopped or how many transactions it could not bill and why. False when there
// was nothing to tell.
bool tellNotBilled(const BillingRun& run);

}  // namespace kvt
