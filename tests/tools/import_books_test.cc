// kvt-admin import into the books and check of damaged books, on real files: an
// import whose rows would make kvt-admin check find a problem the office did not
// have is refused whole, each problem named by the CSV lines of its rows, and
// nothing of it is kept; rows that bring no new problem go into an office that has
// problems of its own; and check reads a money file on past a record the store
// cannot read, naming it and reporting what follows.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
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

using kvt::testing::lineWith;
using kvt::testing::runCommand;
using kvt::testing::TempDir;
using kvt::testing::writeFile;

using Row = std::map<std::string, std::string>;  // field name -> value; the others empty

std::int64_t recordsOf(const Layout& l) {
  AnyRecord buf(l);
  RecordFile f(l, buf.data());
  EXPECT_TRUE(f.open()) << l.fileName;
  return f.records();
}

Row charge(const std::string& acct, const std::string& tran, const std::string& status, const std::string& amount) {
  return {{"PAT_ID", acct + "0"}, {"ACCT_ID", acct}, {"DOC_ID", "1"},    {"DATE", "2020-03-02"},
          {"TYPE", "C"},          {"TRAN", tran},    {"STATUS", status}, {"AMOUNT", amount}};
}

// A clean small office: account 100-00-0001 without totals, 100-00-0002 with
// opening balances 120 / 20.00, a patient of each, one open charge.
void makeOffice() {
  ASSERT_EQ(admin({"init"}).rc, 0);
  writeFile("d.csv", csvOf(Doctor::layout(), {{{"REC_ID", "1"}, {"LAST", "Ames"}}}));
  ASSERT_EQ(admin({"import", "DOCTOR.DAT", "d.csv"}).rc, 0);
  writeFile(
      "a.csv",
      csvOf(Account::layout(),
            {{{"ACCT_ID", "100000001"}, {"LAST", "Lee"}, {"FIRST", "Ann"}},
             {{"ACCT_ID", "100000002"}, {"LAST", "Kim"}, {"FIRST", "Bo"}, {"CHARGES", "120"}, {"PAYMENTS", "20.00"}}}));
  writeFile("p.csv", csvOf(Patient::layout(), {{{"PAT_ID", "1000000010"}, {"ACCT_ID", "100000001"}, {"LAST", "Lee"}},
                                               {{"PAT_ID", "1000000020"}, {"ACCT_ID", "100000002"}, {"LAST", "Kim"}}}));
  writeFile("t.csv", csvOf(Transact::layout(), {charge("100000001", "1", "", "40.00")}));
  for (auto [file, csv] : {std::pair{"ACCOUNT.DAT", "a.csv"}, {"PATIENT.DAT", "p.csv"}, {"TRANSACT.DAT", "t.csv"}}) {
    Result r = admin({"import", file, csv});
    ASSERT_EQ(r.rc, 0) << r.err;
  }
  Result check = admin({"check"});
  ASSERT_EQ(check.rc, 0) << check.out << check.err;
}

struct BooksCase {
  const char* what;
  const Layout* file;
  std::vector<Row> rows;              // line 2 on
  std::vector<std::string> messages;  // each a line of the refusal, in order
};

std::vector<BooksCase> booksCases() {
  const std::string report = "in.csv:3: check would then report: ";
  return {
      {"billed charges their account's totals leave out",
       &Transact::layout(),
       {charge("100000001", "2", "", "10.00"), charge("100000001", "3", "*", "50.00"),
        charge("100000001", "4", "*", "30.25")},
       {report + "ACCOUNT.DAT record 1 (account 100-00-0001 Lee, Ann): ACC:CHARGES is 0, expected 80 (the billed "
                 "charges in whole dollars, cents cut) (with line 4)"}},
      {"a billed payment without its journal entry, beyond the opening balance",
       &Transact::layout(),
       {charge("100000002", "2", "", "10.00"),
        {{"PAT_ID", "1000000020"},
         {"ACCT_ID", "100000002"},
         {"DOC_ID", "1"},
         {"DATE", "2020-03-05"},
         {"TYPE", "P"},
         {"TRAN", "3"},
         {"STATUS", "*"},
         {"AMOUNT", "15.00"}}},
       {report + "ACCOUNT.DAT record 2 (account 100-00-0002 Kim, Bo): ACC:PAYMENTS is 20.00, expected 35.00 (the "
                 "opening balance 20.00 plus the billed payments less the billed adjustments)",
        report + "TRANSACT.DAT row of line 3: billed payment 15.00 of doctor 1 has no journal entry in EXPENSE.DAT"}},
      {"a payment's journal entry without its billed transaction",
       &Expense::layout(),
       {{{"DOC_ID", "1"}, {"DATE", "2020-03-05"}, {"TYPE", "O"}, {"EXPENSE", "RENT"}, {"AMOUNT", "500.00"}},
        {{"DOC_ID", "1"}, {"DATE", "2020-03-05"}, {"TYPE", "P"}, {"EXPENSE", "PAYMENT"}, {"AMOUNT", "15.00"}}},
       {report + "EXPENSE.DAT row of line 3: journal entry of a payment 15.00 of doctor 1 matches no billed "
                 "transaction in TRANSACT.DAT"}},
      {"a patient of no account, refused as a reference before the books check",
       &Patient::layout(),
       {{{"PAT_ID", "1000000011"}, {"ACCT_ID", "100000001"}, {"LAST", "Lee"}},
        {{"PAT_ID", "1000000090"}, {"ACCT_ID", "100000009"}, {"LAST", "Orr"}}},
       {"in.csv:3: ACCT_ID 100000009: no such account in ACCOUNT.DAT"}},
  };
}

