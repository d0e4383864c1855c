// The status row and the day name under a fixed clock, and its time against
// the system's clock.
#include "shared/status_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "runtime/base/clock.h"
#include "runtime/base/date.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/headless.h"

namespace kvt {
namespace {

// Checks DAYOFWK against known days, and the status row both as first painted and as refreshed
// while a form waits. The second test queues the clock tick, a check and the keys before accept()
// runs, so the refresh is seen in mid-wait.
TEST(DayOfWeek, NamesDaysFromTheDayNumber) {
  struct {
    Date day;
    const char* name;
  } cases[] = {
      {0, "Sun"},
      {1, "Mon"},
      {6, "Sat"},
      {7, "Sun"},
      {58077, "Fri"},  // 1 Jan 1960
      {*dayNumber(2026, 12, 22), "Tue"},
      {*dayNumber(2027, 1, 3), "Sun"},
  };
  // Day 0 is a Sunday and the names repeat every seven days: 58077 leaves 5, so "Fri".
  for (const auto& c : cases) {
    std::string got = DAYOFWK(c.day);
    EXPECT_EQ(got, std::string(c.name) + "       ") << c.day;
    EXPECT_EQ(got.size(), 10u);
  }
}

TEST(ShowTime, KeepsTheStatusRowCurrentWhileAFormWaits) {
  // Two seconds before midnight, so a tick of 2 turns both the time and the date.
  Headless& io = useHeadless(2026, 12, 5, 23 * 3600 + 59 * 60 + 58);
  paintStatusRow();
  EXPECT_EQ(screen().glyphsAt(25, 1, 17), " Sat Dec  5,2026 ");
  EXPECT_EQ(screen().glyphsAt(25, 72, 8), "23:59:58");
  EXPECT_EQ(screen().glyphsAt(25, 69, 1), "k");
  EXPECT_EQ(screen().at(25, 72).attr, attrs::Status);
  EXPECT_EQ(screen().at(25, 40).attr, attrs::Status);
  registerShowTime();
  Fields f;
  int e = f.entry(5, 5, Picture::text(8), Attr{Color::White, Color::Red});
  f.select(e);
  io.tick(2).then([&] {
    EXPECT_EQ(screen().glyphsAt(25, 1, 17), " Sun Dec  6,2026 ");
    EXPECT_EQ(screen().glyphsAt(25, 72, 8), "00:00:00");
  });
  io.type("a").key(Key::Enter);
  f.accept();
  EXPECT_EQ(f.text(e), "a");
  EXPECT_TRUE(screen().cursorVisible());  // the clock does not move the cursor
  EXPECT_EQ(screen().cursorRow(), 5);
  // The idle hook, console and clock outlive the test, so they are put back here.
  console::setIdle({});
  console::install(nullptr);
  clock::useSystem();
}

// The system's time of day, read exactly, as the status row shows it.
std::string systemTime(std::time_t seconds) {
  std::tm tm{};
  localtime_r(&seconds, &tm);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

std::time_t systemSeconds() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec;
}

// Just after a second of the system clock begins, the status row shows that
// second, not the one before.
TEST(ShowTime, ShowsTheSecondJustBegun) {
  clock::useSystem();
  screen().clear();
  for (int i = 0; i < 2; ++i) {
    const std::time_t before = systemSeconds();
    std::time_t now = before;
    while (now == before) now = systemSeconds();
    SHOW_TIME();
    EXPECT_EQ(screen().glyphsAt(25, 72, 8), systemTime(now));
  }
}

// A backend that waits in real time and notes, at every present, the time the
// status row shows and the system's time; after some waits it gives a key.
class RealTimeBackend : public Backend {
 public:
  struct Sample {
    std::string shown, system;
  };
  explicit RealTimeBackend(int waits) : waits_(waits) {}
  void present(const Screen& s) override { samples.push_back({s.glyphsAt(25, 72, 8), systemTime(systemSeconds())}); }
  std::optional<Key> readKey(int timeoutMs) override {
    if (waits_-- <= 0) return Key::Enter;
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return std::nullopt;
  }
  void beep() override {}
  void suspend() override {}
  void resume() override {}

  std::vector<Sample> samples;

 private:
  int waits_;
};

// While a program waits for a key, the clock ticks on the second: every screen
// shown carries the system's current time.
TEST(ShowTime, TheStatusRowFollowsTheSystemClockWhileAProgramWaits) {
  clock::useSystem();
  screen().clear();
  auto b = std::make_unique<RealTimeBackend>(3);
  RealTimeBackend& backend = *b;
  console::install(std::move(b));
  registerShowTime();
  EXPECT_EQ(console::waitKey(), Key::Enter);
  ASSERT_EQ(backend.samples.size(), 4u);
  for (const auto& sample : backend.samples) EXPECT_EQ(sample.shown, sample.system);
  console::setIdle({});
  console::install(nullptr);
}

}  // namespace
}  // namespace kvt
