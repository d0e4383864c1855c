// `NAME --version`: every program of the suite answers it first, before it opens
// a terminal, an office or a file, by printing "NAME VERSION" on standard output
// and exiting 0. The version is the build's (the project version of CMake, given
// to each program's main as KVT_VERSION).
#pragma once

#include <cstdio>
#include <cstring>

namespace kvt {

// Whether the command line is "NAME --version".
inline bool asksVersion(int argc, char** argv) { return argc == 2 && std::strcmp(argv[1], "--version") == 0; }

// Prints "NAME VERSION"; the exit status: 0, or 1 when standard output fails.
inline int printVersion(const char* name, const char* version) {
  std::printf("%s %s\n", name, version);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace kvt