TEST(ImportBooksTest, RowsThatWouldMakeTheBooksDisagreeAreRefusedWholeByTheirLines) {
  for (const BooksCase& c : booksCases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    makeOffice();
    const std::int64_t records = recordsOf(*c.file);
    const Result before = admin({"export", c.file->fileName});
    writeFile("in.csv", csvOf(*c.file, c.rows));
    Result r = admin({"import", c.file->fileName, "in.csv"});
    EXPECT_EQ(r.rc, 1) << r.err;
    std::string expected;
    for (const std::string& m : c.messages) expected += m + "\n";
    expected += "kvt-admin: nothing imported; " + c.file->fileName + " left unchanged" + kNextStep;
    EXPECT_EQ(r.err, expected);
    EXPECT_EQ(recordsOf(*c.file), records);
    EXPECT_EQ(admin({"export", c.file->fileName}).out, before.out);
    Result check = admin({"check"});
    EXPECT_EQ(check.rc, 0) << check.out << check.err;
  }
}

// The office's own problems refuse nothing: rows that bring none go in, also a
// row that mends one, and check then reports only what was there before.
TEST(ImportBooksTest, RowsThatBringNoNewProblemGoIntoAnOfficeWithProblems) {
  TempDir dir;
  ASSERT_EQ(admin({"demo", "."}).rc, 0);
  const Result journal = admin({"export", "EXPENSE.DAT"});
  ASSERT_EQ(journal.rc, 0);
  // A payment's journal entry lost, and an account's charges off by one.
  ASSERT_EQ(runCommand("sqlite3 EXPENSE.DAT \"DELETE FROM rec WHERE ptr=(SELECT min(ptr) FROM rec WHERE TYPE='P')\""),
            0);
  ASSERT_EQ(runCommand("sqlite3 ACCOUNT.DAT \"UPDATE rec SET CHARGES=CHARGES+1 WHERE ptr=1\""), 0);
  Account acc;
  {
    RecordFile f(acc);
    ASSERT_TRUE(f.open());
    ASSERT_TRUE(f.getByPointer(1));
  }
  const std::string acct = std::to_string(acc.ACCT_ID.raw());
  Result broken = admin({"check"});
  ASSERT_EQ(broken.rc, 1);
  ASSERT_NE(lineWith(broken.out, {"check: 2 problems in "}), "") << broken.out;

  // An open charge and a patient of the account whose totals are off.
  writeFile("t.csv", csvOf(Transact::layout(), {charge(acct, "99", "", "25.00")}));
  Result open = admin({"import", "TRANSACT.DAT", "t.csv"});
  EXPECT_EQ(open.rc, 0) << open.err;
  writeFile("p.csv", csvOf(Patient::layout(), {{{"PAT_ID", acct + "8"}, {"ACCT_ID", acct}, {"LAST", "New"}}}));
  Result patient = admin({"import", "PATIENT.DAT", "p.csv"});
  EXPECT_EQ(patient.rc, 0) << patient.err;
  // The journal again: the lost entry goes back, the others are there already.
  writeFile("e.csv", journal.out);
  Result entry = admin({"import", "EXPENSE.DAT", "e.csv"});
  EXPECT_EQ(entry.rc, 0) << entry.err;
  EXPECT_NE(entry.err.find("EXPENSE.DAT: 1 record added from e.csv"), std::string::npos) << entry.err;

  Result check = admin({"check"});
  EXPECT_EQ(check.rc, 1);
  EXPECT_NE(lineWith(check.out, {"ACCOUNT.DAT record 1 ", "ACC:CHARGES"}), "") << check.out;
  EXPECT_NE(lineWith(check.out, {"check: 1 problem in "}), "") << check.out;
}

// A record of TRANSACT.DAT that the store cannot read, among the others: check
// names it, counts it, and still finds a fault of a record after it.
TEST(CheckDamagedBooksTest, ADamagedTransactionIsReportedAndTheCheckGoesOn) {
  TempDir dir;
  ASSERT_EQ(admin({"demo", "."}).rc, 0);
  const std::int64_t transactions = recordsOf(Transact::layout());
  // Two open transactions (no totals or journal behind them): the first made
  // unreadable (a description longer than its field), a later one given a bad status.
  const std::string first = "(SELECT min(ptr) FROM rec WHERE STATUS=' ')";
  ASSERT_EQ(runCommand("sqlite3 TRANSACT.DAT \"UPDATE rec SET STATUS='x' WHERE ptr=(SELECT min(ptr) FROM rec WHERE "
                       "STATUS=' ' AND ptr>" +
                       first + "); UPDATE rec SET DESCR='" + std::string(41, 'z') + "' WHERE ptr=" + first + "\""),
            0);
  Transact tra;
  RecPtr damaged = 0, bad = 0;
  {
    RecordFile f(tra);
    ASSERT_TRUE(f.open());
    for (RecPtr p = 1; p <= 10000 && (damaged == 0 || bad == 0); ++p) {
      Status s = f.getByPointer(p);
      if (s.code() == kBadFile) damaged = p;
      else if (s && tra.STATUS == "x") bad = p;
    }
  }
  ASSERT_GT(damaged, 0);
  ASSERT_GT(bad, damaged);
  Result check = admin({"check"});
  EXPECT_EQ(check.rc, 1) << check.out << check.err;
  EXPECT_EQ(check.err, "");
  EXPECT_NE(lineWith(check.out, {"TRANSACT.DAT record " + std::to_string(damaged) + ": cannot be read: "}), "")
      << check.out;
  EXPECT_NE(lineWith(check.out, {"TRANSACT.DAT record " + std::to_string(bad) + " (", "TRA:STATUS is \"x\""}), "")
      << check.out;
  EXPECT_NE(lineWith(check.out, {"check: 2 problems in ", std::to_string(transactions) + " transactions"}), "")
      << check.out;
}

}  // namespace
}  // namespace kvt::admin
