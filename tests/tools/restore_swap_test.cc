// A restore killed in the middle of its swap, and what the next command or
// program start makes of it: the real kvt-admin, a child process, ends right
// after the Nth rename of its swap (a test's fault point), for every N; the
// office is then recovered by the next kvt-admin command or program start and
// must be wholly the office as it was or wholly the backup, its books agreeing,
// never empty files created in its place. Also the working directories that
// killed commands leave, and which the next command of their kind removes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "runtime/store/office_lock.h"
#include "runtime/store/restore_swap.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "testing/tmux.h"
#include "tools/admin/leftovers.h"
#include "tools/backup_harness.h"

namespace kvt::admin {
namespace {

using testing::readFile;
using testing::shellQuote;
using testing::writeFile;

const std::string kBin = KVT_BIN_DIR;

// kvt-admin ARGS run as a child process in dir with the environment settings env
// ("NAME=value ..."), its output and error text in *out.
int adminIn(const std::string& dir, const std::string& env, const std::string& args, std::string* out) {
  out->clear();
  return testing::runCommand("cd " + shellQuote(dir) + " && env " + env + " " + shellQuote(kBin + "/kvt-admin") + " " +
                                 args + " 2>&1 </dev/null",
                             out);
}

// The names in dir that begin with prefix.
std::vector<std::string> namesStarting(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& n : entriesOf(dir))
    if (n.rfind(prefix, 0) == 0) found.push_back(n);
  std::sort(found.begin(), found.end());
  return found;
}

class RestoreSwapTest : public ::testing::Test {
 protected:
  // A template office (the demo with two imported accounts), its backup, and then
  // the office moved on, so that the office and the backup differ.
  void SetUp() override {
    ASSERT_EQ(admin({"demo", "template"}).rc, 0);
    fs::current_path(dir.file("template"));
    ASSERT_EQ(importAccounts({account(900000001, "Moved", 120, 4550)}).rc, 0);
    ASSERT_EQ(admin({"backup", backup}).rc, 0);
    ASSERT_EQ(importAccounts({account(900000002, "Later", 0, 0), account(900000003, "Along", 0, -1000)}, "b.csv").rc,
              0);
    fs::remove("accounts.csv");
    fs::remove("b.csv");
    fs::current_path(dir.path());
    oldOffice = officeExport(dir.file("template"));
    newOffice = officeExport(backup);
    ASSERT_NE(oldOffice, newOffice);
    outFiles = 0;  // the office's files and the rollback journals beside them
    for (const Layout* l : officeLayouts())
      for (const std::string& name : {l->fileName, l->fileName + "-journal"})
        outFiles += fs::exists(dir.file("template/" + name)) ? 1 : 0;
    inFiles = 0;
    for (const std::string& n : entriesOf(backup)) inFiles += n == "BACKUP.TXT" ? 0 : 1;
  }

  // A fresh copy of the template office, named name.
  std::string freshOffice(const std::string& name) {
    const std::string office = dir.file(name);
    fs::copy(dir.file("template"), office, fs::copy_options::recursive);
    return office;
  }

  // The restore, killed right after its nth rename.
  void killRestoreAfter(const std::string& office, int n) {
    std::string out;
    ASSERT_EQ(
        adminIn(office, "KVT_TEST_RESTORE_STOP_AFTER=" + std::to_string(n), "restore " + shellQuote(backup), &out), 99)
        << "rename " << n << ": " << out;
    ASSERT_TRUE(fs::exists(office + "/" + kSwapRecordName)) << "rename " << n;
  }

  // Which office dir holds: "old", "new", or "neither" (files missing, or mixed).
  std::string whichOffice(const std::string& office) {
    const auto now = officeExport(office);
    return now == oldOffice ? "old" : now == newOffice ? "new" : "neither";
  }

  // The office as the user finds it: wholly old or wholly new, books agreeing.
  void expectWhole(const std::string& office, bool restored, const std::string& what) {
    EXPECT_EQ(whichOffice(office), restored ? "new" : "old") << what;
    EXPECT_FALSE(fs::exists(office + "/" + kSwapRecordName)) << what;
    std::string out;
    EXPECT_EQ(adminIn(office, "", "check", &out), 0) << what << ": " << out;
    EXPECT_NE(out.find("books agree"), std::string::npos) << what << ": " << out;
    EXPECT_TRUE(namesStarting(office, "restore-incoming").empty()) << what;
  }

