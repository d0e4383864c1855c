// The Esc key and escape sequences over a real pseudo-terminal: the backend
// reads what the test types on the master side, whole or a byte at a time with
// gaps such as a slow link makes, and the settings of the escape delay.
#include <stdlib.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/screen/keys.h"
#include "runtime/screen/terminal.h"
#include "testing/pty.h"

namespace kvt {
namespace {

using testing::Pty;
using clk = std::chrono::steady_clock;

// Sets or unsets the two escape-delay variables for a test, and puts back what
// was there before.
class EscEnvironment {
 public:
  EscEnvironment(const char* kvt, const char* curses) {
    save("KVT_ESCDELAY", kvt);
    save("ESCDELAY", curses);
  }
  ~EscEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  EscEnvironment(const EscEnvironment&) = delete;
  EscEnvironment& operator=(const EscEnvironment&) = delete;

 private:
  void save(const char* name, const char* value) {
    const char* was = std::getenv(name);
    saved_.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The key names the backend reads until the terminal has been quiet for
// quietMs (the first key may take up to 5 s to come).
std::vector<std::string> keysRead(TerminalBackend& t, int quietMs = 300) {
  std::vector<std::string> out;
  int wait = 5000;
  while (auto k = t.readKey(wait)) {
    out.push_back(keyName(*k));
    wait = quietMs;
  }
  return out;
}

std::string name(Key k) { return keyName(k); }

struct Sequence {
  std::string bytes;
  Key key;
};

const std::vector<Sequence> kSequences{
    {"\033[A", Key::Up},           {"\033OB", Key::Down},  {"\033[D", Key::Left},     {"\033OC", Key::Right},
    {"\033[15~", Key::F5},         {"\033[21~", Key::F10}, {"\033OP", Key::F1},       {"\033[5;5~", Key::CtrlPgUp},
    {"\033[1;5C", Key::CtrlRight}, {"\033[3~", Key::Del},  {"\033[Z", Key::ShiftTab},
};

class EscapeKey : public ::testing::Test {
 protected:
  EscEnvironment env_{nullptr, nullptr};  // the default delay
  Pty pty_;
};

TEST_F(EscapeKey, DefaultDelayIsShort) {
  TerminalBackend t(pty_.out(), pty_.in(), "xterm-256color");
  EXPECT_EQ(t.escDelayMs(), TerminalBackend::kDefaultEscDelayMs);
  EXPECT_LE(t.escDelayMs(), 30);
}

TEST_F(EscapeKey, LoneEscIsEsc) {
  TerminalBackend t(pty_.out(), pty_.in(), "xterm-256color");
  pty_.send("\033");
  EXPECT_EQ(keysRead(t), std::vector<std::string>{name(Key::Esc)});
  // Esc, then a key a moment later: two keys.
  pty_.send("\033");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  pty_.send("x");
  EXPECT_EQ(keysRead(t), (std::vector<std::string>{name(Key::Esc), "x"}));
}

TEST_F(EscapeKey, SequenceSentWholeIsItsKey) {
  TerminalBackend t(pty_.out(), pty_.in(), "xterm-256color");
  for (const Sequence& s : kSequences) {
    pty_.send(s.bytes);
    EXPECT_EQ(keysRead(t), std::vector<std::string>{name(s.key)}) << term::printable(s.bytes);
  }
}

// Sends a sequence a byte at a time, gaps[i] milliseconds before byte i + 1,
// and reads the keys it makes. The gaps are what the clock says they were,
// measured from one write to the next.
struct Spread {
  std::vector<std::string> keys;
  std::vector<double> gapsMs;
};
Spread sendSpread(Pty& pty, TerminalBackend& t, const std::string& bytes, const std::vector<int>& gaps) {
  Spread out;
  std::thread sender([&] {
    auto last = clk::now();
    pty.send(bytes.substr(0, 1));
    for (size_t i = 1; i < bytes.size(); ++i) {
      std::this_thread::sleep_until(last + std::chrono::milliseconds(gaps[std::min(i - 1, gaps.size() - 1)]));
      auto now = clk::now();
      pty.send(bytes.substr(i, 1));
      out.gapsMs.push_back(std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
    }
  });
  out.keys = keysRead(t);
  sender.join();
  return out;
}

// A link that delays every byte of a key by 20 ms: each key is still itself
// with the default delay, never Esc and characters. A trial whose first gap the
// machine's load stretched beyond 23 ms says nothing about a 20 ms link and is
// tried again.
TEST_F(EscapeKey, SequenceWhoseBytesCome20msApartIsStillItsKey) {
  TerminalBackend t(pty_.out(), pty_.in(), "xterm-256color");
  for (const Sequence& s : kSequences) {
    bool judged = false;
    for (int trial = 0; trial < 10 && !judged; ++trial) {
      Spread got = sendSpread(pty_, t, s.bytes, {20});
      if (got.gapsMs.front() > 23) continue;
      judged = true;
      EXPECT_EQ(got.keys, std::vector<std::string>{name(s.key)}) << term::printable(s.bytes);
    }
    if (!judged) ADD_FAILURE() << "no trial of " << term::printable(s.bytes) << " kept its gaps near 20 ms";
  }
}

// Once the introducer has come, a later byte may come well after the escape
// delay (here 20 ms, then 70 ms before each further byte) and the key is still
// itself.
TEST_F(EscapeKey, RestOfASequenceIsWaitedForByteByByte) {
  TerminalBackend t(pty_.out(), pty_.in(), "xterm-256color");
  for (const Sequence& s : kSequences) {
    bool judged = false;
    for (int trial = 0; trial < 10 && !judged; ++trial) {
      Spread got = sendSpread(pty_, t, s.bytes, {20, 70});
      if (got.gapsMs.front() > 23) continue;
      judged = true;
      EXPECT_EQ(got.keys, std::vector<std::string>{name(s.key)}) << term::printable(s.bytes);
    }
    if (!judged) ADD_FAILURE() << "no trial of " << term::printable(s.bytes) << " kept its first gap near 20 ms";
  }
  // A sequence bound to no key of the suite, spread the same way, is dropped
  // whole: the marker after it is the only key.
  Spread got = sendSpread(pty_, t, "\033[99~x", {20, 70});
  EXPECT_EQ(got.keys, std::vector<std::string>{"x"});
}

struct DelayCase {
  const char* kvt;
  const char* curses;
  int ms;  // -1: curses' own
  bool warned;
};

TEST(EscDelaySetting, KvtEscDelayThenCursesEscDelayThenTheDefault) {
  const int def = TerminalBackend::kDefaultEscDelayMs;
  const std::vector<DelayCase> cases{
      {nullptr, nullptr, def, false},      {"", nullptr, def, false},
      {"40", nullptr, 40, false},          {"10", nullptr, 10, false},
      {"1000", nullptr, 1000, false},      {"0040", "200", 40, false},
      {nullptr, "200", -1, false},         {"", "5", -1, false},
      {nullptr, "fast", def, false},       {"9", nullptr, def, true},
      {"1001", nullptr, def, true},        {"abc", nullptr, def, true},
      {"25ms", nullptr, def, true},        {"-30", nullptr, def, true},
      {" 30", nullptr, def, true},         {"2.5", "200", -1, true},
      {"99999999999", nullptr, def, true},
  };
  for (const DelayCase& c : cases) {
    const auto d = TerminalBackend::escDelayOf(c.kvt, c.curses);
    const std::string what =
        std::string("KVT_ESCDELAY=") + (c.kvt ? c.kvt : "(unset)") + " ESCDELAY=" + (c.curses ? c.curses : "(unset)");
    EXPECT_EQ(d.ms, c.ms) << what;
    EXPECT_EQ(!d.warning.empty(), c.warned) << what << ": " << d.warning;
  }
  EXPECT_EQ(TerminalBackend::escDelayOf("abc", nullptr).warning,
            "KVT_ESCDELAY is \"abc\": the Esc key's delay must be a whole number of milliseconds from 10 to "
            "1000; 25 ms is used");
  EXPECT_EQ(TerminalBackend::escDelayOf("5000", "150").warning,
            "KVT_ESCDELAY is \"5000\": the Esc key's delay must be a whole number of milliseconds from 10 to "
            "1000; ESCDELAY's 150 ms is used");
}

TEST(EscDelaySetting, TheBackendUsesWhatTheSettingsGive) {
  struct Case {
    const char* kvt;
    const char* curses;
    int ms;
  };
  for (const Case& c : std::vector<Case>{{"40", nullptr, 40},
                                         {"40", "200", 40},
                                         {nullptr, "200", 200},
                                         {"abc", nullptr, TerminalBackend::kDefaultEscDelayMs},
                                         {"abc", "150", 150}}) {
    EscEnvironment env(c.kvt, c.curses);
    Pty pty;
    TerminalBackend t(pty.out(), pty.in(), "xterm-256color");
    EXPECT_EQ(t.escDelayMs(), c.ms) << (c.kvt ? c.kvt : "(unset)") << " " << (c.curses ? c.curses : "(unset)");
  }
}

// A longer delay set by the user holds a lone Esc that long: with 400 ms, the
// ESC and a '[' 150 ms later are the start of a sequence, not Esc and '['.
TEST(EscDelaySetting, ALongerDelayWaitsLongerForTheSequence) {
  EscEnvironment env("400", nullptr);
  Pty pty;
  TerminalBackend t(pty.out(), pty.in(), "xterm-256color");
  Spread got = sendSpread(pty, t, "\033[A", {150, 20});
  EXPECT_EQ(got.keys, std::vector<std::string>{name(Key::Up)});
}

}  // namespace
}  // namespace kvt
