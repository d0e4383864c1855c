// Runs kvt-admin in-process and keeps what it printed.
#pragma once

#include <sstream>
#include <string>

#include "tools/admin/commands.h"

namespace kvt::admin {

// The end of a refused import's last line: what to do next.
inline constexpr const char* kNextStep = " (mend what is named above and import the whole file again)\n";

struct Result {
  int rc;
  std::string out, err;
};

inline Result admin(const Args& args) {
  std::ostringstream out, err;
  int rc = run(args, out, err);
  return {rc, out.str(), err.str()};
}

}  // namespace kvt::admin
