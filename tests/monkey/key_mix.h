// The key monkey's random stream: a seeded, weighted mix of the suite's keys.
//
// Contract:
//  1. The stream depends only on the seed and on how many draws were made: the
//     same seed gives the same keys, decisions and printer answers in the same
//     order, so a run is reproduced from its seed (and a prefix of it by asking
//     for fewer keys).
//  2. KeyMix is plain data (trivially copyable, no pointers), so it may live in
//     memory shared with child processes and go on where a child left it.
//  3. The mix is weighted to get deep into the screens: mostly typing (single
//     characters and bursts of digits or letters, which fill entries, dates and
//     amounts, and type locators), Enter, Tab and the arrows; the function keys
//     F1 to F9 often (lookups, printouts, the screens' own keys); F10 and Esc,
//     which leave screens, seldom.
#pragma once

#include <cstdint>
#include <type_traits>

#include "runtime/screen/keys.h"

namespace kvt::monkey {

class KeyMix {
 public:
  explicit KeyMix(std::uint64_t seed);

  // The next key of the stream.
  Key next();
  // True with probability 1 in n (n >= 1); one draw of the stream.
  bool oneIn(int n);

 private:
  std::uint64_t draw();
  Key burstKey();

  std::uint64_t state_;
  int burstLeft_ = 0;  // keys still to come of a typing burst
  bool burstDigits_ = false;
};

static_assert(std::is_trivially_copyable_v<KeyMix>);

}  // namespace kvt::monkey
