// SHOW_TIME and DAYOFWK.
#include "shared/status_line.h"

#include <cstdio>

#include "runtime/base/clock.h"
#include "runtime/base/machine.h"
#include "runtime/screen/console.h"
#include "runtime/screen/picture.h"
#include "runtime/screen/screen.h"

namespace kvt {

std::string DAYOFWK(Date day) {
  static constexpr char kNames[] = "SunMonTueWedThuFriSat";
  // The remainder of a negative day is negative in C++, so 7 is added before the second % to keep
  // the index in 0 to 6: day -1 gives 6, "Sat".
  const auto r = std::size_t(((day % 7) + 7) % 7);
  std::string name(kNames + 3 * r, 3);
  name.resize(10, ' ');
  return name;
}

void SHOW_TIME() {
  Screen& s = screen();
  auto now = clock::now();
  s.textKeepAttr(25, 2, DAYOFWK(now.day).substr(0, 3));
  s.textKeepAttr(25, 6, Picture::longDate().format(now.day));
  char buf[16];
  unsigned long long k = machine::freeMemory() / 1000;
  if (k > 9999) k = 9999;  // the row has four columns for it
  std::snprintf(buf, sizeof buf, "%4llu", k);
  s.textKeepAttr(25, 65, buf);
  s.textKeepAttr(25, 69, "k");
  // Splits the seconds of the day: 3725 shows as 01:02:05.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", now.seconds / 3600, now.seconds / 60 % 60, now.seconds % 60);
  s.textKeepAttr(25, 72, buf);
}

void registerShowTime() { console::setIdle(SHOW_TIME, 1); }

void paintStatusRow() {
  // The fill comes first: SHOW_TIME keeps whatever colours the row has, and a later fill would
  // blank its text.
  screen().fill(25, 1, 1, Screen::kCols, glyph::Blank, attrs::Status);
  SHOW_TIME();
}

}  // namespace kvt
