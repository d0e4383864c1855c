// kvt-admin check's report of a small office broken in every way that names a
// record by its fields: each line in full, in the order check gives them (the
// records' own rules as each file is read, then the totals, then the journal's
// leftovers), written by hand from the records below.
#include <gtest/gtest.h>

#include <string>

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

TEST(CheckLinesTest, EachProblemNamesItsRecordWithTheFieldsItHolds) {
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
    ACC.FIRST = "JANE";
    ACC.CHARGES = 7;  // the billed charge makes 5, the billed payment 20.00
    ASSERT_TRUE(ACCOUNT.add());
    PAT.ACCT_ID = 100000001;
    PAT.PAT_ID = Decimal<13, 0>::fromRaw(1000000012);
    PAT.LAST = "DOE";
    PAT.FIRST = "JOHN";
    ASSERT_TRUE(PATIENT.add());
    PAT.PAT_ID = Decimal<13, 0>::fromRaw(1000000021);  // of account 100-00-0002
    ASSERT_TRUE(PATIENT.add());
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
    transaction("C", 1, "*", 550);
    transaction("P", 1, "*", 2000);  // without its journal entry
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
    entry("A", "ADJUST. ", 300);  // of no billed adjustment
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

}  // namespace
}  // namespace kvt::admin
