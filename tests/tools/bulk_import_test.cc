// kvt-admin import into a file without records (a bulk load, keys built at the
// end) and into one with records (added one by one), on real files: duplicates
// are named by their CSV lines however the rows lie on the lines, nothing is
// kept after any problem, the file's keys work afterwards, and the CSV is read
// as it goes rather than held: an import succeeds with less memory than its CSV.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/store/store.h"
#include "shared/records/account.h"
#include "shared/records/patient.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "tools/admin/csv.h"
#include "tools/admin_harness.h"
#include "tools/referenced_records.h"

namespace kvt::admin {
namespace {

using kvt::testing::readFile;
using kvt::testing::TempDir;
using kvt::testing::writeFile;

const char kAccountHeader[] =
    "ACCT_ID,LAST,FIRST,ADDRESS,CITY,STATE,ZIP,ZIP4,PHONE,SEX,EMPLOYMENT,CHARGES,PAYMENTS,INSURANCE1,INSURANCE2\r\n";

// An account row: number, names and address; every other field empty.
std::string accountRow(const std::string& id, const std::string& last, const std::string& first = "",
                       const std::string& address = "") {
  return csvRecord({id, last, first, address, "", "", "", "", "", "", "", "", "", "", ""});
}

struct DuplicateCase {
  const char* name;
  std::string rows;                   // after the header (line 1)
  std::vector<std::string> messages;  // every line of the report before its last
};

TEST(BulkImportTest, DuplicatesAreNamedByTheirLinesAndNothingIsKept) {
  const std::vector<DuplicateCase> cases = {
      {"after rows spanning lines and an empty line",
       accountRow("7", "A") + accountRow("8", "B", "", "two\nlines") + accountRow("9", "C") + "\r\n" +
           accountRow("7", "D") + accountRow("8", "E"),
       {"A.CSV:7: ACCT_KEY: duplicate of line 2", "A.CSV:8: ACCT_KEY: duplicate of line 3"}},
      {"one value three times",
       accountRow("5", "A") + accountRow("6", "B") + accountRow("5", "C") + accountRow("5", "D"),
       {"A.CSV:4: ACCT_KEY: duplicate of line 2", "A.CSV:5: ACCT_KEY: duplicate of line 2"}},
      {"two keys of one row, one of them folded",
       accountRow("5", "Jones", "Bo") + accountRow("5", "JONES ", "bO"),
       {"A.CSV:3: ACCT_KEY: duplicate of line 2", "A.CSV:3: NAME_KEY: duplicate of line 2"}},
      {"a bad row beside a duplicate",
       accountRow("5", "A") + accountRow("x", "B") + accountRow("5", "C"),
       {"A.CSV:3: ACCT_ID: x is not a number", "A.CSV:4: ACCT_KEY: duplicate of line 2"}},
  };
  for (const DuplicateCase& c : cases) {
    for (bool made : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (made ? ", the file made by the import" : ", an empty file there"));
      TempDir dir;
      std::string before;
      if (!made) {
        Account buffer;
        RecordFile f(buffer);
        ASSERT_TRUE(f.create());
        f.close();
        before = readFile("ACCOUNT.DAT");
      }
      writeFile("A.CSV", kAccountHeader + c.rows);
      Result res = admin({"import", "ACCOUNT.DAT", "A.CSV"});
      EXPECT_EQ(res.rc, 1);
      std::string expected;
      for (const std::string& m : c.messages) expected += m + "\n";
      expected += std::string("kvt-admin: nothing imported; ACCOUNT.DAT ") + (made ? "not created" : "left unchanged") +
                  kNextStep;
      EXPECT_EQ(res.err, expected);
      if (made) EXPECT_FALSE(std::filesystem::exists("ACCOUNT.DAT"));
      else EXPECT_EQ(readFile("ACCOUNT.DAT"), before);
    }
  }
}

// The names of the accounts in a key's order.
std::vector<std::string> namesBy(KeyId<Account> key) {
  Account acc;
  RecordFile f(acc);
  EXPECT_TRUE(f.open());
  std::vector<std::string> names;
  f.set(key);
  while (f.next()) names.push_back(std::to_string(f.pointer()) + ":" + std::string(acc.LAST.trimmed()));
  return names;
}

TEST(BulkImportTest, AFileLoadedWholeHasItsRecordsInCsvOrderAndEveryKeyWorking) {
  TempDir dir;
  ASSERT_EQ(admin({"init"}).rc, 0);  // every file made, empty
  writeFile("A.CSV", kAccountHeader + accountRow("30", "Cole", "", "a\nb") + accountRow("10", "adams") +
                         accountRow("20", "Baker"));
  Result res = admin({"import", "ACCOUNT.DAT", "A.CSV"});
  ASSERT_EQ(res.rc, 0) << res.err;
  EXPECT_EQ(res.err, "ACCOUNT.DAT: 3 records added from A.CSV\n");
  EXPECT_EQ(namesBy(ACC_ACCT_KEY), (std::vector<std::string>{"2:adams", "3:Baker", "1:Cole"}));
  EXPECT_EQ(namesBy(ACC_NAME_KEY), (std::vector<std::string>{"2:adams", "3:Baker", "1:Cole"}));
  Account acc;
  RecordFile f(acc);
  ASSERT_TRUE(f.open());
  acc.ACCT_ID = 30;
  ASSERT_TRUE(f.get(ACC_ACCT_KEY));
  EXPECT_EQ(acc.ADDRESS, "a\nb");
  f.clear();
  acc.ACCT_ID = 20;
  EXPECT_TRUE(f.add().isDuplicateKey()) << "the unique key was built";
}

TEST(BulkImportTest, AFileWithRecordsTakesTheRowsOneByOneAfterThem) {
  TempDir dir;
  writeFile("first.csv", std::string(kAccountHeader) + accountRow("1", "One"));
  ASSERT_EQ(admin({"import", "ACCOUNT.DAT", "first.csv"}).rc, 0);
  const std::string before = readFile("ACCOUNT.DAT");
  // A duplicate of the record there, and one of a row of this CSV after a row
  // spanning lines: named by pointer and by line.
  writeFile("bad.csv", kAccountHeader + accountRow("2", "Two", "", "x\ny") + accountRow("1", "Again") +
                           accountRow("3", "Three") + accountRow("2", "Twice"));
  Result res = admin({"import", "ACCOUNT.DAT", "bad.csv"});
  EXPECT_EQ(res.rc, 1);
  EXPECT_EQ(res.err,
            "bad.csv:4: ACCT_KEY: duplicate of record 1 of ACCOUNT.DAT\n"
            "bad.csv:6: ACCT_KEY: duplicate of line 2\n"
            "kvt-admin: nothing imported; ACCOUNT.DAT left unchanged" +
                std::string(kNextStep));
  EXPECT_EQ(readFile("ACCOUNT.DAT"), before);

  writeFile("good.csv", kAccountHeader + accountRow("3", "Three") + accountRow("2", "Two"));
  res = admin({"import", "ACCOUNT.DAT", "good.csv"});
  ASSERT_EQ(res.rc, 0) << res.err;
  EXPECT_EQ(namesBy(ACC_ACCT_KEY), (std::vector<std::string>{"1:One", "3:Two", "2:Three"}));
}

// A patients CSV of n rows, every row wide: its memo filled.
void writePatients(const std::string& path, int n) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<std::string> header;
  for (const FieldDesc& f : Patient::layout().fields) header.push_back(f.name);
  header.push_back(Patient::layout().memo->name);
  out << csvRecord(header);
  for (int i = 0; i < n; ++i) {
    const std::string acct = std::to_string(100000000 + i);
    std::vector<std::string> row;
    for (const std::string& name : header) {
      if (name == "ACCT_ID") row.push_back(acct);
      else if (name == "PAT_ID") row.push_back(acct + "0");
      else if (name == "LAST") row.push_back("Last" + std::to_string(i % 5000));
      else if (name == "OBSERV") row.push_back(std::string(150, 'o'));
      else if (name == "EMPLOYMENT" || name == "RELATIVE" || name == "REFER_NAME" || name == "REFER_ADDR")
        row.push_back(std::string(30, 'e'));
      else if (name == "FAMILY") row.push_back(std::string(40, 'f'));
      else row.push_back("");
    }
    out << csvRecord(row);
  }
}

