// The suite's clock: system local time, or a fixed moment set by tests.
#include "runtime/base/clock.h"

#include <ctime>

#include "runtime/base/date.h"

namespace kvt::clock {
namespace {
bool gFixed = false;
Moment gMoment;

struct timespec systemNow() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts;
}

}  // namespace

Moment now() {
  if (gFixed) return gMoment;
  std::time_t t = systemNow().tv_sec;
  std::tm tm{};
  localtime_r(&t, &tm);
  Moment m;
  m.day = dayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday).value_or(0);
  m.seconds = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  return m;
}

Date today() { return now().day; }
int secondsOfDay() { return now().seconds; }

int msToNextSecond() {
  if (gFixed) return 1000;
  // Rounded up, so that a wait of this length ends inside the next second.
  long ms = (999999999L - systemNow().tv_nsec) / 1000000L + 1;
  return int(ms < 1 ? 1 : ms > 1000 ? 1000 : ms);
}

void setFixed(Moment m) {
  gFixed = true;
  gMoment = m;
}

void advance(int seconds) {
  if (!gFixed) return;
  long total = static_cast<long>(gMoment.seconds) + seconds;
  long days = total / 86400;
  total %= 86400;
  if (total < 0) {
    total += 86400;
    --days;
  }
  gMoment.day += static_cast<Date>(days);
  gMoment.seconds = static_cast<int>(total);
}

void useSystem() { gFixed = false; }
bool isFixed() { return gFixed; }

}  // namespace kvt::clock
