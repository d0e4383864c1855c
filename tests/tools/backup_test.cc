// kvt-admin backup and restore on real offices: a backup is every office file,
// checked, with its manifest; a DEST that exists, a full file system and one that
// cannot be written are refused with a clear error and leave nothing that looks
// like a backup; a restore puts the backup back, also over the debris of a
// crashed station, refuses what is no whole backup, and never runs while a
// program of the suite has the office open, nor lets one start meanwhile.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "runtime/store/office_lock.h"
#include "runtime/store/restore_swap.h"
#include "runtime/store/store.h"
#include "shared/records/all.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "testing/tmux.h"
#include "tools/admin/demo_agenda.h"
#include "tools/backup_harness.h"

namespace kvt::admin {
namespace {

using testing::readFile;
using testing::writeFile;

// Each case starts inside a demo office with two opening balances, runs backup or restore on it,
// and compares exports, directory listings, exit codes and messages. The commands work on the
// current directory, so SetUp enters the office and a case leaves it only to check a backup as an
// office of its own. A refusal has to return 1 and leave the files as they were. Cases about other
// stations start the programs under kBin or fork a child, since locks and journals matter only
// between processes.
const std::string kBin = KVT_BIN_DIR;

class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(admin({"demo", "office"}).rc, 0);
    fs::current_path(office);
    // Accounts that came with balances: OPENING.DAT belongs to the office too.
    ASSERT_EQ(importAccounts({account(900000001, "Moved", 120, 4550), account(900000002, "Along", 0, -1000)}).rc, 0);
    ASSERT_TRUE(fs::exists("OPENING.DAT"));
  }

  // Nothing beside where a backup was asked for but the things named.
  void expectOnly(const std::vector<std::string>& names) {
    // Directory order is not defined, so both lists are sorted before they are compared. Temporary
    // directories that a command leaves beside its destination show up here too.
    auto found = entriesOf(dir.path());
    std::sort(found.begin(), found.end());
    std::vector<std::string> want = names;
    want.push_back("office");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(found, want);
  }

  // dir must stay declared before office, whose initializer calls it; members are built in the
  // order of their declaration.
  testing::TempDir dir;
  const std::string office = dir.file("office");
};

