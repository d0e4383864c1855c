// The weighted key stream: a table of keys with weights, a splitmix64 generator.
#include "monkey/key_mix.h"

#include <array>

namespace kvt::monkey {
namespace {

// What a draw of the stream stands for. Weights are per mille of the draws.
enum class Pick { Printable, Burst, Fixed };
struct Weighted {
  Pick pick;
  Key key;  // for Fixed
  int weight;
};

constexpr std::array kMix = {
    Weighted{Pick::Printable, Key::None, 250},  // one character: letter, digit, blank or sign
    Weighted{Pick::Burst, Key::None, 60},       // 3 to 12 digits or letters in a row
    Weighted{Pick::Fixed, Key::Enter, 110},
    Weighted{Pick::Fixed, Key::Tab, 40},
    Weighted{Pick::Fixed, Key::ShiftTab, 10},
    Weighted{Pick::Fixed, Key::Up, 45},
    Weighted{Pick::Fixed, Key::Down, 60},
    Weighted{Pick::Fixed, Key::Left, 20},
    Weighted{Pick::Fixed, Key::Right, 20},
    Weighted{Pick::Fixed, Key::Home, 10},
    Weighted{Pick::Fixed, Key::End, 10},
    Weighted{Pick::Fixed, Key::CtrlLeft, 5},
    Weighted{Pick::Fixed, Key::CtrlRight, 5},
    Weighted{Pick::Fixed, Key::PgUp, 20},
    Weighted{Pick::Fixed, Key::PgDn, 20},
    Weighted{Pick::Fixed, Key::CtrlPgUp, 8},
    Weighted{Pick::Fixed, Key::CtrlPgDn, 8},
    Weighted{Pick::Fixed, Key::Ins, 25},
    Weighted{Pick::Fixed, Key::Del, 6},  // deletes records too: seldom, so the office keeps them
    Weighted{Pick::Fixed, Key::Backspace, 30},
    Weighted{Pick::Fixed, Key::F1, 15},
    Weighted{Pick::Fixed, Key::F2, 20},
    Weighted{Pick::Fixed, Key::F3, 15},
    Weighted{Pick::Fixed, Key::F4, 15},
    Weighted{Pick::Fixed, Key::F5, 15},
    Weighted{Pick::Fixed, Key::F6, 10},
    Weighted{Pick::Fixed, Key::F7, 15},
    Weighted{Pick::Fixed, Key::F8, 10},
    Weighted{Pick::Fixed, Key::F9, 10},
    // The keys that leave a screen: seldom, so the monkey stays in the screens.
    Weighted{Pick::Fixed, Key::F10, 6},
    Weighted{Pick::Fixed, Key::Esc, 15},
};

constexpr int totalWeight() {
  int sum = 0;
  for (const Weighted& w : kMix) sum += w.weight;
  return sum;
}

constexpr char kSigns[] = " .,-/$#()*&'";

}  // namespace

KeyMix::KeyMix(std::uint64_t seed) : state_(seed) {}

std::uint64_t KeyMix::draw() {
  // splitmix64: small, fast, and every seed (0 too) gives a full-quality stream.
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

bool KeyMix::oneIn(int n) { return n <= 1 || draw() % std::uint64_t(n) == 0; }

Key KeyMix::burstKey() {
  --burstLeft_;
  const std::uint64_t r = draw();
  if (burstDigits_) return keyOf(char('0' + r % 10));
  return keyOf(char((r & 0x100 ? 'A' : 'a') + r % 26));
}

Key KeyMix::next() {
  if (burstLeft_ > 0) return burstKey();
  int r = int(draw() % std::uint64_t(totalWeight()));
  for (const Weighted& w : kMix) {
    if (r >= w.weight) {
      r -= w.weight;
      continue;
    }
    switch (w.pick) {
      case Pick::Fixed: return w.key;
      case Pick::Burst: {
        const std::uint64_t b = draw();
        burstDigits_ = b & 1;
        burstLeft_ = 3 + int((b >> 1) % 10);
        return burstKey();
      }
      case Pick::Printable: {
        const std::uint64_t p = draw();
        const int kind = int(p % 20);
        if (kind < 11) return keyOf(char((p & 0x100 ? 'A' : 'a') + (p >> 9) % 26));
        if (kind < 17) return keyOf(char('0' + (p >> 9) % 10));
        if (kind < 19) return keyOf(kSigns[(p >> 9) % (sizeof kSigns - 1)]);
        return keyOf(char(33 + (p >> 9) % 94));  // any printable at all
      }
    }
  }
  return Key::Enter;  // not reached: r < totalWeight()
}

}  // namespace kvt::monkey
