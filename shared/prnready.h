// The printer-ready check every printing procedure makes before it prints.
#pragma once

#include <cstdint>

namespace kvt {

// Returns 1 when the printer is ready. Otherwise holds the user in the
// one-line "Printer NOT Ready" window on row 24, with a bell on every attempt,
// until Retry finds the printer ready (then returns 1) or the user chooses
// Cancel, which abandons the operation through the restart point (restart.h)
// and does not return.
std::uint8_t PRNREADY();

}  // namespace kvt
