// kvt-admin check on the definition files and AGENDA.DAT: a value outside its
// domain, written behind the programs' back, and a record the store cannot read
// are each reported with file and record, and the check goes on past them to the
// records after; an office without these files has nothing to report of them.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/temp_dir.h"
#include "tools/admin/csv.h"
#include "tools/admin_harness.h"

namespace kvt::admin {
namespace {

using kvt::testing::runCommand;
using kvt::testing::TempDir;
using kvt::testing::writeFile;

struct ReferenceCase {
  const char* file;
  std::string csv;          // three records, imported whole
  std::string badSql;       // an UPDATE of record 1 to a value out of its domain
  std::string damage;       // an UPDATE of record 2 the store cannot read
  std::string badLine;      // check's line of record 1
  std::string damagedLine;  // the start of its line of record 2
  std::string thirdLine;    // a fault of record 3, found after record 2
};

std::vector<ReferenceCase> cases() {
  return {
      {"SBILL.DAT",
       csvRecord({"TYPE", "DESCR", "CODE"}) + csvRecord({"D", "Influenza", "487"}) + csvRecord({"D", "Otitis", "382"}) +
           csvRecord({"P", "Office visit", "99213"}),
       "UPDATE rec SET TYPE='X' WHERE ptr=1", "UPDATE rec SET DESCR='" + std::string(21, 'z') + "' WHERE ptr=2",
       "SBILL.DAT record 1 (BIL:TYPE \"X\", BIL:DESCR \"Influenza\", BIL:CODE \"487\"): BIL:TYPE: \"X\" is not \"D\" "
       "or \"P\"",
       "SBILL.DAT record 2: cannot be read: ", "SBILL.DAT record 3 (BIL:TYPE \"d\""},
      {"DEFINES.DAT",
       csvRecord({"CODE", "TYPE", "DESCRIPTION"}) + csvRecord({"ALCOHOL", "B", "Drinks"}) +
           csvRecord({"PEN", "M", "Penicillin"}) + csvRecord({"MURMUR", "H", "Systolic murmur"}),
       "UPDATE rec SET TYPE='Z' WHERE ptr=1", "UPDATE rec SET DESCRIPTION='" + std::string(31, 'z') + "' WHERE ptr=2",
       "DEFINES.DAT record 1 (DEF:TYPE \"Z\", DEF:CODE \"ALCOHOL\"): DEF:TYPE: \"Z\" is not \"B\", \"G\", \"M\", "
       "\"C\", "
       "\"H\", \"A\", \"U\" or \"E\"",
       "DEFINES.DAT record 2: cannot be read: ", "DEFINES.DAT record 3 (DEF:TYPE \"d\""},
      {"AGENDA.DAT",
       csvRecord({"FIRST", "LAST", "DOB", "TITLE", "COMPANY", "POSITION", "ADDRESS", "CITY", "STATE", "ZIP", "ZIP4",
                  "COUNTRY", "PHONE1", "PHONE2", "KEYWORD", "OBSERVATII"}) +
           csvRecord({"Ann", "Lee", "", "Ms.", "", "", "", "", "", "10001", "", "", "", "", "", ""}) +
           csvRecord({"Bo", "Kim", "", "Dr.", "", "", "", "", "", "10002", "", "", "", "", "", ""}) +
           csvRecord({"Cy", "Orr", "", "Mr.", "", "", "", "", "", "10003", "", "", "", "", "", ""}),
       "UPDATE rec SET TITLE='Sir ' WHERE ptr=1", "UPDATE rec SET LAST='" + std::string(17, 'z') + "' WHERE ptr=2",
       "AGENDA.DAT record 1 (CLT:ZIP 10001, CLT:LAST \"Lee\"): CLT:TITLE: \"Sir\" is not \"Mr.\", \"Mrs.\", \"Ms.\", "
       "\"Miss\", \"Dr.\", \"MD\", \"DDS\", \"Fam.\" or blank",
       "AGENDA.DAT record 2: cannot be read: ",
       "AGENDA.DAT record 3 (CLT:ZIP 10003, CLT:LAST \"Orr\"): CLT:TITLE: \"d\""},
  };
}

// The line of text that starts with start, or "".
std::string lineStarting(const std::string& text, const std::string& start) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (text.compare(at, start.size(), start) == 0) return text.substr(at, end - at);
    at = end + 1;
  }
  return "";
}

