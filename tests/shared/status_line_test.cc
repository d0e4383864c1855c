// The status row and the day name under a fixed clock.
#include "shared/status_line.h"

#include <gtest/gtest.h>

#include "runtime/accept.h"
#include "runtime/clock.h"
#include "runtime/date.h"
#include "runtime/headless.h"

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

}  // namespace
}  // namespace kvt
