// The waiting mark of a record file: how a station that waits for a hold tells
// the station holding the file, so that a long run of writes (a billing run)
// lets it in at its next commit instead of racing it for the lock.
//
// The mark is a lock on the first byte of a small side file beside the data file
// (ACCOUNT.DAT-wait, empty), made by the first station that ever waits for the
// file: a file nobody waited for has none. A waiting station holds a shared lock on
// it; a holder asks the kernel whether anyone else holds one. The locks belong to
// the open file description (Linux OFD locks), so:
//  1. a mark ends with its process however the process ends (a killed station never
//     leaves a mark behind), and closing another descriptor of the file does not
//     end it;
//  2. every WaitMark is its own description: othersWaiting() sees the marks of
//     every other WaitMark on the file, also those of this process, never its own;
//  3. any number of stations may be marked at once;
//  4. a mark that cannot be made (a directory the station may not write) makes
//     nothing fail: the station then simply is not seen waiting, and
//     othersWaiting() answers false. So does a symbolic link, a FIFO or anything
//     but a regular file at the side file's name: it is never opened through,
//     and what a link points to gets no lock.
// A WaitMark is not shared between threads.
#pragma once

#include <string>

namespace kvt {

class WaitMark {
 public:
  // The mark of the data file at dataPath, in dataPath + "-wait" (created on the
  // first announce(), readable and writable by owner and group only, like the
  // data files). Opens nothing yet.
  explicit WaitMark(const std::string& dataPath) : side_(sidePath(dataPath)) {}
  ~WaitMark();
  WaitMark(const WaitMark&) = delete;
  WaitMark& operator=(const WaitMark&) = delete;

  // This station waits: its mark stands until withdraw() (or the process ends).
  // Announcing twice is announcing once.
  void announce();
  void withdraw();
  bool announced() const { return announced_; }

  // Whether another station's mark stands now. One or two system calls, no waiting.
  bool othersWaiting();

  static std::string sidePath(const std::string& dataPath) { return dataPath + "-wait"; }

 private:
  bool openSide(bool create);

  std::string side_;
  int fd_ = -1;
  bool announced_ = false;
};

}  // namespace kvt
