// The environment of the suite's children (see child_env.h).
#include "runtime/base/child_env.h"

#include <cstring>

extern char** environ;

namespace kvt {

bool ChildEnvironment::isSecret(const char* entry) {
  static const char kOwnerPassword[] = "KVT_OWNER_PASSWORD=";
  return std::strncmp(entry, kOwnerPassword, sizeof kOwnerPassword - 1) == 0;
}

ChildEnvironment::ChildEnvironment() {
  for (char** e = environ; e && *e; ++e)
    if (!isSecret(*e)) vars_.push_back(*e);
  vars_.push_back(nullptr);
}

}  // namespace kvt
