// The hand-over from one program of the suite to another: the "Loading" line
// on row 24, the files named closed, and the runtime's chain (chain.h). When
// the target cannot be started, the files are opened again, the user is told
// on row 24 which program could not be started and why, and the caller goes on
// where it was. The suite's own programs get the whole environment; any other
// program gets it without the owner password (runtime/screen/chain.h).
#pragma once

#include <string_view>
#include <vector>

#include "runtime/store/store.h"

namespace kvt {

struct Loading {
  std::string_view text;  // "Loading MAIN MENU"
  int textCol = 31;
  int dotsCol = 49;  // the blinking "..." (0: the text carries its own dots)
};

// Returns only when the hand-over failed.
void handOver(const Loading& line, std::string_view program, const std::vector<RecordFile*>& closeFirst = {});

}  // namespace kvt
