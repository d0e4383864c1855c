// Working in another directory for a while: the store finds its files in the
// current directory, so kvt-admin goes into an office (a demo office being made,
// a backup being checked) and back out when the scope ends.
#pragma once

#include <filesystem>
#include <system_error>

namespace kvt::admin {

class WorkingDirectory {
 public:
  // Enters dir; ec tells whether that worked (nothing is entered when not).
  WorkingDirectory(const std::filesystem::path& dir, std::error_code& ec) {
    previous_ = std::filesystem::current_path(ec);
    if (!ec) std::filesystem::current_path(dir, ec);
    entered_ = !ec;
  }
  ~WorkingDirectory() {
    std::error_code ignored;
    if (entered_) std::filesystem::current_path(previous_, ignored);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
  bool entered_ = false;
};

}  // namespace kvt::admin
