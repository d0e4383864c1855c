// The hand-over from one program of the suite to another: the "Loading" line
// on row 24, the files named closed, and the runtime's chain (chain.h). When
// the target cannot be started, the files are opened again, the user is told
// on row 24 which program could not be started and why, and the caller goes on
// where it was. The suite's own programs get the whole environment; any other
// program gets it without the owner password (runtime/screen/chain.h).
#pragma once

#include <string>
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

// A program that hands back to the one that started it (the doctors program)
// learns that program's name from the environment variable KVT_RETURN_TO.
// handOverAndBack names `self` there for the target, and takes the name out
// again when the hand-over failed.
void handOverAndBack(const Loading& line, std::string_view program, std::string_view self,
                     const std::vector<RecordFile*>& closeFirst = {});
// The program to hand back to: the name KVT_RETURN_TO holds when it is one of
// the suite's programs, otherwise "" (none named, or a value that names none of
// them). The variable is removed, so that the programs started later do not see it.
std::string takeReturnTarget();

}  // namespace kvt
