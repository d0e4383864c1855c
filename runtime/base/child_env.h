// The environment a child of the suite gets (a printer command, a program handed
// over to): the process's own, less the platform settings that hold secrets
// (KVT_OWNER_PASSWORD). A child that is not one of the suite's programs has no
// business with the owner password, and a command line such as a print spooler's
// may log or pass on all it is given.
#pragma once

#include <vector>

namespace kvt {

class ChildEnvironment {
 public:
  // A view of `environ` as it is now, without the secret variables.
  // REQUIRES: the environment is not changed while this object is used.
  ChildEnvironment();
  // A NULL-terminated array for execve() and posix_spawn().
  char** get() { return vars_.data(); }

  // Whether `entry` ("NAME=value") is one of the secret variables.
  static bool isSecret(const char* entry);

 private:
  std::vector<char*> vars_;
};

}  // namespace kvt
