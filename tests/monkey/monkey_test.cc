// The monkey itself, on small programs made for the purpose: each kind of fault
// is caught and reported with the seed, the last keys and (where there is one)
// the faulty frame; a program that leaves is started again, each run from a
// fresh process; the stream is reproducible; the printer is driven; and the key
// mix holds every key of the suite and keeps the leaving keys rare.
#include "monkey/monkey.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include "monkey/key_mix.h"
#include "runtime/print/printer.h"
#include "runtime/screen/console.h"
#include "runtime/screen/restart.h"
#include "shared/handover.h"
#include "shared/prnready.h"
#include "shared/program.h"
#include "shared/records/doctor.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace kvt::monkey {
namespace {

constexpr int kKeysBeforeFault = 300;

void takeKeys(int n) {
  for (int i = 0; i < n; ++i) console::waitKey();
}

[[gnu::noinline]] void segfaultNow() {
  std::raise(SIGSEGV);
  std::abort();  // not reached; keeps this frame on the stack (no tail call)
}
[[gnu::noinline]] void abortNow() { std::abort(); }
[[gnu::noinline]] void throwOutOfRange() { throw std::out_of_range("the fake program's fault"); }
[[gnu::noinline]] void hangForever() {
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
void stopOnTheStore() { stopProgram(Status(35, "Record Not Found")); }
void tellUndefinedBehaviour() {
  std::fputs("monkey_test.cc:1:1: runtime error: the fake program's undefined behaviour\n", stderr);
}

// A home procedure that takes kKeysBeforeFault keys, then does the fault.
std::function<void()> afterKeys(void (*fault)()) {
  return [fault] {
    takeKeys(kKeysBeforeFault);
    fault();
  };
}

class MonkeyTest : public ::testing::Test {
 protected:
  Options options() const {
    Options o;
    o.seed = 4242;
    o.keys = 2000;
    o.hangSeconds = 1;
    o.office = dir.path();
    o.printer = dir.file("printer.out");
    return o;
  }
  testing::TempDir dir;
};

TEST_F(MonkeyTest, EachKindOfFaultIsCaughtAndReportedWithTheSeedAndTheLastKeys) {
  struct Case {
    const char* name;
    std::function<StartUp()> startUp;
    std::function<void()> home;
    std::function<std::string()> beforeRun;
    Outcome::Kind kind;
    long keys;          // taken before the fault
    std::string what;   // part of Outcome::what
    std::string frame;  // part of the stack ("" : none expected)
  };
  const auto none = [] {};
  const auto noStartUp = std::function<StartUp()>{};
  const auto noOffice = std::function<std::string()>{};
  const Case cases[] = {
      {"abort", noStartUp, afterKeys(abortNow), noOffice, Outcome::Kind::Crashed, kKeysBeforeFault, "signal 6",
       "abortNow"},
      {"segfault", noStartUp, afterKeys(segfaultNow), noOffice, Outcome::Kind::Crashed, kKeysBeforeFault,
       kUnderSanitizer ? "AddressSanitizer" : "signal 11", kUnderSanitizer ? "" : "segfaultNow"},
      {"exception", noStartUp, afterKeys(throwOutOfRange), noOffice, Outcome::Kind::Escaped, kKeysBeforeFault,
       "std::out_of_range: the fake program's fault", "throwOutOfRange"},
      {"store stop", noStartUp, afterKeys(stopOnTheStore), noOffice, Outcome::Kind::Stopped, kKeysBeforeFault,
       "Error 35: Record Not Found", "stopProgram"},
      {"hang", noStartUp, afterKeys(hangForever), noOffice, Outcome::Kind::Hung, kKeysBeforeFault,
       "no key taken for 1 s after key 300", "hangForever"},
      {"undefined behaviour (as the sanitizer tells it)", noStartUp, afterKeys(tellUndefinedBehaviour), noOffice,
       Outcome::Kind::Undefined, kKeysBeforeFault, "runtime error: the fake program's undefined behaviour", ""},
      {"leaves without a key", noStartUp, none, noOffice, Outcome::Kind::Hung, 0, "left without taking a key", ""},
      {"start-up fails", [] { return StartUp::Failed; }, afterKeys(hangForever), noOffice, Outcome::Kind::StartFailed,
       0, "", ""},
      {"office not ready", noStartUp, afterKeys(hangForever), [] { return std::string("no work to put back"); },
       Outcome::Kind::OfficeFailed, 0, "no work to put back", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Program program{"FAKE", c.startUp, c.home, {}, c.beforeRun};
    const Options o = options();
    const Outcome out = run(program, o);
    ASSERT_EQ(out.kind, c.kind) << out.describe(program, o);
    EXPECT_NE(out.what.find(c.what), std::string::npos) << out.what;
    if (!c.frame.empty()) {
      EXPECT_NE(out.stack.find(c.frame), std::string::npos) << out.stack;
    }
    const std::string report = out.describe(program, o);
    EXPECT_NE(report.find("KVT_MONKEY_SEED=4242"), std::string::npos) << report;
    EXPECT_EQ(out.keys, c.keys);
    EXPECT_EQ(out.lastKeys.size(), c.keys ? std::size_t(kLastKeys) : 0u);
  }
}

TEST_F(MonkeyTest, AKeyAskedForWhileAFileIsHeldIsAFault) {
  static Doctor doctor;
  static RecordFile doctors(doctor);
  const Program program{"FAKE",
                        [] { return doctors.openOrCreate().ok() ? StartUp::Ready : StartUp::Failed; },
                        [] {
                          takeKeys(10);
                          ASSERT_TRUE(doctors.hold());
                          takeKeys(1);
                        },
                        {&doctors}};
  const Options o = options();
  const Outcome out = run(program, o);
  ASSERT_EQ(out.kind, Outcome::Kind::HeldAtKey) << out.describe(program, o);
  EXPECT_NE(out.what.find("DOCTOR.DAT"), std::string::npos) << out.what;
  EXPECT_EQ(out.keys, 10);
}

TEST_F(MonkeyTest, AProgramThatLeavesIsStartedAgainInAFreshProcessUntilTheKeysAreUsed) {
  static int starts = 0;  // never moves in the parent: each run is a fork of it
  const Program program{"FAKE",
                        {},
                        [] {
                          if (++starts != 1) throw std::logic_error("the last run's globals are still there");
                          takeKeys(7);
                          // A hand-over to a program that is not installed comes back
                          // (one key for its message); then every other run ends by a
                          // hand-over, the others by returning (the office counts the runs).
                          handOver({"Loading NOTHING"}, "KVT_NOT_THERE");
                          std::ofstream("runs.txt", std::ios::app) << "x";
                          if (testing::readFile("runs.txt").size() % 2) handOver({"Loading MAIN MENU"}, "KVT_MNU");
                        },
                        {}};
  Options o = options();
  o.keys = 2004;  // 250 runs of 8 keys, and 4 keys of the last run
  const Outcome out = run(program, o);
  ASSERT_TRUE(out.ok()) << out.describe(program, o);
  EXPECT_EQ(out.keys, o.keys);
  EXPECT_EQ(out.runs, 251);
  EXPECT_EQ(out.handOvers, 125);
  EXPECT_EQ(out.returns, 125);
  EXPECT_EQ(out.failedHandOvers, 250);
}

TEST_F(MonkeyTest, TheSameSeedGivesTheSameRunAndAnotherSeedAnother) {
  const Program program{"FAKE", {}, [] { takeKeys(1000); }, {}};
  Options o = options();
  const Outcome first = run(program, o), again = run(program, o);
  o.seed += 1;
  const Outcome other = run(program, o);
  EXPECT_EQ(first.lastKeys, again.lastKeys);
  EXPECT_EQ(first.ticks, again.ticks);
  EXPECT_NE(first.lastKeys, other.lastKeys);
}

TEST_F(MonkeyTest, PrintoutsGoToTheFileThroughAPrinterThatSometimesRefuses) {
  const Program program{"FAKE",
                        {},
                        [] {
                          for (;;) {
                            if (console::waitKey() != Key::F4) continue;
                            try {
                              PRNREADY();
                              printer::Sink& p = printer::current();
                              p.open();
                              try {
                                p.write("PRINTED\n");
                              } catch (const printer::Error&) {
                                p.close();
                                throw;
                              }
                              p.close();
                            } catch (const RestartRequest&) {  // Cancel in the printer-ready window
                            } catch (const printer::Error&) {
                            }
                          }
                        },
                        {}};
  Options o = options();
  o.keys = 20000;
  const Outcome out = run(program, o);
  ASSERT_TRUE(out.ok()) << out.describe(program, o);
  EXPECT_GT(out.printouts, 100);  // of about 250 F4
  EXPECT_GT(out.printerRefusals, 0);
  // Every printout that started printed its line, unless the printer stopped.
  const std::string printed = testing::readFile(o.printer);
  EXPECT_EQ(long(printed.size()), out.printedBytes);
  EXPECT_EQ(printed.size() % 8, 0u);
  EXPECT_GT(printed.size(), 0u);
  EXPECT_LE(printed.size(), 8 * std::size_t(out.printouts));
}

TEST(KeyMix, HoldsEveryKeyOfTheSuiteAndKeepsTheLeavingKeysRare) {
  KeyMix mix(7);
  std::map<Key, long> seen;
  long printable = 0;
  const long draws = 200000;
  for (long i = 0; i < draws; ++i) {
    const Key k = mix.next();
    if (isPrintable(k)) ++printable;
    else ++seen[k];
  }
  for (Key k : {Key::Enter, Key::Tab,   Key::Backspace, Key::Esc,  Key::Ins,      Key::Del,      Key::Up, Key::Down,
                Key::Left,  Key::Right, Key::PgUp,      Key::PgDn, Key::CtrlPgUp, Key::CtrlPgDn, Key::F1, Key::F2,
                Key::F3,    Key::F4,    Key::F5,        Key::F6,   Key::F7,       Key::F8,       Key::F9, Key::F10})
    EXPECT_GT(seen[k], 0) << keyName(k);
  EXPECT_GT(printable, draws / 4);
  EXPECT_LT(seen[Key::F10] + seen[Key::Esc], seen[Key::Enter] / 4);
  EXPECT_LT(seen[Key::F10], seen[Key::F2]);
}

}  // namespace
}  // namespace kvt::monkey
