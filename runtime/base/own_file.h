// Files of the suite's own, opened for writing never through a symbolic link.
// Anyone who may write to the shared office directory could plant a link at a
// name the suite writes (PRINTER.OUT, ACC_LGR.TXT, a data file it creates, a wait
// mark) and so make another user's station write to any file that user may write.
//
// Contracts:
//  1. openOwnFile() opens the name itself, never what a symbolic link there
//     points to (O_NOFOLLOW): a link is refused whatever it points to, a dangling
//     one too. With O_CREAT | O_EXCL a link there is EEXIST, as any name is.
//  2. What it opened must be a regular file: a FIFO, a device or a directory
//     there is refused. The open itself never waits (O_NONBLOCK while it opens,
//     so a planted FIFO cannot hold the station); the descriptor it returns is
//     blocking, close-on-exec, and never the process's controlling terminal.
//  3. Only the last component of the name is the file's own: the directories on
//     the way are the ones the user chose (the office directory, a setting).
//  4. A refusal has the same words everywhere, after the file's name:
//     "is a symbolic link; not written" or "is not a regular file; not written".
#pragma once

#include <sys/types.h>

#include <string>

namespace kvt {

inline constexpr const char* kSymlinkRefusal = "is a symbolic link; not written";
inline constexpr const char* kNotRegularRefusal = "is not a regular file; not written";

struct OwnFile {
  int fd = -1;          // the open file, -1 on failure
  int error = 0;        // errno of a failure: ELOOP for a link, EINVAL for not a regular file
  std::string problem;  // the failure in words: a refusal (4) or the system's text
  explicit operator bool() const { return fd >= 0; }
};

// Opens path with flags as for open(2) (the access mode and any of O_CREAT,
// O_EXCL, O_APPEND, O_TRUNC), mode for a file it creates (before the umask).
OwnFile openOwnFile(const std::string& path, int flags, mode_t mode = 0660);
// The same for the name in the folder open as dirFd (openat(2)).
OwnFile openOwnFileAt(int dirFd, const std::string& name, int flags, mode_t mode = 0660);

// Whether path names a symbolic link itself (the link is not followed).
bool isSymbolicLink(const std::string& path);

}  // namespace kvt
