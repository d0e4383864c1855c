// The restart point: abandoning the operation in progress and going back to the
// program's home screen. restart() throws RestartRequest; each program's home
// screen catches it, and the windows of the procedures it unwinds restore the
// screen on the way (window.h).
#pragma once

#include <stdexcept>

namespace kvt {

struct RestartRequest : std::runtime_error {
  RestartRequest() : std::runtime_error("operation abandoned: back to the restart point") {}
};

[[noreturn]] inline void restart() { throw RestartRequest(); }

}  // namespace kvt
