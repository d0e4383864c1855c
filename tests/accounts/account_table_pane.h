// The account table as an end-to-end test reads it in a tmux pane: which list
// line shows a text and which one carries the selection bar.
#pragma once

#include <string>

#include "testing/tmux.h"

namespace kvt::testing {

inline constexpr int kFirstLine = 7, kPageRows = 16;  // the account table's list lines

// The screen row of the list line that starts with text; 0 when none does.
inline int listRowOf(const TmuxSession& t, const std::string& text) {
  auto rows = t.capture();
  for (int n = kFirstLine; n < kFirstLine + kPageRows && n <= int(rows.size()); ++n)
    if (rows[std::size_t(n - 1)].rfind("  " + text, 0) == 0) return n;
  return 0;
}
// The screen row of the selection bar: the one list line shown in black on
// light grey across columns 2 to 79; 0 when no line (or more than one) is.
inline int barRow(const TmuxSession& t) {
  const PaneGrid cells = t.captureCells();
  int found = 0;
  for (int n = kFirstLine; n < kFirstLine + kPageRows && n <= int(cells.size()); ++n) {
    const auto& line = cells[std::size_t(n - 1)];
    bool bar = line.size() >= 79;
    for (std::size_t col = 2; bar && col <= 79; ++col) {
      const PaneCell& c = line[col - 1];
      bar = c.bg == 7 && (c.text == " " || c.fg == 0);
    }
    if (!bar) continue;
    if (found) return 0;
    found = n;
  }
  return found;
}
// Waits until the bar is on the list line that starts with text.
inline bool barOn(const TmuxSession& t, const std::string& text) {
  return TmuxSession::waitUntil([&] {
    const int n = listRowOf(t, text);
    return n != 0 && barRow(t) == n;
  });
}

}  // namespace kvt::testing
