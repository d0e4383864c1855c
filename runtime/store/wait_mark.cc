// The waiting mark of a record file (see wait_mark.h): open-file-description
// locks on byte 0 of the side file.
#include "runtime/store/wait_mark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/base/own_file.h"

namespace kvt {
namespace {

// An OFD lock request on byte 0 (l_pid stays 0, as OFD locks require).
struct flock byteZero(short type) {
  struct flock l {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = 0;
  l.l_len = 1;
  return l;
}

}  // namespace

WaitMark::~WaitMark() {
  if (fd_ >= 0) ::close(fd_);  // also ends the mark
}

bool WaitMark::openSide(bool create) {
  if (fd_ >= 0) return true;
  // The side file itself (own_file.h): a symbolic link, a FIFO or anything but a
  // regular file at its name is no mark (contract 4), never opened through.
  if (create) {
    fd_ = openOwnFile(side_, O_RDWR | O_CREAT | O_EXCL).fd;
    if (fd_ >= 0) fchmod(fd_, 0660);  // made here: owner and group, whatever the umask
  }
  // A shared lock needs only reading, and asking needs nothing more.
  if (fd_ < 0) fd_ = openOwnFile(side_, O_RDONLY).fd;
  return fd_ >= 0;
}

void WaitMark::announce() {
  if (announced_ || !openSide(true)) return;
  struct flock l = byteZero(F_RDLCK);
  // Shared locks never conflict with each other and nobody takes an exclusive
  // one, so this does not wait; a failure leaves the station unmarked.
  int rc;
  do rc = fcntl(fd_, F_OFD_SETLK, &l);
  while (rc != 0 && errno == EINTR);
  announced_ = rc == 0;
}

void WaitMark::withdraw() {
  if (!announced_) return;
  struct flock l = byteZero(F_UNLCK);
  fcntl(fd_, F_OFD_SETLK, &l);
  announced_ = false;
}

bool WaitMark::othersWaiting() {
  if (!openSide(false)) return false;  // nobody ever waited for the file
  // An exclusive lock would conflict with any shared one of another description.
  struct flock l = byteZero(F_WRLCK);
  if (fcntl(fd_, F_OFD_GETLK, &l) != 0) return false;
  return l.l_type != F_UNLCK;
}

}  // namespace kvt
