// The office lock: an advisory lock (flock(2)) on the office directory itself,
// by which kvt-admin restore knows that no program of the suite has the office's
// files open, and by which no program starts while a restore replaces them. The
// directory is locked, not a file in it, so there is nothing to create, to share
// through the group or to leave behind.
//
// Contracts:
//  1. A program of the suite that works on the office's files holds the lock
//     shared from its start-up to its end (runProgram); kvt-admin holds it shared
//     while one of its commands works on the office. Shared holders never wait
//     for one another.
//  2. kvt-admin restore holds it exclusive while it replaces the files. It gets it
//     only while nobody else holds it; while it is held, a shared take is refused.
//  3. Nothing waits: take() answers at once. A refusal is error 56 with a text
//     that says who holds the lock (a restore, or the programs holding it).
//  4. The lock belongs to the holder object. It ends with the object, at process
//     exit, when the process is killed, and at an exec: the descriptor is
//     close-on-exec, and a hand-over's next program takes the lock again in its
//     own start-up.
//  5. On a file system that keeps no such locks, a shared take succeeds without
//     a lock (locked() is false), so the office keeps working; an exclusive take
//     fails there (error 90), so a restore never runs unguarded.
#pragma once

#include <string>
#include <vector>

#include "runtime/base/status.h"

namespace kvt {

class OfficeLock {
 public:
  enum class Mode { Shared, Exclusive };

  OfficeLock() = default;
  ~OfficeLock();  // gives the lock back
  OfficeLock(const OfficeLock&) = delete;
  OfficeLock& operator=(const OfficeLock&) = delete;

  // Takes the lock on the directory dir ("." is the current directory). A lock
  // this object already holds is given back first.
  Status take(Mode mode, const std::string& dir = ".");
  void release();
  bool locked() const { return fd_ >= 0; }

  // The processes holding a lock on dir, as "KVT_BIL (pid 1234)", read from
  // /proc/locks; empty when none is known (or /proc cannot tell).
  static std::vector<std::string> holders(const std::string& dir = ".");

 private:
  int fd_ = -1;
};

}  // namespace kvt
