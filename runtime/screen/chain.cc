// Chaining through execv.
#include "runtime/screen/chain.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "runtime/base/child_env.h"
#include "runtime/screen/console.h"

namespace kvt {
namespace {
// Replaces the running process with an executable from the same folder. chain() checks the name,
// hands over to the hook if one is set, and otherwise tests the file, suspends the console and
// execs, so code after the exec runs only when it failed.
std::function<std::string(std::string_view)> gHook;
}  // namespace

void setChainHook(std::function<std::string(std::string_view)> hook) { gHook = std::move(hook); }

std::string programFolder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, size_t(n));
  auto slash = path.rfind('/');
  // A slash at index 0 is kept, so "/prog" gives "/" and not an empty string.
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string chain(std::string_view program, Secrets secrets) {
  std::string name(program);
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return "not a program name";
  if (gHook) return gHook(name);
  std::string path = programFolder() + "/" + name;
  if (access(path.c_str(), X_OK) != 0) {
    int e = errno;
    return e == ENOENT ? std::string("not installed") : std::string(std::strerror(e));
  }
  console::suspend();
  char* argv[] = {name.data(), nullptr};
  if (secrets == Secrets::Keep) {
    execv(path.c_str(), argv);
  } else {
    ChildEnvironment env;
    execve(path.c_str(), argv, env.get());
  }
  // Saved before console::resume(), whose own calls could overwrite errno.
  int e = errno;
  console::resume();
  return std::strerror(e);
}

}  // namespace kvt
