// Small facts about the machine the runtime reports to programs.
#pragma once

#include <cstdint>

namespace kvt::machine {

// Memory available to programs, in bytes (the kernel's MemAvailable; 0 when it
// cannot be read).
std::uint64_t freeMemory();

// The start-up setting: a number the main procedures of most programs pass to
// the runtime before their first screen. The runtime keeps it; no behaviour of
// the suite depends on it.
void setStartupSetting(int value);
int startupSetting();

}  // namespace kvt::machine
