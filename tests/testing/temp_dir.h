// A fresh temporary directory made the current directory for one test, and the
// directory put back and removed afterwards.
#pragma once

#include <string>

namespace kvt::testing {

class TempDir {
 public:
  TempDir();
  // The same, made inside the directory parent (e.g. a memory file system).
  explicit TempDir(const std::string& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string previous_;
};

// Runs a shell command and returns its exit status (-1 when it did not run).
int runCommand(const std::string& command, std::string* output = nullptr);

}  // namespace kvt::testing