TEST(CheckReferenceFilesTest, BadCodesAndDamagedRecordsAreReportedAndTheCheckGoesOn) {
  for (const ReferenceCase& c : cases()) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    ASSERT_EQ(admin({"init"}).rc, 0);
    writeFile("in.csv", c.csv);
    Result imported = admin({"import", c.file, "in.csv"});
    ASSERT_EQ(imported.rc, 0) << imported.err;
    Result clean = admin({"check"});
    EXPECT_EQ(clean.rc, 0) << clean.out << clean.err;
    EXPECT_NE(clean.out.find(", 3 records of the definition files and the agenda: books agree\n"), std::string::npos)
        << clean.out;

    // Texts as the store keeps them, blank-padded to their width.
    const std::string third = std::string(c.file) == "AGENDA.DAT" ? "TITLE='d   '" : "TYPE='d'";
    ASSERT_EQ(runCommand("sqlite3 " + std::string(c.file) + " \"" + c.badSql + "; " + c.damage + "; UPDATE rec SET " +
                         third + " WHERE ptr=3\""),
              0);
    Result check = admin({"check"});
    EXPECT_EQ(check.rc, 1) << check.out << check.err;
    EXPECT_EQ(check.err, "");
    EXPECT_NE(check.out.find(c.badLine + "\n"), std::string::npos) << check.out;
    const std::string damaged = lineStarting(check.out, c.damagedLine);
    EXPECT_NE(damaged, "") << check.out;
    EXPECT_NE(lineStarting(check.out, c.thirdLine), "") << "the check goes on past the damaged record: " << check.out;
    EXPECT_NE(check.out.find("check: 3 problems in "), std::string::npos) << check.out;
    EXPECT_NE(check.out.find(", 3 records of the definition files and the agenda\n"), std::string::npos) << check.out;
  }
}

// The office dir seen read-only at view: for root (whom permissions do not stop)
// a read-only bind mount in a mount namespace of the test's process; for others
// the directory and its files made read-only. false, with why, when neither works.
class ReadOnlyOffice {
 public:
  ~ReadOnlyOffice() {
    if (mounted_) umount2(view_.c_str(), MNT_DETACH);
    for (const auto& [path, mode] : modes_) ::chmod(path.c_str(), mode);
  }
  bool make(const std::string& office, const std::string& view, std::string* why) {
    namespace fs = std::filesystem;
    if (geteuid() != 0) {
      for (const fs::directory_entry& e : fs::directory_iterator(office)) keep(e.path().string(), 0440);
      keep(office, 0550);
      view_ = office;
      return true;
    }
    fs::create_directories(view);
    if (unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(office.c_str(), view.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      *why = std::string("no bind mount of its own: ") + std::strerror(errno);
      return false;
    }
    view_ = view;
    mounted_ = true;
    if (::mount(nullptr, view.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      *why = std::string("cannot make the bind mount read-only: ") + std::strerror(errno);
      return false;
    }
    return true;
  }
  const std::string& view() const { return view_; }

 private:
  void keep(const std::string& path, mode_t mode) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return;
    modes_.push_back({path, st.st_mode & 07777});
    ::chmod(path.c_str(), mode);
  }
  std::string view_;
  bool mounted_ = false;
  std::vector<std::pair<std::string, mode_t>> modes_;
};

// An office this user may not write is checked where it lies, read-only, and
// the check says so; nothing is left or changed there.
TEST(CheckReadOnlyTest, AnOfficeThatCannotBeWrittenIsCheckedInPlace) {
  namespace fs = std::filesystem;
  TempDir dir;
  ASSERT_EQ(admin({"demo", "office"}).rc, 0);
  const std::string office = fs::absolute("office").string();
  std::vector<std::string> before;
  for (const fs::directory_entry& e : fs::directory_iterator(office)) before.push_back(e.path().filename().string());
  {
    ReadOnlyOffice ro;
    std::string why;
    if (!ro.make(office, fs::absolute("view").string(), &why)) GTEST_SKIP() << why;
    fs::current_path(ro.view());
    Result check = admin({"check"});
    fs::current_path(dir.path());
    EXPECT_EQ(check.rc, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("books agree"), std::string::npos) << check.out << check.err;
    EXPECT_NE(check.err.find("kvt-admin: check: the office directory cannot be written; its files are read in place, "
                             "read-only\n"),
              std::string::npos)
        << check.err;
  }
  std::vector<std::string> after;
  for (const fs::directory_entry& e : fs::directory_iterator(office)) after.push_back(e.path().filename().string());
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace kvt::admin