// A CSV larger than the memory the import may take: all of it held at once would
// not fit. (The sanitizers' shadow memory does not fit such a limit either.)
TEST(BulkImportTest, AnImportNeedsLessMemoryThanItsCsv) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a memory limit does not fit a sanitizer's shadow memory";
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  GTEST_SKIP() << "a memory limit does not fit a sanitizer's shadow memory";
#endif
#endif
  TempDir dir;
  constexpr rlim_t kLimit = 64 << 20;
  const int rows = 200000;
  writePatients("p.csv", rows);
  kvt::testing::Referenced accounts;
  for (int i = 0; i < rows; ++i) accounts.accounts.push_back(100000000 + i);
  kvt::testing::storeReferenced(accounts);
  ASSERT_GT(std::filesystem::file_size("p.csv"), kLimit);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    rlimit data{kLimit, kLimit};
    setrlimit(RLIMIT_DATA, &data);
    const std::string exe = std::string(KVT_BIN_DIR) + "/kvt-admin";
    execl(exe.c_str(), exe.c_str(), "import", "PATIENT.DAT", "p.csv", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  Patient pat;
  RecordFile f(pat);
  ASSERT_TRUE(f.open());
  EXPECT_EQ(f.records(), rows);
}

}  // namespace
}  // namespace kvt::admin
