// The child side of a monkey run: one run of the program in a forked process
// (monkey.h step 1), ending with one of the ChildExit statuses of shared_state.h
// or by a signal.
#pragma once

#include "monkey/monkey.h"
#include "monkey/shared_state.h"

namespace kvt::monkey {

// REQUIRES: called in a freshly forked child; state is the shared block.
[[noreturn]] void runChild(const Program& program, const Options& options, SharedState& state);

}  // namespace kvt::monkey
