// kvt-admin import of an office's own export into it again, and the files
// kvt-admin writes: an import adds the rows of its CSV less the records the file
// holds, counted, so an export imported again changes nothing in any file; an
// export never writes through a symbolic link; a refused value is quoted by its
// start only.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/store/store.h"
#include "shared/records/all.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "tools/admin/csv.h"
#include "tools/admin_harness.h"

namespace kvt::admin {
namespace {

namespace fs = std::filesystem;
using kvt::testing::readFile;
using kvt::testing::TempDir;
using kvt::testing::writeFile;

// The number of records of a store file.
std::int64_t recordsOf(const Layout& l) {
  AnyRecord buf(l);
  RecordFile f(l, buf.data());
  EXPECT_TRUE(f.open()) << l.fileName;
  return f.records();
}

TEST(ImportAgainTest, AnOfficesExportImportedIntoItAgainChangesNothing) {
  TempDir dir;
  ASSERT_EQ(admin({"demo", "office"}).rc, 0);
  fs::current_path("office");
  // Every file of the office with records; the demo has journal entries and
  // contacts (files without a unique key) and equal entries in none of them, so
  // one is added twice below.
  for (const Layout* l : allLayouts()) {
    SCOPED_TRACE(l->fileName);
    Result first = admin({"export", l->fileName});
    ASSERT_EQ(first.rc, 0) << first.err;
    if (!l->byteFile) {
      ASSERT_GT(recordsOf(*l), 0);
    }
    const std::int64_t records = l->byteFile ? 0 : recordsOf(*l);
    writeFile("again.csv", first.out);
    Result res = admin({"import", l->fileName, "again.csv"});
    ASSERT_EQ(res.rc, 0) << res.err;
    Result second = admin({"export", l->fileName});
    ASSERT_EQ(second.rc, 0) << second.err;
    EXPECT_EQ(second.out, first.out);
    if (!l->byteFile) {
      EXPECT_EQ(recordsOf(*l), records);
    }
  }
  Result check = admin({"check"});
  EXPECT_EQ(check.rc, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("books agree"), std::string::npos) << check.out;
}

TEST(ImportAgainTest, EqualRowsAreCountedAgainstTheEqualRecordsThere) {
  TempDir dir;
  const std::string header = csvRecord({"DOC_ID", "DATE", "TYPE", "EXPENSE", "AMOUNT", "DESCR"});
  const std::string copay = csvRecord({"1", "2024-03-04", "C", "COPAY", "20.00", "two equal copays"});
  const std::string other = csvRecord({"1", "2024-03-04", "C", "COPAY", "25.00", "another"});
  writeFile("one.csv", header + copay);
  ASSERT_EQ(admin({"import", "EXPENSE.DAT", "one.csv"}).rc, 0);
  // Three equal rows against one equal record there: two go in; the other row too.
  writeFile("three.csv", header + copay + other + copay + copay);
  Result res = admin({"import", "EXPENSE.DAT", "three.csv"});
  ASSERT_EQ(res.rc, 0) << res.err;
  EXPECT_NE(res.err.find("EXPENSE.DAT: 3 records added from three.csv; 1 row was there already, field for field"),
            std::string::npos)
      << res.err;
  EXPECT_EQ(recordsOf(Expense::layout()), 4);
  // The file's four records imported again add nothing.
  Result all = admin({"export", "EXPENSE.DAT"});
  writeFile("all.csv", all.out);
  res = admin({"import", "EXPENSE.DAT", "all.csv"});
  ASSERT_EQ(res.rc, 0) << res.err;
  EXPECT_EQ(recordsOf(Expense::layout()), 4);
}

TEST(ExportTargetTest, AnExportThroughASymbolicLinkIsRefusedAndItsTargetUnchanged) {
  TempDir dir;
  ASSERT_EQ(admin({"init"}).rc, 0);
  writeFile("precious.txt", "not a CSV\n");
  ASSERT_EQ(::chmod("precious.txt", 0600), 0);
  for (const char* link : {"out.csv", "dangling.csv"}) {
    SCOPED_TRACE(link);
    ASSERT_EQ(::symlink(std::string(link) == "out.csv" ? "precious.txt" : "nowhere.txt", link), 0);
    Result res = admin({"export", "INSURCO.DAT", link});
    EXPECT_EQ(res.rc, 1);
    EXPECT_NE(res.err.find(std::string("kvt-admin: ") + link + ": is a symbolic link; not written\n"),
              std::string::npos)
        << res.err;
    EXPECT_TRUE(fs::is_symlink(link));
  }
  EXPECT_EQ(readFile("precious.txt"), "not a CSV\n");
  struct stat st;
  ASSERT_EQ(::stat("precious.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_FALSE(fs::exists("nowhere.txt"));
  // A plain file there is replaced as before.
  writeFile("plain.csv", "old text that is longer than the export of the companies, surely, by far: " +
                             std::string(400, 'x') + "\n");
  ASSERT_EQ(admin({"export", "INSURCO.DAT", "plain.csv"}).rc, 0);
  EXPECT_EQ(readFile("plain.csv"), admin({"export", "INSURCO.DAT"}).out);
}

TEST(ImportMessagesTest, AnOverLongValueIsQuotedByItsStart) {
  TempDir dir;
  const std::string huge(1 << 20, 'W');
  const std::vector<std::string> columns = {"MSG", "DESCRIPTION", "MESSAGE"};
  writeFile("m.csv", csvRecord(columns) + csvRecord({huge, "short", "text"}));
  Result res = admin({"import", "INV_MSG.DAT", "m.csv"});
  EXPECT_EQ(res.rc, 1);
  EXPECT_NE(res.err.find("m.csv:2: MSG: \"" + std::string(40, 'W') +
                         "...\" is 1048576 characters, the field holds 8\n"),
            std::string::npos)
      << res.err.substr(0, 300);
  EXPECT_LT(res.err.size(), 1000u);
  // A number and a column name alike.
  writeFile("n.csv",
            csvRecord({"CODE", "NAME", "ADDRESS", "CITY", "STATE", "ZIP", "ZIP4", "PHONE", "CONTACT", "FORM"}) +
                csvRecord({std::string(5000, '9'), "", "", "", "", "", "", "", "", ""}));
  res = admin({"import", "INSURCO.DAT", "n.csv"});
  EXPECT_EQ(res.rc, 1);
  EXPECT_NE(res.err.find("n.csv:2: CODE: " + std::string(40, '9') + "... is out of range\n"), std::string::npos)
      << res.err.substr(0, 300);
  writeFile("c.csv", std::string(3000, 'Q') + "\r\n");
  res = admin({"import", "INSURCO.DAT", "c.csv"});
  EXPECT_NE(res.err.find("c.csv:1: unknown column \"" + std::string(40, 'Q') + "...\"\n"), std::string::npos)
      << res.err.substr(0, 300);
  EXPECT_LT(res.err.size(), 1000u);
}

}  // namespace
}  // namespace kvt::admin
