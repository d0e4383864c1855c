// Machine facts from /proc.
#include "runtime/base/machine.h"

#include <cstdio>
#include <cstring>

namespace kvt::machine {
namespace {
int startupValue = 0;
}

std::uint64_t freeMemory() {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return 0;
  char line[256];
  unsigned long long kb = 0;
  // A line that does not match leaves kb at 0, so a file without MemAvailable gives 0, as a failed
  // open does.
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) break;
  std::fclose(f);
  // The kernel's kB is 1024 bytes: 2048 kB gives 2097152.
  return std::uint64_t(kb) * 1024;
}

void setStartupSetting(int value) { startupValue = value; }
int startupSetting() { return startupValue; }

}  // namespace kvt::machine
