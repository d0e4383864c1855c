// What the monkey's supervisor and the children that run the program share: one
// block of memory mapped shared before the first fork. The children write it;
// the supervisor reads it while they run (the progress counter) and after they
// ended (the rest), also after a crash. Only plain data lives here.
#pragma once

#include <atomic>
#include <cstdint>

#include "monkey/key_mix.h"
#include "runtime/base/clock.h"
#include "runtime/screen/screen.h"

namespace kvt::monkey {

// How a child ended, as its exit status.
enum ChildExit : int {
  kBudgetUsed = 40,    // the key budget is used: the monkey is done
  kLeft = 41,          // the program handed over or its home returned: start it again
  kEscaped = 42,       // an exception the program did not catch (failure holds it)
  kStopped = 43,       // a ProgramStop (failure holds its text)
  kStartFailed = 44,   // the start-up returned false
  kOfficeFailed = 45,  // Program::beforeRun failed (failure holds why)
  kHeldAtKey = 46,     // the program asked for a key while it held one of its files
};

// Events of the key log besides keys (which are their Key codes, > 0).
enum Event : int {
  kTick = -1,  // a wait timed out: the clock moved one second
  kPrinterNotReady = -2,
  kPrinterOpenFailed = -3,
  kPrinterWriteFailed = -4,
};

struct SharedState {
  static constexpr int kLog = 64;
  static constexpr int kStack = 48;
  static constexpr int kDepths = 8;

  explicit SharedState(std::uint64_t seed, long budget) : mix(seed), budget(budget) {}

  KeyMix mix;
  long budget;
  clock::Moment clock{};

  std::atomic<long> progress{0};  // keys and ticks: the watchdog sees it move
  long keys = 0;
  long ticks = 0;
  long handOvers = 0, failedHandOvers = 0, returns = 0;
  long printouts = 0, printerRefusals = 0;
  long keysAtDepth[kDepths] = {};
  int deepestWindow = 0;

  int log[kLog] = {};  // a ring of the last events
  long logged = 0;

  glyph::Glyph screen[Screen::kRows][Screen::kCols] = {};
  std::uint64_t screenVersion = ~std::uint64_t(0);
  int cursorRow = 0, cursorCol = 0;  // 0: hidden

  char failure[2048] = {};  // what an exception or a signal said
  void* stack[kStack] = {};
  int stackDepth = 0;
  std::atomic<int> stackReady{0};  // a hung run has taken its stack (SIGUSR1)

  void logEvent(int e) { log[logged++ % kLog] = e; }
};

static_assert(std::atomic<long>::is_always_lock_free, "the progress counter is shared between processes");

}  // namespace kvt::monkey
