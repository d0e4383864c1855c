// Billing an account from its payments table (F3): every pending transaction of
// the account is posted, payments and adjustments are journalled, visits are
// not recorded, other accounts are left alone, and the books still agree.
#include <string>

#include "payments_fixture.h"
#include "testing/tmux.h"

namespace kvt::acc {
namespace {

using BillAccount = PaymentsTest;
// The tests put transactions into the file, open the account's payments with a first F3 and bill
// it with a second, then compare the screen with the files. A billed transaction gets "*" as its
// status and moves the account's totals; payments and adjustments also give a journal entry in
// EXPENSE_DAT. The script is played inside runTable, so the files are read only after it returns,
// and the admin check has the last word on whether they agree.
constexpr std::int64_t kAcct = 111223333, kOther = 222334444;

TEST_F(BillAccount, F3PostsEveryPendingTransactionOfTheAccountWithoutVisits) {
  addAccount({"Adams", "Al", kAcct});
  addAccount({"Brown", "Bo", kOther});
  addPatient(kAcct, 0, "Adams", "Al", "M", day(1970, 3, 4));
  addPatient(kOther, 0, "Brown", "Bo", "M", day(1971, 5, 6));
  // A patient number is the account number times ten plus the member: 111223333 and member 0 give
  // 1112233330.
  PAT.PAT_ID = Decimal<13, 0>::fromRaw(kAcct * 10);
  ASSERT_TRUE(PATIENT_DAT.get(PAT_PAT_KEY));
  // Known dates are stored so that any change billing made to the visits would show when the
  // patient is read again.
  PAT.LAST_APPT = day(2026, 1, 5);
  PAT.APPT_DATE = day(2026, 11, 1);
  ASSERT_TRUE(PATIENT_DAT.put());
  addTransaction({kAcct, 0, day(2026, 12, 1), "C", 1, 4599, "", "Office visit", 2});
  addTransaction({kAcct, 0, day(2026, 12, 2), "P", 1, 3000, "", "Copay", 2});
  addTransaction({kAcct, 0, day(2026, 12, 3), "A", 1, 500, "", "Courtesy", 3});
  addTransaction({kOther, 0, day(2026, 12, 2), "P", 1, 1000, "", "Other account"});
  // Pending transactions do not count in the balance, so it is still zero before the second F3.
  io->key(Key::F3).then([&] { EXPECT_EQ(at(5, 66, 13), "     $0.00   "); });
  io->key(Key::F3).then([&] {
    // Charges are whole dollars: 45 - (30.00 - 5.00).
    EXPECT_EQ(at(5, 66, 13), "    $20.00   ");
    EXPECT_EQ(at(11, 4, 2), "*1");
    EXPECT_EQ(at(12, 4, 2), "*1");
  });
  io->key(Key::F10).key(Key::F10);
  const int beeps = io->beeps();
  runTable();
  EXPECT_GT(io->beeps(), beeps);

  ACC.ACCT_ID = Decimal<11, 0>::fromRaw(kAcct);
  ASSERT_TRUE(ACCOUNT_DAT.get(ACC_ACCT_KEY));
  // CHARGES is kept in whole dollars and PAYMENTS in cents: 4599 cents are charged as 45, and 3000
  // less the adjustment of 500 leaves 2500.
  EXPECT_EQ(ACC.CHARGES.raw(), 45);
  EXPECT_EQ(ACC.PAYMENTS.raw(), 2500);
  ACC.ACCT_ID = Decimal<11, 0>::fromRaw(kOther);
  ASSERT_TRUE(ACCOUNT_DAT.get(ACC_ACCT_KEY));
  EXPECT_EQ(ACC.PAYMENTS.raw(), 0);

  PAT.PAT_ID = Decimal<13, 0>::fromRaw(kAcct * 10);
  ASSERT_TRUE(PATIENT_DAT.get(PAT_PAT_KEY));
  EXPECT_EQ(PAT.LAST_APPT, day(2026, 1, 5));
  EXPECT_EQ(PAT.APPT_DATE, day(2026, 11, 1));

  int pending = 0;
  // The whole file is read in physical order, so a transaction left pending under either account
  // is counted.
  TRANSACT_DAT.setPhysical();
  while (TRANSACT_DAT.next()) {
    if (TRA.STATUS.blank()) {
      ++pending;
      EXPECT_EQ(TRA.ACCT_ID.raw(), kOther);
    }
  }
  EXPECT_EQ(pending, 1);

  ASSERT_EQ(EXPENSE_DAT.records(), 2);
  struct Entry {
    int doc;
    Date date;
    const char* type;
    const char* word;
    std::int64_t cents;
  };
  // The charge makes no entry, so two are expected. Each takes doctor, date and type from its
  // transaction, and the adjustment's amount stays positive although it lowers the payments.
  const Entry want[] = {{2, day(2026, 12, 2), "P", "PAYMENT ", 3000}, {3, day(2026, 12, 3), "A", "ADJUST. ", 500}};
  EXPENSE_DAT.setPhysical();
  for (const Entry& w : want) {
    ASSERT_TRUE(EXPENSE_DAT.next());
    EXPECT_EQ(EXP.DOC_ID, w.doc);
    EXPECT_EQ(EXP.DATE, w.date);
    EXPECT_EQ(EXP.TYPE.str(), w.type);
    EXPECT_EQ(EXP.EXPENSE.str(), w.word);
    EXPECT_EQ(EXP.AMOUNT.raw(), w.cents);
    EXPECT_EQ(EXP.DESCR.trimmed(), "111-22-3333 Adams, Al");
  }

  std::string out;
  EXPECT_EQ(testing::runAdmin("check", &out), 0) << out;
}

TEST_F(BillAccount, AnAmountAboveTheJournalLimitIsNotBilledAndTheUserIsTold) {
  addAccount({"Adams", "Al", kAcct});
  addTransaction({kAcct, 0, day(2026, 12, 2), "P", 1, 3000, "", "Copay"});
  // 10,000,000 cents are 100,000.00, just over the limit of 99,999.99.
  addTransaction({kAcct, 0, day(2026, 12, 3), "A", 1, 10000000, "", "Too much"});
  io->key(Key::F3).key(Key::F3).then([&] {
    EXPECT_NE(at(24, 1, 80).find("1 not billed: amount above 99,999.99"), std::string::npos) << at(24, 1, 80);
  });
  io->key(Key::Enter).then([&] {
    // Only the payment has been posted, so the account is 30.00 in credit.
    EXPECT_EQ(at(5, 66, 13), "    $30.00-CR");
    EXPECT_EQ(at(11, 4, 2), " 1");  // the adjustment stays pending
    EXPECT_EQ(at(12, 4, 2), "*1");
  });
  io->key(Key::F10).key(Key::F10);
  runTable();
  std::string out;
  EXPECT_EQ(testing::runAdmin("check", &out), 0) << out;
}

}  // namespace
}  // namespace kvt::acc
