// Opening balances on real files: accounts imported with totals keep them in
// OPENING.DAT, so that the books check before and after billing; a wrong total is
// still found, with the opening balance named; an account added the way the
// programs add one has none, even under the number of a deleted account that had
// one; a failed import keeps none; and OPENING.DAT is kvt-admin's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/store/store.h"
#include "shared/posting.h"
#include "shared/records/account.h"
#include "shared/records/expense.h"
#include "shared/records/patient.h"
#include "shared/records/transact.h"
#include "testing/export.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "tools/backup_harness.h"

namespace kvt::admin {
namespace {

class OpeningTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(admin({"init"}).rc, 0); }

  // A patient for the account and pending transactions: a charge of 25.99, a
  // payment of 10.00 and an adjustment of 2.50.
  void pendingFor(std::int64_t acct) {
    Patient PAT;
    Transact TRA;
    RecordFile PATIENT(PAT), TRANSACT(TRA);
    ASSERT_TRUE(PATIENT.open());
    ASSERT_TRUE(TRANSACT.open());
    PATIENT.clear();
    PAT.ACCT_ID = Decimal<11, 0>::fromRaw(acct);
    PAT.PAT_ID = Decimal<13, 0>::fromRaw(acct * 10);
    ASSERT_TRUE(PATIENT.add());
    int day = 0;
    for (auto [type, cents] : {std::pair{"C", 2599}, {"P", 1000}, {"A", 250}}) {
      TRANSACT.clear();
      TRA.ACCT_ID = Decimal<11, 0>::fromRaw(acct);
      TRA.PAT_ID = Decimal<13, 0>::fromRaw(acct * 10);
      TRA.DATE = 70000 + day++;
      TRA.TYPE = type;
      TRA.TRAN = 1;
      TRA.DOC_ID = 1;
      TRA.AMOUNT = Decimal<9, 2>::fromRaw(cents);
      ASSERT_TRUE(TRANSACT.add());
    }
  }

  // Bills every pending transaction, as BILL_ALL does.
  static void billEverything() {
    Account ACC;
    Patient PAT;
    Transact TRA;
    Expense EXP;
    RecordFile ACCOUNT(ACC), PATIENT(PAT), TRANSACT(TRA), EXPENSE(EXP);
    for (RecordFile* f : {&ACCOUNT, &PATIENT, &TRANSACT, &EXPENSE}) ASSERT_TRUE(f->open());
    std::vector<RecPtr> pending;
    TRANSACT.setPhysical();
    while (TRANSACT.next())
      if (TRA.STATUS.blank()) pending.push_back(TRANSACT.pointer());
    Posting posting({ACCOUNT, &PATIENT, TRANSACT, EXPENSE});
    for (RecPtr p : pending) ASSERT_EQ(posting.billOne(p).kind, BillResult::Billed);
  }

  // The account of a number, read as the programs read it; its pointer in *ptr.
  static Account stored(std::int64_t acct, RecPtr* ptr = nullptr) {
    Account ACC;
    RecordFile ACCOUNT(ACC);
    EXPECT_TRUE(ACCOUNT.open());
    ACC.ACCT_ID = Decimal<11, 0>::fromRaw(acct);
    EXPECT_TRUE(ACCOUNT.get(ACC_ACCT_KEY)) << acct;
    if (ptr) *ptr = ACCOUNT.pointer();
    return ACC;
  }

  testing::TempDir dir;
};

TEST_F(OpeningTest, AnImportWithTotalsPassesTheCheckAndBillingAfterwardsStillDoes) {
  Result imported = importAccounts({account(111223333, "Brought", 1250, 40075), account(222334444, "Fresh", 0, 0),
                                    account(333445555, "Credit", 0, -2500)});
  ASSERT_EQ(imported.rc, 0) << imported.err;
  EXPECT_NE(imported.err.find("OPENING.DAT: the totals of 2 accounts kept as opening balances"), std::string::npos)
      << imported.err;
  for (std::int64_t a : {111223333, 222334444, 333445555}) pendingFor(a);

  Result check = admin({"check"});
  EXPECT_EQ(check.rc, 0) << check.out;
  EXPECT_NE(check.out.find("3 accounts, 2 of them with opening balances"), std::string::npos) << check.out;

  billEverything();
  if (HasFatalFailure()) return;
  // 1250 + 25 (the charge's whole dollars), 400.75 + 10.00 - 2.50.
  EXPECT_EQ(stored(111223333).CHARGES, (Decimal<11, 0>(1275)));
  EXPECT_EQ(stored(111223333).PAYMENTS, (Decimal<9, 2>::fromRaw(40825)));
  check = admin({"check"});
  EXPECT_EQ(check.rc, 0) << check.out;

  // The export shows the opening balances as they were imported.
  RecPtr brought = 0, credit = 0;
  stored(111223333, &brought);
  stored(333445555, &credit);
  testing::Export e = testing::exportFile("OPENING.DAT");
  EXPECT_EQ(e.header, (std::vector<std::string>{"ACC_PTR", "ACCT_ID", "CHARGES", "PAYMENTS", "IMPORTED"}));
  ASSERT_EQ(e.rows.size(), 2u);
  EXPECT_EQ(e.rows[0].at("ACC_PTR"), std::to_string(brought));
  EXPECT_EQ(e.rows[0].at("ACCT_ID"), "111223333");
  EXPECT_EQ(e.rows[0].at("CHARGES"), "1250");
  EXPECT_EQ(e.rows[0].at("PAYMENTS"), "400.75");
  EXPECT_EQ(e.rows[1].at("ACC_PTR"), std::to_string(credit));
  EXPECT_EQ(e.rows[1].at("PAYMENTS"), "-25.00");
}