TEST_F(BackupTest, ABackupIsEveryOfficeFileCheckedWithItsManifest) {
  // Under this mask a file created with 0660 would end up 0640. The mode check below therefore
  // passes only if backup sets the mode itself, whatever mask the user has.
  const mode_t mask = umask(022);
  Result r = admin({"backup", dir.file("b1")});
  umask(mask);
  ASSERT_EQ(r.rc, 0) << r.out << r.err;
  // The two with opening balances are the accounts SetUp imported.
  EXPECT_NE(r.out.find("the copy's check: 42 accounts, 2 of them with opening balances"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("books agree"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("stations were held off for"), std::string::npos) << r.out;
  expectOnly({"b1"});

  EXPECT_EQ(officeExport(dir.file("b1")), officeExport(office));
  std::string manifest = readFile(dir.file("b1/BACKUP.TXT"));
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // manifest begins with the text. The office is recorded by its full path although the command
  // was not given one.
  EXPECT_EQ(manifest.rfind("kvt-backup 1\noffice " + office + "\ntaken ", 0), 0u) << manifest;
  EXPECT_NE(manifest.find("\nproblems 0\n"), std::string::npos) << manifest;
  for (const Layout* l : officeLayouts()) {
    const std::string copy = dir.file("b1/" + l->fileName);
    ASSERT_TRUE(fs::exists(copy)) << l->fileName;
    // The line breaks on both sides make this match a whole line: a size of 4096 cannot pass for
    // 40960.
    EXPECT_NE(manifest.find("\nfile " + l->fileName + " " + std::to_string(fs::file_size(copy)) + "\n"),
              std::string::npos)
        << l->fileName << "\n"
        << manifest;
    struct stat st;
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u) << l->fileName;
  }
  // The copy is an office of its own.
  fs::current_path(dir.file("b1"));
  Result check = admin({"check"});
  EXPECT_EQ(check.rc, 0) << check.out;
}

TEST_F(BackupTest, ADestinationThatExistsIsRefusedUnlessAnEarlierBackupIsReplaced) {
  ASSERT_EQ(admin({"backup", dir.file("b1")}).rc, 0);
  const std::string earlier = readFile(dir.file("b1/BACKUP.TXT"));
  fs::create_directory(dir.file("papers"));
  writeFile(dir.file("papers/letter.txt"), "keep me");
  writeFile(dir.file("notes.txt"), "keep me too");
  struct Case {
    std::string what;
    Args args;
    std::string says;
  };
  // Only the first case leaves out --replace. The others give it, to show that the option covers
  // an earlier backup and nothing else, least of all a directory that holds the office.
  const Case cases[] = {
      {"an earlier backup", {"backup", dir.file("b1")}, "b1 exists; --replace replaces an earlier backup"},
      {"a directory of other files", {"backup", dir.file("papers"), "--replace"}, "is neither a backup nor"},
      {"a plain file", {"backup", dir.file("notes.txt"), "--replace"}, "is neither a backup nor"},
      {"the office itself", {"backup", ".", "--replace"}, "is the office directory"},
      {"the office's parent", {"backup", dir.path(), "--replace"}, "is the office directory or holds it"},
  };
  for (const Case& c : cases) {
    Result r = admin(c.args);
    EXPECT_EQ(r.rc, 1) << c.what;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(readFile(dir.file("b1/BACKUP.TXT")), earlier) << c.what;
    EXPECT_EQ(readFile(dir.file("papers/letter.txt")), "keep me") << c.what;
    EXPECT_EQ(readFile(dir.file("notes.txt")), "keep me too") << c.what;
    expectOnly({"b1", "papers", "notes.txt"});
  }

  // With --replace an earlier backup gives way to the office as it is now.
  ASSERT_EQ(importAccounts({account(900000003, "Later", 0, 0)}, "later.csv").rc, 0);
  // The account imported just before is in the office but not in the earlier b1, so equal exports
  // prove that the contents were really replaced.
  Result r = admin({"backup", dir.file("b1"), "--replace"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(officeExport(dir.file("b1")), officeExport(office));
  expectOnly({"b1", "papers", "notes.txt"});
}

// Where the backup cannot be written: a clear error, and nothing left there.
TEST_F(BackupTest, AFullOrUnwritableFileSystemGivesAClearErrorAndNoBackup) {
  struct Case {
    std::string what;
    int kilobytes;
    bool readOnly;
    std::string says;
  };
  // The small file system starts empty and fills while the backup is being written, so the command
  // must clear away what it had already put there. The read-only one refuses the very first write.
  const Case cases[] = {
      {"a full file system", 128, false, "No space left on device"},
      {"a read-only file system", 1024, true, "Read-only file system"},
  };
  for (const Case& c : cases) {
    const std::string where = dir.file("mnt-" + std::to_string(&c - cases));
    // Declared inside the loop so that each pass unmounts its file system before the next begins,
    // also when the test is skipped or fails.
    ScratchMount mount;
    std::string why;
    if (!mount.mount(where, c.kilobytes, c.readOnly, &why)) GTEST_SKIP() << c.what << " cannot be made here: " << why;
    Result r = admin({"backup", where + "/b1"});
    EXPECT_EQ(r.rc, 1) << c.what;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
    EXPECT_TRUE(entriesOf(where).empty()) << c.what << ": something was left in " << where;
  }
}

TEST_F(BackupTest, ADirectoryWithoutWritePermissionGivesAClearErrorAndNoBackup) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes whatever the permissions say (the read-only case is the test above)";
  fs::create_directory(dir.file("locked"));
  // The directory can still be listed and entered; creating b1 in it is what fails.
  fs::permissions(dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  Result r = admin({"backup", dir.file("locked/b1")});
  // Given back before any check, so that the listing below and the removal of the temporary
  // directory are not hindered.
  fs::permissions(dir.file("locked"), fs::perms::owner_all);
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
  EXPECT_TRUE(entriesOf(dir.file("locked")).empty());
}

TEST_F(BackupTest, ARestorePutsTheBackupBackAndTheReplacedFilesGo) {
  ASSERT_EQ(admin({"backup", dir.file("b1")}).rc, 0);
  const auto atBackup = officeExport(office);
  // The office moves on: more accounts, a file lost.
  ASSERT_EQ(importAccounts({account(900000004, "After", 75, 0)}, "after.csv").rc, 0);
  // A lost office file has to come back from the backup, not only changed ones.
  fs::remove("INV_MSG.DAT");
  // These are no office files and a restore is not expected to remove them. They go by hand
  // because the loop below accepts only office file names.
  fs::remove("accounts.csv");
  fs::remove("after.csv");
  fs::remove(kDemoLetter);  // the demo's form letter is no office file either
  // Without a difference here, the comparison after the restore would prove nothing.
  ASSERT_NE(officeExport(office), atBackup);

  Result r = admin({"restore", dir.file("b1")});
  ASSERT_EQ(r.rc, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("books agree"), std::string::npos) << r.out;
  EXPECT_EQ(officeExport(office), atBackup);
  for (const std::string& name : entriesOf(office)) {
    EXPECT_NE(officeLayoutByFileName(name), nullptr) << name << " left in the office";
    struct stat st;
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u) << name;
  }
  // The loop has shown that every name is an office file; the equal count adds that none is
  // missing.
  EXPECT_EQ(entriesOf(office).size(), officeLayouts().size());
}

// A station that died inside its commit leaves a rollback journal beside the file.
// Played into the restored file, it would put back pages of the office as it was.
TEST_F(BackupTest, AJournalLeftByACrashedStationIsNotPlayedIntoTheRestoredFile) {
  ASSERT_EQ(admin({"backup", dir.file("b1")}).rc, 0);
  const auto atBackup = officeExport(office);
  {
    // This block closes the file before the fork below: a SQLite connection must not be carried
    // into a child process, and the child needs the write lock.
    Transact TRA;
    RecordFile TRANSACT(TRA);
    ASSERT_TRUE(TRANSACT.open());
    Transaction txn{&TRANSACT};
    ASSERT_TRUE(txn.begin());
    // The extra records give the dying station many pages to rewrite, and they make the office
    // differ from the backup, so old pages played back would be noticed.
    for (int i = 0; i < 400; ++i) {
      TRANSACT.clear();
      TRA.PAT_ID = Decimal<13, 0>::fromRaw(9000000000 + i);
      TRA.ACCT_ID = Decimal<11, 0>::fromRaw(900000000 + i);
      TRA.DATE = 80000 + i;
      TRA.TYPE = "C";
      TRA.DESCR = "added after the backup";
      ASSERT_TRUE(TRANSACT.add());
    }
    ASSERT_TRUE(txn.commit());
  }
  // A station rewriting every transaction dies before its commit: with a small
  // page cache it has written pages into the file, their old contents in the journal.
  pid_t pid = fork();
  if (pid == 0) {
    sqlite3* db = nullptr;
    sqlite3_open("TRANSACT.DAT", &db);
    // BEGIN IMMEDIATE takes the write lock at once. In TRUNCATE mode a finished commit leaves the
    // journal in place but empty, so only one with contents is still waiting to be played back.
    sqlite3_exec(db, "PRAGMA journal_mode=TRUNCATE; PRAGMA cache_size=10; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "UPDATE rec SET \"DESCR\"='half written by a station that died'", nullptr, nullptr, nullptr);
    // _exit skips closing the database, which would roll the update back and clear the journal.
    // The system still drops the child's locks, so the next program to open the file finds a
    // journal without an owner.
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // The size is tested and not mere existence, because an empty journal would leave the restore
  // nothing to deal with.
  ASSERT_GT(fs::file_size("TRANSACT.DAT-journal"), 0u) << "no journal left to play";

  Result r = admin({"restore", dir.file("b1")});
  ASSERT_EQ(r.rc, 0) << r.out << r.err;
  EXPECT_FALSE(fs::exists("TRANSACT.DAT-journal"));
  EXPECT_EQ(officeExport(office), atBackup);
  EXPECT_EQ(admin({"check"}).rc, 0);
}

TEST_F(BackupTest, ARestoreRefusesWhatIsNoWholeBackupAndChangesNothing) {
  ASSERT_EQ(admin({"backup", dir.file("good")}).rc, 0);
  ASSERT_EQ(importAccounts({account(900000005, "Current", 0, 0)}, "current.csv").rc, 0);
  const auto before = officeExport(office);
  const auto beforeNames = entriesOf(office);
  // Each case spoils a copy of its own, so the damage of one cannot explain the refusal of
  // another.
  auto copyOfGood = [&](const std::string& name) {
    fs::copy(dir.file("good"), dir.file(name), fs::copy_options::recursive);
    return dir.file(name);
  };
  struct Case {
    std::string what;
    std::function<std::string()> make;  // the backup to restore
    std::string says;
  };
  const Case cases[] = {
      {"a directory without a manifest",
       [&] {
         std::string d = copyOfGood("unmarked");
         fs::remove(d + "/BACKUP.TXT");
         return d;
       },
       "is not a backup"},
      {"a manifest naming a file outside the office files",
       [&] {
         std::string d = copyOfGood("outside");
         // The name would lead out of the backup directory, so it must be refused for what it is,
         // before any size is compared.
         writeFile(d + "/BACKUP.TXT", "kvt-backup 1\nfile ../ACCOUNT.DAT 10\nproblems 0\ncheck x\n");
         return d;
       },
       "no office file"},
      {"a file shorter than its manifest says",
       [&] {
         std::string d = copyOfGood("short");
         // The manifest keeps the size from before the cut, so the two differ by 4096 bytes.
         fs::resize_file(d + "/TRANSACT.DAT", fs::file_size(d + "/TRANSACT.DAT") - 4096);
         return d;
       },
       "TRANSACT.DAT holds"},
      {"a file of the backup missing",
       [&] {
         std::string d = copyOfGood("lacking");
         fs::remove(d + "/PATIENT.DAT");
         return d;
       },
       "lacks PATIENT.DAT"},
      {"a file damaged to the same size",
       [&] {
         std::string d = copyOfGood("damaged");
         std::string bytes = readFile(d + "/ACCOUNT.DAT");
         // The first 4096 bytes, with SQLite's file header, stay as they are and the length does
         // not change. Comparing sizes finds nothing wrong; only reading the contents does.
         for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
         fs::remove(d + "/ACCOUNT.DAT");
         writeFile(d + "/ACCOUNT.DAT", bytes);
         return d;
       },
       "the backup is unsound"},
      {"a backup whose books disagree",
       [&] {
         std::string d = copyOfGood("disagreeing");
         std::string m = readFile(d + "/BACKUP.TXT");
         // The replacement is as long as the 10 characters it replaces, and the data files are
         // untouched, so the refusal rests on this manifest line alone. If the line were not
         // there, replace would throw.
         m.replace(m.find("problems 0"), 10, "problems 3");
         writeFile(d + "/BACKUP.TXT", m);
         return d;
       },
       "--force restores it"},
      {"no directory at all", [&] { return dir.file("nothing-here"); }, "is not a backup"},
  };
  for (const Case& c : cases) {
    // The copy is made only now, when its case has its turn.
    Result r = admin({"restore", c.make()});
    EXPECT_EQ(r.rc, 1) << c.what;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(officeExport(office), before) << c.what;
    EXPECT_EQ(entriesOf(office), beforeNames) << c.what;
  }
}

TEST_F(BackupTest, ARestoreIsRefusedWhileAStationHasTheOfficeOpenAndGoesOnceItLeft) {
  KVT_REQUIRE_TMUX();
  ASSERT_EQ(admin({"backup", dir.file("b1")}).rc, 0);
  ASSERT_EQ(importAccounts({account(900000006, "Meanwhile", 0, 0)}, "meanwhile.csv").rc, 0);
  const auto before = officeExport(office);

  testing::TmuxSession station;
  station.start("exec " + testing::shellQuote(kBin + "/KVT_BIL"));
  // The restore must not be tried before the station shows its screen, or it could run before the
  // files are open.
  ASSERT_TRUE(station.waitFor("Pending Transactions:")) << station.captureText();
  std::string out;
  EXPECT_EQ(testing::runAdmin("restore " + testing::shellQuote(dir.file("b1")), &out), 1);
  // The process number differs from run to run, so the expected text stops just before it.
  EXPECT_NE(out.find("refused: a station has the office's files open (KVT_BIL (pid "), std::string::npos) << out;
  EXPECT_EQ(officeExport(office), before);

  // F10 hands over to the menu, which has no files open.
  station.sendKey("F10");
  // Waiting for the menu makes sure that KVT_BIL has let go of the files. The session itself lives
  // on, so the restore succeeds because no files are open, not because the terminal is gone.
  ASSERT_TRUE(station.waitFor("O F F I C E   P R O G R A M S")) << station.captureText();
  EXPECT_EQ(testing::runAdmin("restore " + testing::shellQuote(dir.file("b1")), &out), 0) << out;
  EXPECT_EQ(officeExport(dir.file("b1")), officeExport(office));
}

TEST_F(BackupTest, NoProgramNorCommandStartsWhileARestoreHoldsTheOffice) {
  // The test holds the lock in place of a running restore, which would be over too soon to start
  // programs against it.
  OfficeLock restoring;
  ASSERT_TRUE(restoring.take(OfficeLock::Mode::Exclusive));
  for (const std::string& program : {kBin + "/KVT_BIL", kBin + "/KVT_ACC", kBin + "/kvt-admin check"}) {
    std::string out;
    // Without a terminal on its input, a program that did start would not sit waiting for keys.
    EXPECT_EQ(testing::runCommand(program + " 2>&1 </dev/null", &out), 1) << program;
    EXPECT_NE(out.find("the office's files are being restored (kvt-admin restore)"), std::string::npos)
        << program << ": " << out;
  }
  // This backup runs in the very process that holds the lock and is still turned away, before it
  // creates its destination.
  Result backup = admin({"backup", dir.file("b1")});
  EXPECT_EQ(backup.rc, 1);
  EXPECT_FALSE(fs::exists(dir.file("b1")));
}

}  // namespace
}  // namespace kvt::admin

namespace kvt::admin {
namespace {

// One damaged record in the books (a ZIP code longer than its field, written
// behind the store's back): the check reports it among its problems, and the
// copy is the best there is. The backup keeps it, marked in its manifest, exit
// status 1; a restore takes it back only with --force.
TEST_F(BackupTest, ABackupOfAnOfficeWithADamagedRecordIsKeptMarkedAndRestoredOnlyWithForce) {
  ASSERT_EQ(testing::runCommand("sqlite3 ACCOUNT.DAT \"UPDATE rec SET ZIP=99999999999 WHERE rowid=3\""), 0);
  Result r = admin({"backup", dir.file("b1")});
  EXPECT_EQ(r.rc, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("is complete, but its check found"), std::string::npos) << r.err;
  expectOnly({"b1"});
  const std::string manifest = readFile(dir.file("b1/BACKUP.TXT"));
  EXPECT_EQ(manifest.find("\nproblems 0\n"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("\nproblems "), std::string::npos) << manifest;
  EXPECT_EQ(readFile(dir.file("b1/ACCOUNT.DAT")), readFile("ACCOUNT.DAT"));

  // The office moves on; the damaged backup is refused, then taken with --force.
  ASSERT_EQ(testing::runCommand("sqlite3 ACCOUNT.DAT \"UPDATE rec SET ZIP=0 WHERE rowid=3\""), 0);
  const auto before = officeExport(office);
  r = admin({"restore", dir.file("b1")});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("the backup's check found"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--force restores it all the same; nothing was changed"), std::string::npos) << r.err;
  EXPECT_EQ(officeExport(office), before);
  r = admin({"restore", dir.file("b1"), "--force"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(readFile("ACCOUNT.DAT"), readFile(dir.file("b1/ACCOUNT.DAT")));
}

// Where kvt-admin writes a file of its own, a symbolic link is refused, and what
// it points at is left as it was.
TEST_F(BackupTest, ASymbolicLinkWhereBackupOrRestoreWouldWriteIsRefused) {
  fs::create_directory(dir.file("elsewhere"));
  writeFile(dir.file("elsewhere/BACKUP.TXT"), "not ours");
  fs::create_directory_symlink(dir.file("elsewhere"), dir.file("b1"));
  for (const Args& args : {Args{"backup", dir.file("b1")}, Args{"backup", dir.file("b1"), "--replace"}}) {
    Result r = admin(args);
    EXPECT_EQ(r.rc, 1) << args.size();
    EXPECT_NE(r.err.find(dir.file("b1") + ": is a symbolic link; not written"), std::string::npos) << r.err;
    EXPECT_EQ(entriesOf(dir.file("elsewhere")), std::vector<std::string>{"BACKUP.TXT"});
    EXPECT_EQ(readFile(dir.file("elsewhere/BACKUP.TXT")), "not ours");
  }
  fs::remove(dir.file("b1"));
  ASSERT_EQ(admin({"backup", dir.file("b1")}).rc, 0);

  // Inside the office: at the swap's record, and at an office file.
  const auto before = officeExport(office);
  writeFile(dir.file("target.txt"), "keep me");
  for (const std::string& name : {std::string(kSwapRecordName), std::string("INV_MSG.DAT")}) {
    if (name == "INV_MSG.DAT") fs::rename(name, dir.file("INV_MSG.DAT.real"));
    fs::create_symlink(dir.file("target.txt"), name);
    Result r = admin({"restore", dir.file("b1")});
    EXPECT_EQ(r.rc, 1) << name;
    EXPECT_NE(r.err.find(office + "/" + name + ": is a symbolic link; not "), std::string::npos)
        << name << ": " << r.err;
    EXPECT_EQ(readFile(dir.file("target.txt")), "keep me") << name;
    fs::remove(name);
    if (name == "INV_MSG.DAT") fs::rename(dir.file("INV_MSG.DAT.real"), name);
    EXPECT_EQ(officeExport(office), before) << name;
    for (const std::string& n : entriesOf(office)) EXPECT_EQ(n.rfind("restore-", 0), std::string::npos) << n;
  }
}

}  // namespace
}  // namespace kvt::admin
