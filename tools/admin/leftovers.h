// The working directories of kvt-admin's commands, and what is left of them when
// a command is killed: a backup's DEST.partial-XXXXXX, a restore's
// restore-incoming-XXXXXX and restore-replaced-XXXXXX, a check's .kvt-check-XXXXXX.
//
// Contracts:
//  1. A command owns its working directory by a kernel lock (flock(2), exclusive)
//     on the directory itself, taken when it is made and held for as long as the
//     command runs; the lock ends with the process, however it ends.
//  2. A directory of such a name whose lock can be taken belongs to no running
//     process: it is abandoned, and the next command of its kind removes it and
//     says so (its path and size), holding the lock while it removes it.
//  3. A directory being made is locked before it is used, and its maker then
//     sees that its name is still that directory: one removed meanwhile as
//     abandoned (contract 2) is made again under another name.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "runtime/base/status.h"

namespace kvt::admin {

// A working directory owned by this process (contract 1): removed with what it
// holds when the object ends, unless kept.
class OwnedDir {
 public:
  OwnedDir() = default;
  ~OwnedDir();
  OwnedDir(const OwnedDir&) = delete;
  OwnedDir& operator=(const OwnedDir&) = delete;

  // Makes the new directory `stem`-XXXXXX (stem a path), mode 0770, locked.
  Status make(const std::string& stem);
  const std::string& path() const { return path_; }
  // The directory stays when the object ends (it was renamed, or a swap record
  // names it); the lock is still held until then.
  void keep() { keep_ = true; }
  // Removes it now, with what it holds, and gives the lock back.
  void remove();

 private:
  std::string path_;
  int fd_ = -1;
  bool keep_ = false;
};

// Removes the abandoned directories of parent (contract 2) whose names isOurs
// accepts, and tells each on err: "kvt-admin: COMMAND: removed PATH (SIZE), left
// by a COMMAND that did not finish", or why it could not be removed.
void removeAbandoned(const std::string& parent, const std::function<bool(const std::string&)>& isOurs,
                     const std::string& command, std::ostream& err);

// Whether name is stem + "-" and six letters or digits (mkdtemp's names).
bool madeFrom(const std::string& name, const std::string& stem);

// The size in the form the messages give it ("12.3 MB").
std::string sizeText(std::uintmax_t bytes);

}  // namespace kvt::admin