  testing::TempDir dir;
  const std::string backup = dir.file("b1");
  std::map<std::string, std::string> oldOffice, newOffice;
  int outFiles = 0, inFiles = 0;
};

// Killed after every rename of its swap, the restore is finished or undone by the
// next command, the way the record says: before the first backup file is in
// place undone, after it finished.
TEST_F(RestoreSwapTest, ARestoreKilledAfterAnyRenameIsFinishedOrUndoneByTheNextCommand) {
  ASSERT_GT(outFiles, 4);
  ASSERT_GT(inFiles, 4);
  for (int n = 1; n <= outFiles + inFiles; ++n) {
    const std::string office = freshOffice("office-" + std::to_string(n));
    const std::string what = "killed after rename " + std::to_string(n);
    killRestoreAfter(office, n);
    std::string out;
    // Every command on the office recovers first; export is one of them.
    ASSERT_EQ(adminIn(office, "", "export DOCTOR.DAT", &out), 0) << what << ": " << out;
    const bool restored = n > outFiles;
    EXPECT_NE(out.find(restored ? "an interrupted restore was finished" : "an interrupted restore was undone"),
              std::string::npos)
        << what << ": " << out;
    expectWhole(office, restored, what);
    fs::remove_all(office);
  }
}

// A recovery killed in its turn is recovered again by the next command, the same
// way; after a finished swap the files it replaced stay until the next restore,
// which removes them and says so.
TEST_F(RestoreSwapTest, ARecoveryKilledMidwayIsRecoveredAgainTheSameWay) {
  struct Case {
    int restoreStop;
    bool restored;
  };
  const Case cases[] = {{3, false}, {outFiles + 2, true}};
  for (const Case& c : cases) {
    const std::string office = freshOffice("office-" + std::to_string(c.restoreStop));
    const std::string what = "restore killed after rename " + std::to_string(c.restoreStop);
    killRestoreAfter(office, c.restoreStop);
    std::string out;
    EXPECT_EQ(adminIn(office, "KVT_TEST_RECOVERY_STOP_AFTER=1", "check", &out), 99) << what << ": " << out;
    EXPECT_TRUE(fs::exists(office + "/" + kSwapRecordName)) << what;
    expectWhole(office, c.restored, what);  // its check recovers it
    const std::vector<std::string> replaced = namesStarting(office, "restore-replaced");
    if (!c.restored) {
      EXPECT_TRUE(replaced.empty()) << what;
      continue;
    }
    // The office's former files, kept by the finished swap: the next restore goes.
    ASSERT_EQ(replaced.size(), 1u) << what;
    EXPECT_EQ(whichOffice(office + "/" + replaced[0]), "old") << what;
    EXPECT_EQ(adminIn(office, "", "restore " + shellQuote(backup), &out), 0) << out;
    EXPECT_NE(out.find("removed " + office + "/" + replaced[0] + " ("), std::string::npos) << out;
    EXPECT_NE(out.find(" MB), left by a restore that did not finish"), std::string::npos) << out;
    EXPECT_TRUE(namesStarting(office, "restore-").empty());
    EXPECT_EQ(whichOffice(office), "new");
  }
}

// A program started on an interrupted swap recovers it and finds the office's
// data, never empty files; while another station is in the office it cannot, and
// refuses to start, creating nothing.
TEST_F(RestoreSwapTest, AProgramStartedOnAnInterruptedSwapFindsTheDataNeverEmptyFiles) {
  KVT_REQUIRE_TMUX();
  const std::string office = freshOffice("office");
  killRestoreAfter(office, outFiles - 1);  // the books files all out of the office
  ASSERT_FALSE(fs::exists(office + "/ACCOUNT.DAT"));
  fs::current_path(office);
  {
    OfficeLock station;  // another station in the office
    ASSERT_TRUE(station.take(OfficeLock::Mode::Shared));
    std::string out;
    EXPECT_EQ(testing::runCommand(shellQuote(kBin + "/KVT_BIL") + " 2>&1 </dev/null", &out), 1);
    EXPECT_NE(out.find("a restore of the office's files was interrupted"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists("ACCOUNT.DAT"));
    EXPECT_FALSE(fs::exists("TRANSACT.DAT"));
  }
  testing::TmuxSession t;
  t.start(shellQuote(kBin + "/KVT_ACC"));
  ASSERT_TRUE(t.waitFor("P A T I E N T   A C C O U N T S")) << t.captureText();
  EXPECT_FALSE(fs::exists(kSwapRecordName));
  EXPECT_EQ(whichOffice(office), "old");
}

// A killed backup's DEST.partial-XXXXXX, a killed restore's directories and a killed
// check's copies are removed by the next command of their kind, which says what
// and how big; one that a running process owns, or that holds other files, stays.
TEST_F(RestoreSwapTest, TheNextCommandOfItsKindRemovesWhatKilledOnesLeft) {
  const std::string office = freshOffice("office");
  fs::current_path(office);
  const std::string accounts = readFile("ACCOUNT.DAT");
  auto leftover = [&](const std::string& path, const std::string& file) {
    fs::create_directory(path);
    writeFile(path + "/" + file, accounts);
    return path;
  };
  // Backups: abandoned, owned by a running backup (its lock held here), and a
  // directory of the user's that only looks like one.
  const std::string abandoned = leftover(dir.file("b2.partial-AbC123"), "ACCOUNT.DAT");
  const std::string owned = leftover(dir.file("b2.partial-Run999"), "ACCOUNT.DAT");
  const std::string foreign = leftover(dir.file("b2.partial-Mine00"), "letter.txt");
  const int lock = ::open(owned.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  Result r = admin({"backup", dir.file("b2")});
  EXPECT_EQ(r.rc, 0) << r.err;
  const std::string size = sizeText(accounts.size());
  EXPECT_NE(r.err.find("removed " + abandoned + " (" + size + "), left by a backup that did not finish\n"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_TRUE(fs::exists(owned + "/ACCOUNT.DAT"));
  EXPECT_TRUE(fs::exists(foreign + "/letter.txt"));
  EXPECT_EQ(r.err.find(owned), std::string::npos) << r.err;
  ::close(lock);

  // Checks.
  const std::string checkCopy = leftover(office + "/.kvt-check-Xy12Zw", "ACCOUNT.DAT");
  r = admin({"check"});
  EXPECT_EQ(r.rc, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("removed " + checkCopy + " (" + size + "), left by a check that did not finish"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(checkCopy));

  // Restores.
  const std::string incoming = leftover(office + "/restore-incoming-Qq11Ww", "ACCOUNT.DAT");
  const std::string replaced = leftover(office + "/restore-replaced-Ee22Rr", "PATIENT.DAT");
  r = admin({"restore", backup});
  EXPECT_EQ(r.rc, 0) << r.err;
  for (const std::string& p : {incoming, replaced}) {
    EXPECT_NE(r.err.find("removed " + p + " (" + size), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(p));
  }
  EXPECT_EQ(whichOffice(office), "new");
}

}  // namespace
}  // namespace kvt::admin
