// kvt-admin check's report of small offices, each line in full, in the order
// check gives them (the records' own rules as each file is read, then the totals,
// then the journal's leftovers), written by hand from the records below: an office
// broken in every way that names a record by its fields, and a journal whose
// entries of one day add up to that day's billed payments without pairing with
// any of them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sstream>
#include <string>
#include <vector>

#include "runtime/base/date.h"
#include "runtime/store/store.h"
#include "shared/records/account.h"
#include "shared/records/expense.h"
#include "shared/records/patient.h"
#include "shared/records/transact.h"
#include "testing/temp_dir.h"
#include "tools/admin_harness.h"

namespace kvt::admin {
namespace {

// The expected text has one line for each planted fault plus the closing count, so a fault
// reported twice or under a second heading fails the test as surely as one missed.
TEST(CheckLinesTest, EachProblemNamesItsRecordWithTheFieldsItHolds) {
  testing::TempDir dir;
  const Date day = *dayNumber(2026, 3, 2);
  {
    // The four record files live only in this block, so they are gone before check opens the
    // office for itself.
    Account ACC;
    Patient PAT;
    Transact TRA;
    Expense EXP;
    RecordFile ACCOUNT(ACC), PATIENT(PAT), TRANSACT(TRA), EXPENSE(EXP);
    for (RecordFile* f : {&ACCOUNT, &PATIENT, &TRANSACT, &EXPENSE}) ASSERT_TRUE(f->create());
    ACC.ACCT_ID = 100000001;
    ACC.LAST = "DOE";
    ACC.FIRST = "JANE";
    // PAYMENTS stays unset, so the account gives two lines: charges 7 against 5, and payments 0.00
    // against 20.00.
    ACC.CHARGES = 7;  // the billed charge makes 5, the billed payment 20.00
    ASSERT_TRUE(ACCOUNT.add());
    PAT.ACCT_ID = 100000001;
    // A patient number is the account number times ten plus a last digit: 1000000012 div 10 is
    // 100000001, which agrees with ACCT_ID.
    PAT.PAT_ID = Decimal<13, 0>::fromRaw(1000000012);
    PAT.LAST = "DOE";
    PAT.FIRST = "JOHN";
    ASSERT_TRUE(PATIENT.add());
    // The buffer still holds the first patient's account and names, so only the number changes:
    // 1000000021 div 10 is 100000002, while ACCT_ID remains 100000001.
    PAT.PAT_ID = Decimal<13, 0>::fromRaw(1000000021);  // of account 100-00-0002
    ASSERT_TRUE(PATIENT.add());
    // The buffer is cleared first so that nothing carries over from the record before. A failed
    // ASSERT leaves only the lambda, not the test.
    auto transaction = [&](const char* type, int tran, const char* status, std::int64_t cents) {
      TRANSACT.clear();
      TRA.ACCT_ID = 100000001;
      TRA.PAT_ID = Decimal<13, 0>::fromRaw(1000000012);
      TRA.DOC_ID = 2;
      TRA.DATE = day;
      TRA.TYPE = type;
      TRA.TRAN = static_cast<Byte>(tran);
      TRA.STATUS = status;
      TRA.AMOUNT = Decimal<9, 2>::fromRaw(cents);
      ASSERT_TRUE(TRANSACT.add());
    };
    // Records are numbered in the order they are added, and the report names them by that number.
    // The 5.50 is cut to 5 whole dollars.
    transaction("C", 1, "*", 550);
    transaction("P", 1, "*", 2000);  // without its journal entry
    // With a status other than "*" this 1.00 is not billed: counted in, the charges would be 6.50
    // and the report would expect 6 instead of 5.
    transaction("C", 2, "x", 100);
    auto entry = [&](const char* type, const char* category, std::int64_t cents) {
      EXPENSE.clear();
      EXP.DOC_ID = 2;
      EXP.DATE = day;
      EXP.TYPE = type;
      EXP.EXPENSE = category;
      EXP.AMOUNT = Decimal<7, 2>::fromRaw(cents);
      ASSERT_TRUE(EXPENSE.add());
    };
    // Type and category agree here, so the entry passes the record's own rules and turns up only
    // as a leftover. It does not lower the expected payments, which come from the billed
    // transactions alone.
    entry("A", "ADJUST. ", 300);  // of no billed adjustment
    // Reported once, for its category; the expected text does not list it again among the
    // leftovers, which keeps the count at 7.
    entry("P", "ADJUST. ", 400);  // type and category disagree
  }
  Result r = admin({"check"});
  EXPECT_EQ(r.rc, 1) << r.err;
  EXPECT_EQ(r.out,
            "PATIENT.DAT record 2 (patient 100-00-0002-1 DOE, JOHN): PAT:PAT_ID div 10 is 100-00-0002, expected "
            "PAT:ACCT_ID 100-00-0001\n"
            "TRANSACT.DAT record 3 (patient 100-00-0001-2, 2026-03-02, type \"C\", no. 2): TRA:STATUS is \"x\", "
            "expected blank or \"*\"\n"
            "EXPENSE.DAT record 2 (doctor 2, 2026-03-02, \"P\", 4.00): EXP:EXPENSE \"ADJUST. \" with EXP:TYPE \"P\", "
            "expected \"A\"\n"
            "ACCOUNT.DAT record 1 (account 100-00-0001 DOE, JANE): ACC:CHARGES is 7, expected 5 (the billed charges "
            "in whole dollars, cents cut)\n"
            "ACCOUNT.DAT record 1 (account 100-00-0001 DOE, JANE): ACC:PAYMENTS is 0.00, expected 20.00 (the billed "
            "payments less the billed adjustments)\n"
            "TRANSACT.DAT record 2 (patient 100-00-0001-2, 2026-03-02, type \"P\", no. 1): billed payment 20.00 of "
            "doctor 2 has no journal entry in EXPENSE.DAT\n"
            "EXPENSE.DAT record 1 (doctor 2, 2026-03-02, \"A\", 3.00): journal entry of a adjustment 3.00 of doctor "
            "2 matches no billed transaction in TRANSACT.DAT\n"
            "check: 7 problems in 1 accounts, 2 patients, 3 transactions, 2 journal entries, 0 records of the "
            "definition files and the agenda\n");
}

// The newline that ends the text adds no empty last element, so the size is the number of report
// lines.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Comparing sums by day would pass 7.50 + 7.50 against 10.00 + 5.00; the lines expected here need
// each payment matched to an entry of its own amount.
TEST(CheckLinesTest, EntriesOfADayThatAddUpToItsBilledPaymentsButPairWithNoneAreReported) {
  testing::TempDir dir;
  const Date day = *dayNumber(2026, 3, 2);
  {
    Account ACC;
    Patient PAT;
    Transact TRA;
    Expense EXP;
    RecordFile ACCOUNT(ACC), PATIENT(PAT), TRANSACT(TRA), EXPENSE(EXP);
    for (RecordFile* f : {&ACCOUNT, &PATIENT, &TRANSACT, &EXPENSE}) ASSERT_TRUE(f->create());
    ACC.ACCT_ID = 100000001;
    ACC.LAST = "DOE";
    // With the account's total right, no ACCOUNT.DAT line is expected and the journal's faults
    // stand alone.
    ACC.PAYMENTS = Decimal<9, 2>::fromRaw(1600);  // as billed: 10.00 + 5.00 + 1.00
    ASSERT_TRUE(ACCOUNT.add());
    auto payment = [&](Date date, int tran, std::int64_t cents) {
      TRANSACT.clear();
      TRA.ACCT_ID = 100000001;
      TRA.PAT_ID = Decimal<13, 0>::fromRaw(1000000012);
      TRA.DOC_ID = 2;
      TRA.DATE = date;
      TRA.TYPE = "P";
      TRA.TRAN = static_cast<Byte>(tran);
      TRA.STATUS = "*";
      TRA.AMOUNT = Decimal<9, 2>::fromRaw(cents);
      ASSERT_TRUE(TRANSACT.add());
    };
    payment(day, 1, 1000);
    payment(day, 2, 500);
    // The next day's payment has an equal entry below, and neither appears in the report: a pair
    // that matches beside those that do not.
    payment(day + 1, 1, 100);
    auto entry = [&](Date date, std::int64_t cents) {
      EXPENSE.clear();
      EXP.DOC_ID = 2;
      EXP.DATE = date;
      EXP.TYPE = "P";
      EXP.EXPENSE = "PAYMENT ";
      EXP.AMOUNT = Decimal<7, 2>::fromRaw(cents);
      ASSERT_TRUE(EXPENSE.add());
    };
    entry(day, 750);  // 7.50 + 7.50: the day's 15.00, in other amounts
    entry(day, 750);
    // Could it be read, this entry would pair with payment 1. Damaged, it leaves that payment
    // without an entry, so one bad record accounts for two of the five problems.
    entry(day, 1000);  // the 10.00, in a record the store cannot read (below)
    entry(day + 1, 100);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open("EXPENSE.DAT", &db), SQLITE_OK);
  // The text grows one character past what the store wrote, which the store then refuses to read.
  // An UPDATE that matches no row also returns SQLITE_OK, so it is the first report line that
  // proves record 3 was hit.
  EXPECT_EQ(sqlite3_exec(db, "UPDATE rec SET DESCR = DESCR || 'x' WHERE ptr = 3", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  Result r = admin({"check"});
  EXPECT_EQ(r.rc, 1) << r.err;
  const std::vector<std::string> lines = linesOf(r.out);
  // Stops the test here on a wrong count, since the lines are indexed below.
  ASSERT_EQ(lines.size(), 6u) << r.out;
  // Only the start is compared, leaving the store's own wording of the reason open. The line comes
  // first because records are judged while the files are read, before any matching.
  EXPECT_EQ(lines[0].rfind("EXPENSE.DAT record 3: cannot be read: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1],
            "TRANSACT.DAT record 1 (patient 100-00-0001-2, 2026-03-02, type \"P\", no. 1): billed payment 10.00 of "
            "doctor 2 has no journal entry in EXPENSE.DAT");
  EXPECT_EQ(lines[2],
            "TRANSACT.DAT record 2 (patient 100-00-0001-2, 2026-03-02, type \"P\", no. 2): billed payment 5.00 of "
            "doctor 2 has no journal entry in EXPENSE.DAT");
  EXPECT_EQ(lines[3],
            "EXPENSE.DAT record 1 (doctor 2, 2026-03-02, \"P\", 7.50): journal entry of a payment 7.50 of doctor 2 "
            "matches no billed transaction in TRANSACT.DAT");
  EXPECT_EQ(lines[4],
            "EXPENSE.DAT record 2 (doctor 2, 2026-03-02, \"P\", 7.50): journal entry of a payment 7.50 of doctor 2 "
            "matches no billed transaction in TRANSACT.DAT");
  // The unreadable record still counts among the 4 journal entries. PATIENT.DAT is empty, yet no
  // line is expected for the transactions' patient.
  EXPECT_EQ(lines[5],
            "check: 5 problems in 1 accounts, 0 patients, 3 transactions, 4 journal entries, 0 records of the "
            "definition files and the agenda");
}

}  // namespace
}  // namespace kvt::admin