TEST_F(OpeningTest, AWrongTotalIsStillFoundWithTheOpeningBalanceNamed) {
  ASSERT_EQ(importAccounts({account(111223333, "Brought", 1250, 40075)}).rc, 0);
  pendingFor(111223333);
  billEverything();
  if (HasFatalFailure()) return;
  {
    Account ACC;
    RecordFile ACCOUNT(ACC);
    ASSERT_TRUE(ACCOUNT.open());
    ACC.ACCT_ID = Decimal<11, 0>::fromRaw(111223333);
    ASSERT_TRUE(ACCOUNT.get(ACC_ACCT_KEY));
    ACC.CHARGES = Decimal<11, 0>(1276);
    ACC.PAYMENTS = Decimal<9, 2>::fromRaw(40075);
    ASSERT_TRUE(ACCOUNT.put());
  }
  Result check = admin({"check"});
  EXPECT_EQ(check.rc, 1);
  EXPECT_NE(check.out.find("ACC:CHARGES is 1276, expected 1275 (the opening balance 1250 plus the billed charges"),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("ACC:PAYMENTS is 400.75, expected 408.25 (the opening balance 400.75 plus the billed"),
            std::string::npos)
      << check.out;
}

// Opening balances belong to the account's record, never to its number.
TEST_F(OpeningTest, AnAccountAddedAsTheProgramsDoHasNoneEvenUnderANumberThatHadOne) {
  ASSERT_EQ(importAccounts({account(111223333, "Brought", 1250, 40075)}).rc, 0);
  Account ACC;
  RecordFile ACCOUNT(ACC);
  ASSERT_TRUE(ACCOUNT.open());
  ACC.ACCT_ID = Decimal<11, 0>::fromRaw(111223333);
  ASSERT_TRUE(ACCOUNT.get(ACC_ACCT_KEY));
  ASSERT_TRUE(ACCOUNT.del());
  // The same number again, with the same totals, as a station adds it.
  ACC = account(111223333, "Again", 1250, 40075);
  ASSERT_TRUE(ACCOUNT.add());
  ACC = account(444556666, "Typed", 30, 0);
  ASSERT_TRUE(ACCOUNT.add());
  ACCOUNT.close();

  Result check = admin({"check"});
  EXPECT_EQ(check.rc, 1);
  EXPECT_NE(check.out.find("(account 111-22-3333 Again, Ann): ACC:CHARGES is 1250, expected 0 (the billed"),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("(account 444-55-6666 Typed, Ann): ACC:CHARGES is 30, expected 0"), std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("check: 3 problems in 2 accounts, 0 patients"), std::string::npos) << check.out;
}

TEST_F(OpeningTest, AFailedImportKeepsNoOpeningBalance) {
  std::string csv = accountsCsv({account(111223333, "Brought", 1250, 0), account(222334444, "Bad", 5, 0)});
  csv.replace(csv.find("Bad"), 3, std::string(20, 'X'));  // longer than ACC:LAST
  testing::writeFile("accounts.csv", csv);
  Result r = admin({"import", "ACCOUNT.DAT", "accounts.csv"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_FALSE(fs::exists("OPENING.DAT")) << r.err;

  // With OPENING.DAT already there: a duplicate account refuses the whole import.
  ASSERT_EQ(importAccounts({account(111223333, "Brought", 1250, 0)}).rc, 0);
  const std::string before = testing::readFile("OPENING.DAT");
  r = importAccounts({account(555667777, "New", 7, 0), account(111223333, "Twice", 9, 0)}, "twice.csv");
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("duplicate"), std::string::npos) << r.err;
  EXPECT_EQ(testing::readFile("OPENING.DAT"), before);
  EXPECT_EQ(admin({"check"}).rc, 0);
}

TEST_F(OpeningTest, OpeningDatIsWrittenByKvtAdminAlone) {
  EXPECT_FALSE(fs::exists("OPENING.DAT")) << "init makes only the suite's files";
  testing::writeFile("opening.csv", "ACC_PTR,ACCT_ID,CHARGES,PAYMENTS,IMPORTED\r\n1,111223333,5,0,\r\n");
  Result r = admin({"import", "OPENING.DAT", "opening.csv"});
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.err.find("OPENING.DAT is written by kvt-admin itself"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists("OPENING.DAT"));
  r = admin({"export", "OPENING.DAT"});
  EXPECT_EQ(r.rc, 1) << "there is none yet";
}

}  // namespace
}  // namespace kvt::admin
