// An office shared by several users through a group: kvt-admin init and demo with
// --group give the office directory the group and the setgid bit, so that every
// file made in it, by any of the users, is the group's; a group the user may not
// use is refused before anything is made; a directory shared by its group without
// the setgid bit, or one on a network file system, is warned about.
//
// The two-user test runs the real kvt-admin as two unprivileged users of one
// group (setpriv, numeric ids that need no account) and posts as each from a child
// process; it needs root and setpriv, and is skipped without them.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runtime/store/store.h"
#include "shared/posting.h"
#include "shared/records/account.h"
#include "shared/records/all.h"
#include "shared/records/expense.h"
#include "shared/records/patient.h"
#include "shared/records/transact.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "tools/admin/csv.h"
#include "tools/admin/office_dir.h"
#include "tools/admin_harness.h"

namespace kvt::admin {
namespace {

namespace fs = std::filesystem;
using testing::lineWith;
using testing::TempDir;
using testing::writeFile;

const std::string kAdmin = std::string(KVT_BIN_DIR) + "/kvt-admin";
const char kNoGroup[] = "kvt-no-such-group-x9";

struct Group {
  gid_t gid = 0;
  std::string name;
};

// The group of this process, by name; empty name when it has none.
Group ownGroup() {
  const struct group* g = getgrgid(getegid());
  return g ? Group{g->gr_gid, g->gr_name} : Group{};
}

struct stat statOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

int entries(const std::string& dir) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

// Every regular file of dir has the group and mode 0660; each one that does not is named.
void expectGroupFiles(const std::string& dir, gid_t gid) {
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    struct stat st = statOf(e.path().string());
    ASSERT_TRUE(S_ISREG(st.st_mode)) << e.path();
    ++files;
    EXPECT_EQ(st.st_gid, gid) << e.path();
    EXPECT_EQ(st.st_mode & 07777, 0660u) << e.path();
  }
  EXPECT_GE(files, static_cast<int>(allLayouts().size())) << dir;
}

TEST(OfficeDirTest, NetworkFileSystemsAreKnownByTheirType) {
  const std::map<long, const char*> cases = {
      {0x6969, "NFS"},
      {0xFF534D42, "CIFS"},
      {static_cast<long>(static_cast<int>(0xFF534D42u)), "CIFS"},  // f_type as a signed 32-bit word
      {0xFE534D42, "SMB2"},
      {0x517B, "SMB"},
      {0x6B414653, "AFS"},
      {0x01021997, "9P"},
      {0x65735546, "FUSE (sshfs and the like)"},
      {0xEF53, nullptr},      // ext2/3/4
      {0x01021994, nullptr},  // tmpfs
      {0x58465342, nullptr},  // xfs
      {0x9123683E, nullptr},  // btrfs
      {0x794C7630, nullptr},  // overlayfs
  };
  for (const auto& [type, name] : cases) {
    const char* got = networkFileSystemName(type);
    if (!name) EXPECT_EQ(got, nullptr) << std::hex << type;
    else EXPECT_STREQ(got, name) << std::hex << type;
  }
}

TEST(OfficeGroupTest, AGroupThatCannotBeUsedIsRefusedAndNothingIsMade) {
  TempDir dir;
  const mode_t before = statOf(".").st_mode;
  Result r = admin({"init", "--group", kNoGroup});
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(lineWith(r.err, {"there is no group named ", kNoGroup, "nothing was made"}), "") << r.err;
  EXPECT_EQ(entries("."), 0);
  EXPECT_EQ(statOf(".").st_mode, before);

  r = admin({"demo", "new/office", "--group", kNoGroup});
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(lineWith(r.err, {"kvt-admin: demo: there is no group named ", kNoGroup}), "") << r.err;
  EXPECT_FALSE(fs::exists("new"));

  for (const Args& args : {Args{"init", "--group"}, Args{"init", "--group", ""}, Args{"init", "x", "y"},
                           Args{"demo", "d", "--group"}, Args{"demo", "--group", "g"}, Args{"demo", "a", "b"}}) {
    Result w = admin(args);
    EXPECT_EQ(w.rc, 2) << args.size();
    EXPECT_NE(lineWith(w.err, {"usage: kvt-admin " + args[0]}) + lineWith(w.err, {"--group needs"}), "") << w.err;
  }
  EXPECT_EQ(entries("."), 0);
}

TEST(OfficeGroupTest, InitWithTheUsersOwnGroupMakesTheDirectorySetgid) {
  const Group g = ownGroup();
  if (g.name.empty()) GTEST_SKIP() << "this process's group has no name";
  TempDir dir;
  Result r = admin({"init", "--group", g.name});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(lineWith(r.out, {"init: the office directory has the group " + g.name + " and mode 2770"}), "") << r.out;
  struct stat st = statOf(".");
  EXPECT_EQ(st.st_mode & 07777, 02770u);
  EXPECT_EQ(st.st_gid, g.gid);
  expectGroupFiles(".", g.gid);
  // Again: nothing to make, the directory as it is.
  r = admin({"init", "--group", g.name});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(lineWith(r.out, {"0 created"}), "") << r.out;
}

TEST(OfficeGroupTest, AGroupDirectoryWithoutSetgidIsWarnedAbout) {
  struct Case {
    mode_t mode;
    bool warned;
  };
  for (const Case& c : {Case{0770, true}, Case{0775, true}, Case{02770, false}, Case{0700, false}, Case{0750, false}}) {
    TempDir dir;
    ASSERT_EQ(chmod(".", c.mode), 0);
    Result r = admin({"init"});
    EXPECT_EQ(r.rc, 0) << r.err;
    const std::string line = lineWith(r.err, {"kvt-admin: init: warning: ", "not setgid", "chmod g+s "});
    EXPECT_EQ(line != "", c.warned) << std::oct << c.mode << ": " << r.err;
    if (c.warned) {
      EXPECT_EQ(r.err, line + "\n");  // one line
    }
  }
  // demo: a directory that was there is warned about; one demo makes is the user's own.
  TempDir dir;
  fs::create_directory("shared");
  ASSERT_EQ(chmod("shared", 0770), 0);
  Result r = admin({"demo", "shared"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(lineWith(r.err, {"kvt-admin: demo: warning: ", "shared is writable by its group but not setgid"}), "")
      << r.err;
  EXPECT_EQ(lineWith(r.err, {"init: warning"}), "") << r.err;
  r = admin({"demo", "fresh"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(lineWith(r.err, {"warning"}), "") << r.err;
}

// ---------------------------------------------------------------------------------
// Two users of one group

struct User {
  uid_t uid;
  gid_t gid;                  // the user's own group
  std::vector<gid_t> groups;  // the supplementary ones
};

// Runs kvt-admin ARGS as the user in directory dir; its output (both streams) in *output.
int adminAs(const User& u, const std::string& dir, const std::string& args, std::string* output) {
  std::string groups;
  for (gid_t g : u.groups) groups += (groups.empty() ? "" : ",") + std::to_string(g);
  const std::string cmd =
      "cd '" + dir + "' && setpriv --reuid=" + std::to_string(u.uid) + " --regid=" + std::to_string(u.gid) +
      (groups.empty() ? " --clear-groups" : " --groups=" + groups) + " '" + kAdmin + "' " + args + " 2>&1";
  return testing::runCommand(cmd, output);
}

// In a child process running as the user in dir: a transaction of the account
// added and billed, as the payments table does. True when it was billed.
bool postAs(const User& u, const std::string& dir, std::int64_t acct, const char* type, std::int64_t cents) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (setgroups(u.groups.size(), u.groups.data()) != 0 || setresgid(u.gid, u.gid, u.gid) != 0 ||
        setresuid(u.uid, u.uid, u.uid) != 0 || chdir(dir.c_str()) != 0)
      _exit(2);
    Account ACC;
    Patient PAT;
    Transact TRA;
    Expense EXP;
    RecordFile ACCOUNT(ACC), PATIENT(PAT), TRANSACT(TRA), EXPENSE(EXP);
    for (RecordFile* file : {&ACCOUNT, &PATIENT, &TRANSACT, &EXPENSE})
      if (!file->open()) _exit(3);
    TRANSACT.clear();
    TRA.ACCT_ID = Decimal<11, 0>::fromRaw(acct);
    TRA.PAT_ID = Decimal<13, 0>::fromRaw(acct * 10);
    TRA.DATE = 40000;
    TRA.TYPE = type;
    TRA.TRAN = 1;
    TRA.DOC_ID = 1;
    TRA.AMOUNT = Decimal<9, 2>::fromRaw(cents);
    if (!TRANSACT.add()) _exit(4);
    Posting posting({ACCOUNT, &PATIENT, TRANSACT, EXPENSE});
    _exit(posting.billOne(TRANSACT.pointer()).kind == BillResult::Billed ? 0 : 5);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class TwoUsersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "acting as two users needs root";
    if (testing::runCommand("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv is not installed";
    // A group of the machine's that the test users share; they need no account.
    for (const char* name : {"users", "staff", "daemon"})
      if (const struct group* g = getgrnam(name)) {
        group = {g->gr_gid, g->gr_name};
        break;
      }
    if (group.name.empty()) GTEST_SKIP() << "no group users, staff or daemon on this machine";
    a = {47101, 47101, {group.gid}};
    b = {47102, 47102, {group.gid}};
    ASSERT_EQ(chmod(dir.path().c_str(), 0711), 0);  // the users pass through to their directories
  }

  // A directory of the user's own, as an administrator makes one for them.
  std::string ownDirectory(const std::string& name, const User& u) {
    const std::string path = dir.file(name);
    EXPECT_TRUE(fs::create_directory(path));
    EXPECT_EQ(chown(path.c_str(), u.uid, u.gid), 0);
    EXPECT_EQ(chmod(path.c_str(), 0755), 0);
    return path;
  }

  TempDir dir;
  Group group;
  User a{}, b{};
};

TEST_F(TwoUsersTest, OneMakesTheOfficeWithTheGroupAndBothImportPostAndCheck) {
  const std::string office = ownDirectory("office", a);
  std::string out;
  ASSERT_EQ(adminAs(a, office, "init --group " + group.name, &out), 0) << out;
  struct stat st = statOf(office);
  EXPECT_EQ(st.st_mode & 07777, 02770u);
  EXPECT_EQ(st.st_gid, group.gid);
  EXPECT_EQ(st.st_uid, a.uid);

  // B imports accounts (one with opening balances: B makes OPENING.DAT) and patients.
  writeFile(dir.file("a.csv"),
            csvOf(Account::layout(),
                  {{{"ACCT_ID", "100000001"}, {"LAST", "Lee"}},
                   {{"ACCT_ID", "100000002"}, {"LAST", "Kim"}, {"CHARGES", "120"}, {"PAYMENTS", "20.00"}}}));
  writeFile(dir.file("p.csv"), csvOf(Patient::layout(), {{{"PAT_ID", "1000000010"}, {"ACCT_ID", "100000001"}},
                                                         {{"PAT_ID", "1000000020"}, {"ACCT_ID", "100000002"}}}));
  for (const char* csv : {"a.csv", "p.csv"}) ASSERT_EQ(chmod(dir.file(csv).c_str(), 0644), 0);
  ASSERT_EQ(adminAs(b, office, "import ACCOUNT.DAT ../a.csv", &out), 0) << out;
  ASSERT_EQ(adminAs(b, office, "import PATIENT.DAT ../p.csv", &out), 0) << out;
  EXPECT_EQ(statOf(office + "/OPENING.DAT").st_uid, b.uid);

  // Each bills, B first, then A after B, then B again.
  EXPECT_TRUE(postAs(b, office, 100000001, "C", 4000));
  EXPECT_TRUE(postAs(a, office, 100000002, "C", 2500));
  EXPECT_TRUE(postAs(a, office, 100000001, "P", 1000));
  EXPECT_TRUE(postAs(b, office, 100000002, "P", 500));

  // A reads everything B wrote: the check (opening balances included) passes.
  out.clear();
  EXPECT_EQ(adminAs(a, office, "check", &out), 0) << out;
  EXPECT_EQ(out.find("Access Denied"), std::string::npos) << out;
  out.clear();
  ASSERT_EQ(adminAs(a, office, "export OPENING.DAT", &out), 0) << out;
  EXPECT_NE(out.find("120"), std::string::npos) << out;
  out.clear();
  EXPECT_EQ(adminAs(b, office, "check", &out), 0) << out;
  expectGroupFiles(office, group.gid);
}

TEST_F(TwoUsersTest, ADemoOfficeWithTheGroupIsTheirsBoth) {
  const std::string spot = ownDirectory("spot", a);
  std::string out;
  ASSERT_EQ(adminAs(a, spot, "demo new/office --group " + group.name, &out), 0) << out;
  EXPECT_EQ(lineWith(out, {"warning"}), "") << out;
  const std::string office = spot + "/new/office";
  struct stat st = statOf(office);
  EXPECT_EQ(st.st_mode & 07777, 02770u);
  EXPECT_EQ(st.st_gid, group.gid);
  st = statOf(spot + "/new");  // made on the way: the group's too, so that B reaches the office
  EXPECT_EQ(st.st_mode & 07777, 0770u);
  EXPECT_EQ(st.st_gid, group.gid);
  // B bills a charge to the demo's first account.
  std::int64_t acct = 0;
  {
    fs::current_path(office);
    Account ACC;
    RecordFile ACCOUNT(ACC);
    ASSERT_TRUE(ACCOUNT.open());
    ACCOUNT.setPhysical();
    ASSERT_TRUE(ACCOUNT.next());
    acct = ACC.ACCT_ID.raw();
    ACCOUNT.close();
    fs::current_path(dir.path());
  }
  EXPECT_TRUE(postAs(b, office, acct, "C", 3000));
  out.clear();
  EXPECT_EQ(adminAs(b, office, "check", &out), 0) << out;
  expectGroupFiles(office, group.gid);
}

TEST_F(TwoUsersTest, AUserOutsideTheGroupIsRefusedAndNothingIsMade) {
  const User c{47103, 47103, {}};
  const std::string office = ownDirectory("office", c);
  std::string out;
  EXPECT_EQ(adminAs(c, office, "init --group " + group.name, &out), 2) << out;
  EXPECT_NE(lineWith(out, {"kvt-admin: init: you are not a member of the group " + group.name, "nothing was made"}), "")
      << out;
  EXPECT_EQ(entries(office), 0);
  EXPECT_EQ(statOf(office).st_mode & 07777, 0755u);
  out.clear();
  EXPECT_EQ(adminAs(c, office, "demo sub --group " + group.name, &out), 2) << out;
  EXPECT_NE(lineWith(out, {"kvt-admin: demo: you are not a member of the group " + group.name}), "") << out;
  EXPECT_EQ(entries(office), 0);
}

}  // namespace
}  // namespace kvt::admin
