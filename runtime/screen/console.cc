// The installed backend, the idle procedure and the waits for a key.
#include "runtime/screen/console.h"

#include "runtime/base/clock.h"

namespace kvt {
namespace {

// Routes screen and keyboard calls to the one installed backend and fits the idle procedure into
// the waits for a key. Both waits throw without a backend, while present, beep and the like do
// nothing. Backend and idle state live in function-local statics, created at first use.
std::unique_ptr<Backend>& installed() {
  static std::unique_ptr<Backend> b;
  return b;
}

struct Idle {
  std::function<void()> fn;
  int period = 1;
  long long lastRun = -1;  // clock second (day * 86400 + seconds) of the last run
};

Idle& idle() {
  static Idle i;
  return i;
}

long long clockSecond() {
  auto m = clock::now();
  return (long long)m.day * 86400 + m.seconds;
}

Backend& need() {
  if (!installed()) throw NoConsole();
  return *installed();
}

}  // namespace

int Backend::msToNextSecond() const { return clock::msToNextSecond(); }

namespace console {

void install(std::unique_ptr<Backend> b) {
  installed().reset();
  installed() = std::move(b);
}

Backend* backend() { return installed().get(); }

void setIdle(std::function<void()> fn, int periodSeconds) {
  idle() = Idle{std::move(fn), periodSeconds < 1 ? 1 : periodSeconds, -1};
}

void idleIfDue() {
  Idle& i = idle();
  if (!i.fn) return;
  long long now = clockSecond();
  // With period 5 and a last run at second 100, second 104 returns and 105 runs. A clock that was
  // set back also runs it, instead of waiting for the old second to come round again.
  if (i.lastRun >= 0 && now >= i.lastRun && now - i.lastRun < i.period) return;
  i.lastRun = now;
  i.fn();
}

void present() {
  if (installed()) installed()->present(screen());
}

void beep() {
  if (installed()) installed()->beep();
}

void dropTypeAhead() {
  if (installed()) installed()->dropTypeAhead();
}

Key waitKey() {
  Backend& b = need();
  for (;;) {
    idleIfDue();
    b.present(screen());
    // The wait ends at the next clock second at the latest, which gives the idle procedure its
    // turn and shows what it drew.
    if (auto k = b.readKey(b.msToNextSecond())) return *k;
  }
}

std::optional<Key> pollKey() {
  Backend& b = need();
  idleIfDue();
  b.present(screen());
  return b.readKey(0);
}

void suspend() {
  if (installed()) installed()->suspend();
}

void resume() {
  if (installed()) installed()->resume();
}

}  // namespace console
}  // namespace kvt
