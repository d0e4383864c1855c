// The headless backend.
#include "runtime/screen/headless.h"

#include "runtime/base/clock.h"
#include "runtime/base/date.h"

namespace kvt {

// Plays a scripted queue back as keyboard input and keeps a copy of each presented screen.
// readKey() takes items from the front until a key or a tick ends the call, running actions on the
// way.
void Headless::present(const Screen& s) {
  ++presents_;
  shown_ = s;
}

std::optional<Key> Headless::readKey(int timeoutMs) {
  for (;;) {
    if (queue_.empty()) {
      if (timeoutMs == 0) return std::nullopt;
      throw InputExhausted();
    }
    // Taken off the queue before it runs, so an action may queue more input.
    Item item = std::move(queue_.front());
    queue_.pop_front();
    switch (item.kind) {
      case Item::Kind::Key: return item.key;
      case Item::Kind::Tick: clock::advance(1); return std::nullopt;
      case Item::Kind::Action: item.action(); break;
    }
  }
}

Headless& useHeadless(int year, int month, int day, int seconds) {
  clock::setFixed({dayNumber(year, month, day).value(), seconds});
  screen().clear();
  console::setIdle({});
  auto b = std::make_unique<Headless>();
  Headless& ref = *b;
  console::install(std::move(b));
  return ref;
}

Headless& useHeadless() { return useHeadless(2026, 12, 22, 9 * 3600 + 30 * 60); }

}  // namespace kvt
