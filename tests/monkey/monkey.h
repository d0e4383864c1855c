// The key monkey: a seeded random stream of keys (key_mix.h) driven through one
// program's screens, on the headless side of the console, in an office directory.
//
// How a monkey run goes (run()):
//  1. Each run of the program is a child process forked from the caller, so it
//     starts with the program's globals as a freshly started program has them.
//     The child installs the monkey's console, runs the program's start-up and
//     home procedure until the program leaves (a hand-over, or the home
//     procedure returns) or the key budget is used; then it closes the
//     program's files and ends. A program that left is started again, and so
//     on until the budget is used: "leaving" is never the end of the monkey.
//  2. The stream (keys, clock ticks, printer answers) lives in memory shared
//     with the children and goes on from run to run; so does the fixed clock.
//     A run is reproduced by the same seed and key count (key_mix.h rule 1).
//  3. Hand-overs never exec: chain() calls the monkey's hook, which answers
//     "not installed" for a program missing from the folder of this executable
//     (as chain() would) and otherwise ends the run, as the exec would.
//  4. Printed bytes go to Options::printer (a file) through a printer that is
//     sometimes not ready and sometimes fails to start or to take bytes, so the
//     printer-ready window and the programs' printer failures are driven too.
//     Waits for the printer are waits for keys (Retry, Cancel): no key, no wait.
//  5. Failures (Outcome::Kind):
//     - Crashed: a signal, a sanitizer's report of a memory fault, or any
//       other exit of the child;
//     - Undefined: undefined behaviour the sanitizer reported (the children's
//       standard error is searched, and passed on);
//     - Escaped: an exception the program did not catch, found at its throw
//       point: the program runs on a thread where no handler of ours takes it,
//       so the stack shown is the thrower's;
//     - Stopped: a ProgramStop, the store's failure: never right with a
//       healthy office;
//     - Hung: no key taken for Options::hangSeconds. The parent is the
//       watchdog; it asks a hung child for its stack, then kills it;
//     - HeldAtKey: a key asked for while one of Program::files is held (a
//       write transaction), which would keep the other stations out for as
//       long as the user takes;
//     - StartFailed, OfficeFailed: the start-up or Program::beforeRun failed.
//  6. Every Outcome carries the seed, the last keys (kLastKeys) and the screen as
//     it was when the last key was read; describe() is the report a failing
//     test prints.
// Checking the books afterwards is the caller's part (the office is on disk).
// A run with fewer keys is a prefix of the run with more: first_failing_keys.sh
// finds the first key count after which the books no longer agree.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/store/store.h"
#include "shared/program.h"

namespace kvt::monkey {

// One program of the suite, as the monkey runs it.
struct Program {
  std::string name;                  // "KVT_ACC"
  std::function<StartUp()> startUp;  // the program's start-up (empty: none); Failed fails the run
  std::function<void()> home;        // the home procedure
  std::vector<RecordFile*> files;    // every file the program may hold open: closed when a run ends
  // Before each run, in the office: puts back work that earlier runs used up,
  // as the office's other stations would (empty: nothing). It returns "" or
  // what went wrong, which fails the monkey (Outcome::Kind::OfficeFailed).
  std::function<std::string()> beforeRun = {};
};

inline constexpr std::uint64_t kDefaultSeed = 20261222;
// The demo office the monkey works on is made as of this day (kvt-admin demo
// --today): its activity ends on 30 November 2026, before the monkey's clock starts.
inline constexpr char kDemoDay[] = "2026-12-01";
inline constexpr long kDefaultKeys = 100000;
inline constexpr int kDefaultHangSeconds = 5;
inline constexpr int kLastKeys = 50;

// Whether this build runs under AddressSanitizer, which reports memory faults
// itself (the monkey then leaves those signals to it).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderSanitizer = true;
#else
inline constexpr bool kUnderSanitizer = false;
#endif
#else
inline constexpr bool kUnderSanitizer = false;
#endif

struct Options {
  std::uint64_t seed = kDefaultSeed;
  long keys = kDefaultKeys;
  int hangSeconds = kDefaultHangSeconds;
  std::string office;   // the directory the program runs in
  std::string printer;  // the file printed bytes are appended to
};

// The defaults, with KVT_MONKEY_SEED, KVT_MONKEY_KEYS and KVT_MONKEY_HANG_SECONDS
// applied when they are set (decimal numbers; anything else is ignored).
Options optionsFromEnvironment();

struct Outcome {
  enum class Kind { Done, Crashed, Escaped, Stopped, StartFailed, Hung, OfficeFailed, Undefined, HeldAtKey };
  Kind kind = Kind::Done;
  std::string what;   // the signal, exit status or exception; empty when Done
  std::string stack;  // the failing thread's stack, symbolised, when one was taken

  long keys = 0;             // keys the program took
  long ticks = 0;            // seconds of the clock that passed while it waited
  long runs = 0;             // times the program was started
  long handOvers = 0;        // runs that ended in a hand-over
  long failedHandOvers = 0;  // hand-overs to a program that is not installed
  long returns = 0;          // runs whose home procedure returned
  long printouts = 0;        // printouts started
  long printerRefusals = 0;  // times the printer was not ready or failed
  long printedBytes = 0;
  int deepestWindow = 0;          // most windows open at a key
  std::vector<long> keysAtDepth;  // keys read with 0, 1, 2, ... windows open
  double seconds = 0;
  std::vector<std::string> lastKeys;  // oldest first; "(tick)" for a clock second, "[...]" printer answers
  std::vector<std::string> screen;    // 25 rows of UTF-8 text, the screen at the last key
  int cursorRow = 0, cursorCol = 0;   // the cursor then (0: hidden)

  bool ok() const { return kind == Kind::Done; }
  // One line of figures: keys, time, keys per second, runs, printouts, depths.
  std::string summary() const;
  // The failure report: what happened, the seed and key count to reproduce it,
  // the last keys, the screen and the stack.
  std::string describe(const Program& program, const Options& options) const;
};

// Runs the monkey on the program in options.office (see the steps above).
// REQUIRES: options.office exists; the calling process has no other threads
// (each run is a fork) and has not opened the program's files.
Outcome run(const Program& program, const Options& options);

// The last keys, the seed and the line that reproduces the run: for a failure
// found after the run (the books).
std::string reproduceHint(const Program& program, const Options& options, const Outcome& outcome);

}  // namespace kvt::monkey
