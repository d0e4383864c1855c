// The office lock on real directories and processes: programs share it, a
// restore gets it only alone and then keeps every program out, the lock ends
// with its holder, and a refused restore names the processes in its way.
#include "runtime/store/office_lock.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace kvt {
namespace {

using Mode = OfficeLock::Mode;

// A child process holding the lock shared until it is killed.
struct Holder {
  pid_t pid = -1;
  explicit Holder(const std::string& dir) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      OfficeLock lock;
      char ok = lock.take(Mode::Shared, dir) && lock.locked() ? 'y' : 'n';
      if (write(fds[1], &ok, 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    close(fds[1]);
    char ok = 0;
    if (read(fds[0], &ok, 1) != 1 || ok != 'y') ADD_FAILURE() << "the child could not take the lock";
    close(fds[0]);
  }
  void end() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~Holder() { end(); }
};

TEST(OfficeLockTest, ProgramsShareItAndARestoreGetsItOnlyAlone) {
  testing::TempDir dir;
  OfficeLock one, two, restore;
  ASSERT_TRUE(one.take(Mode::Shared));
  ASSERT_TRUE(two.take(Mode::Shared)) << "programs never keep each other out";
  EXPECT_TRUE(one.locked() && two.locked());
  EXPECT_EQ(restore.take(Mode::Exclusive).code(), kFileBusy);
  one.release();
  EXPECT_EQ(restore.take(Mode::Exclusive).code(), kFileBusy) << "one program is still there";
  two.release();
  ASSERT_TRUE(restore.take(Mode::Exclusive));

  Status s = one.take(Mode::Shared);
  EXPECT_EQ(s.code(), kFileBusy);
  EXPECT_NE(s.text().find("kvt-admin restore"), std::string::npos) << s.text();
  restore.release();
  EXPECT_TRUE(one.take(Mode::Shared));
}

TEST(OfficeLockTest, ALockEndsWithItsProcessAndARefusalNamesWhoHoldsIt) {
  testing::TempDir dir;
  Holder station(dir.path());
  OfficeLock restore;
  Status s = restore.take(Mode::Exclusive, dir.path());
  EXPECT_EQ(s.code(), kFileBusy);
  EXPECT_NE(s.text().find("(pid " + std::to_string(station.pid) + ")"), std::string::npos) << s.text();
  ASSERT_EQ(OfficeLock::holders(dir.path()).size(), 1u);

  station.end();  // killed: the lock goes with the process
  EXPECT_TRUE(restore.take(Mode::Exclusive, dir.path()));
  EXPECT_FALSE(OfficeLock::holders(dir.path()).empty()) << "now this process holds it";
}

TEST(OfficeLockTest, EachDirectoryIsAnOfficeOfItsOwn) {
  testing::TempDir one;
  testing::TempDir two;  // the current directory
  OfficeLock station, restore;
  ASSERT_TRUE(station.take(Mode::Shared, one.path()));
  EXPECT_TRUE(restore.take(Mode::Exclusive, two.path()));
  EXPECT_EQ(OfficeLock().take(Mode::Exclusive, "/nonexistent/office").code(), kIoError);
}

}  // namespace
}  // namespace kvt
