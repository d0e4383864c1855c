// Posting one transaction: the money rules on the account, the visit on the
// patient, the status and the journal entry, committed together; refusals and
// another station's posting leave everything as it was.
#include <memory>
#include <vector>

#include "billing_fixture.h"
#include "runtime/base/date.h"
#include "shared/books.h"

namespace kvt::bil {
namespace {

Date day(int y, int m, int d) { return *dayNumber(y, m, d); }

using PostingTest = BillingTest;

BillResult::Kind billAt(RecPtr p) {
  Posting posting(billingFiles());
  return posting.billOne(p).kind;
}

std::int64_t journalEntries() { return EXPENSE_DAT.records(); }

TEST_F(PostingTest, EachTypeChangesItsTotalAndOnlyPaymentsAndAdjustmentsAreJournalled) {
  struct Case {
    const char* type;
    std::int64_t cents;
    std::int64_t charges, paymentCents;  // the account's totals afterwards
    const char* expense;                 // the journal's category word; empty: no entry
  };
  const Case cases[] = {
      {"C", 2500, 125, 5000, ""},
      {"C", 2599, 125, 5000, ""},  // a charge's cents are cut from the whole-dollar total
      {"P", 1000, 100, 6000, "PAYMENT "},
      {"A", 1000, 100, 4000, "ADJUST. "},
      {"A", 6000, 100, -1000, "ADJUST. "},  // more than paid: the payments total goes below zero
  };
  std::int64_t id = 100000001;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.cents));
    const RecPtr acc = addAccount(id, "Quinn", "Mary", 100, 5000);
    openingTotals(id, 100, 5000);
    const RecPtr tra = addTransaction({id, 0, day(2026, 3, 4), c.type, c.cents, " ", 7, 2});
    const std::int64_t before = journalEntries();
    ASSERT_EQ(billAt(tra), BillResult::Billed);
    EXPECT_EQ(account(acc).CHARGES.raw(), c.charges);
    EXPECT_EQ(account(acc).PAYMENTS.raw(), c.paymentCents);
    EXPECT_EQ(transaction(tra).STATUS.view(), "*");
    if (*c.expense == 0) {
      EXPECT_EQ(journalEntries(), before);
    } else {
      ASSERT_EQ(journalEntries(), before + 1);
      EXPENSE_DAT.setPhysical();
      ASSERT_TRUE(EXPENSE_DAT.skip(int(before)));
      ASSERT_TRUE(EXPENSE_DAT.next());
      EXPECT_EQ(EXP.DOC_ID, 7);
      EXPECT_EQ(EXP.DATE, day(2026, 3, 4));
      EXPECT_EQ(EXP.TYPE.view(), std::string(1, c.type[0]));
      EXPECT_EQ(EXP.EXPENSE.view(), c.expense);
      EXPECT_EQ(EXP.AMOUNT.raw(), c.cents);
      EXPECT_EQ(EXP.DESCR.trimmed(), accountNumberText(Decimal<11, 0>::fromRaw(id)) + " Quinn, Mary");
    }
    ++id;
  }
  EXPECT_BOOKS_AGREE();
}

TEST_F(PostingTest, ABilledChargeRecordsTheVisitAndClearsAnAppointmentNotLaterThanIt) {
  const Date charge = day(2026, 5, 10);
  struct Case {
    Date appointment, kept;
  } const cases[] = {
      {day(2026, 5, 9), 0},                  // before the visit
      {charge, 0},                           // on the day of the visit
      {day(2026, 5, 11), day(2026, 5, 11)},  // still to come
      {0, 0},                                // none
  };
  int member = 0;
  addAccount(200000002, "Ross", "Al");
  for (const Case& c : cases) {
    SCOPED_TRACE(member);
    const RecPtr pat = addPatient(200000002, member, c.appointment, day(2025, 1, 1));
    const RecPtr tra = addTransaction({200000002, member, charge, "C", 4000});
    ASSERT_EQ(billAt(tra), BillResult::Billed);
    EXPECT_EQ(patient(pat).LAST_APPT, charge);
    EXPECT_EQ(patient(pat).APPT_DATE, c.kept);
    ++member;
  }
  // A payment records no visit.
  const RecPtr pat = addPatient(200000002, 8, day(2026, 1, 1), day(2025, 1, 1));
  ASSERT_EQ(billAt(addTransaction({200000002, 8, charge, "P", 4000})), BillResult::Billed);
  EXPECT_EQ(patient(pat).LAST_APPT, day(2025, 1, 1));
  EXPECT_EQ(patient(pat).APPT_DATE, day(2026, 1, 1));
  EXPECT_EQ(account(1).CHARGES.raw(), 160);
}

TEST_F(PostingTest, AMissingPatientStillBillsButAMissingAccountLeavesItPending) {
  // No patient: the charge still counts on the account.
  const RecPtr acc = addAccount(300000003, "Vance", "Lu");
  const RecPtr charge = addTransaction({300000003, 4, day(2026, 2, 2), "C", 1999});
  ASSERT_EQ(billAt(charge), BillResult::Billed);
  EXPECT_EQ(account(acc).CHARGES.raw(), 19);
  EXPECT_EQ(transaction(charge).STATUS.view(), "*");

  // No account, whatever its type: nothing is posted or journalled, and the
  // reason names the number.
  const RecPtr payment = addTransaction({300000003, 0, day(2026, 2, 3), "P", 500});
  ASSERT_EQ(billAt(payment), BillResult::Billed);
  const std::int64_t entries = journalEntries();
  for (const char* type : {"P", "A", "C"}) {
    SCOPED_TRACE(type);
    const RecPtr orphan = addTransaction({399999999, 0, day(2026, 2, 3), type, 700});
    Posting posting(billingFiles());
    const BillResult r = posting.billOne(orphan);
    EXPECT_EQ(r.kind, BillResult::Refused);
    EXPECT_EQ(r.why, "no account 399-99-9999");
    EXPECT_TRUE(transaction(orphan).STATUS.blank());
  }
  EXPECT_EQ(journalEntries(), entries);
  EXPECT_EQ(account(acc).PAYMENTS.raw(), 500);
  EXPECT_EQ(ACCOUNT_DAT.records(), 1);
}

TEST_F(PostingTest, TheLastVisitIsTheLatestChargeWhateverOrderTheyAreBilledIn) {
  struct Case {
    Date recorded;           // PAT:LAST_APPT before
    std::vector<Date> bill;  // charge dates, in billing order
    Date last;
  } const cases[] = {
      {0, {day(2026, 4, 20), day(2026, 4, 2)}, day(2026, 4, 20)},  // newest first
      {0, {day(2026, 4, 2), day(2026, 4, 20)}, day(2026, 4, 20)},  // oldest first
      {day(2026, 6, 1), {day(2026, 4, 2)}, day(2026, 6, 1)},       // already later
      {day(2026, 4, 2), {day(2026, 4, 2)}, day(2026, 4, 2)},       // the same day
  };
  addAccount(500000005, "Cole", "Ann");
  int member = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(member);
    const RecPtr pat = addPatient(500000005, member, 0, c.recorded);
    for (Date d : c.bill) ASSERT_EQ(billAt(addTransaction({500000005, member, d, "C", 1000})), BillResult::Billed);
    EXPECT_EQ(patient(pat).LAST_APPT, c.last);
    ++member;
  }
  EXPECT_BOOKS_AGREE();
}

TEST_F(PostingTest, WhatCannotBePostedIsRefusedWholeAndStaysPending) {
  const RecPtr acc = addAccount(400000004, "Webb", "Jo");
  addPatient(400000004, 0, day(2026, 9, 9));
  int tran = 1;
  for (const char* type : {"P", "A"}) {
    SCOPED_TRACE(type);
    const RecPtr tra = addTransaction({400000004, 0, day(2026, 9, 9), type, 10000000, " ", 1, tran++});
    Posting posting(billingFiles());
    BillResult r = posting.billOne(tra);
    EXPECT_EQ(r.kind, BillResult::Refused);
    EXPECT_EQ(r.why, "amount above 99,999.99 (journal limit)");
    EXPECT_TRUE(transaction(tra).STATUS.blank());
  }
  EXPECT_TRUE(account(acc).PAYMENTS.isZero());
  EXPECT_EQ(journalEntries(), 0);
  EXPECT_EQ(patient(1).APPT_DATE, day(2026, 9, 9));
  EXPECT_BOOKS_AGREE();
  // 99,999.99 itself fits the journal.
  EXPECT_EQ(billAt(addTransaction({400000004, 0, day(2026, 9, 9), "A", 9999999, " ", 1, 9})), BillResult::Billed);
  EXPECT_BOOKS_AGREE();

  // A total that would pass its last digit: nothing of the posting is written.
  const RecPtr full = addAccount(400000005, "Webb", "Al", 0, Decimal<9, 2>::kMaxRaw - 100);
  const RecPtr tra = addTransaction({400000005, 0, day(2026, 9, 9), "P", 200});
  Posting posting(billingFiles());
  BillResult r = posting.billOne(tra);
  EXPECT_EQ(r.kind, BillResult::Refused);
  EXPECT_EQ(r.why, "account total out of range");
  EXPECT_TRUE(transaction(tra).STATUS.blank());
  EXPECT_EQ(account(full).PAYMENTS.raw(), (Decimal<9, 2>::kMaxRaw - 100));
  EXPECT_EQ(journalEntries(), 1);
}

TEST_F(PostingTest, ATransactionBilledByAnotherStationIsNotPostedAgain) {
  const RecPtr acc = addAccount(500000005, "Xu", "Li", 0, 0);
  const RecPtr tra = addTransaction({500000005, 0, day(2026, 4, 1), "P", 2500});
  // The other station: its own files and buffers on the same directory.
  Account acc2;
  Patient pat2;
  Transact tra2;
  Expense exp2;
  RecordFile a2{acc2}, p2{pat2}, t2{tra2}, e2{exp2};
  for (RecordFile* f : {&a2, &p2, &t2, &e2}) ASSERT_TRUE(f->open());
  Posting other({a2, &p2, t2, e2});
  ASSERT_EQ(other.billOne(tra).kind, BillResult::Billed);

  // This station still has the transaction as pending in its buffer.
  EXPECT_EQ(billAt(tra), BillResult::NotPending);
  EXPECT_EQ(account(acc).PAYMENTS.raw(), 2500);
  EXPECT_EQ(journalEntries(), 1);
  // A transaction deleted meanwhile is not posted either.
  const RecPtr gone = addTransaction({500000005, 0, day(2026, 4, 2), "P", 100});
  ASSERT_TRUE(t2.getByPointer(gone));
  ASSERT_TRUE(t2.del());
  EXPECT_EQ(billAt(gone), BillResult::NotPending);
  EXPECT_BOOKS_AGREE();
}

TEST_F(PostingTest, AStationKeptWaitingPastTheTimeoutWritesNothing) {
  const RecPtr acc = addAccount(600000006, "Yates", "Bo");
  const RecPtr tra = addTransaction({600000006, 0, day(2026, 4, 1), "P", 2500});
  Expense exp2;
  RecordFile e2{exp2};
  ASSERT_TRUE(e2.open());
  ASSERT_TRUE(e2.hold());  // another station holds the journal
  const int timeout = store::busyTimeoutMs();
  store::setBusyTimeoutMs(100);
  Posting posting(billingFiles());
  BillResult r = posting.billOne(tra);
  store::setBusyTimeoutMs(timeout);
  e2.release();
  EXPECT_EQ(r.kind, BillResult::Failed);
  EXPECT_TRUE(r.status.isBusy()) << r.status.text();
  EXPECT_TRUE(transaction(tra).STATUS.blank());
  EXPECT_EQ(account(acc).PAYMENTS.raw(), 0);
  // Once the other station is done, the same transaction bills.
  EXPECT_EQ(billAt(tra), BillResult::Billed);
  EXPECT_BOOKS_AGREE();
}

TEST_F(PostingTest, ARunCommitsInBatchesAndARefusalInsideOneKeepsTheOthers) {
  addAccount(700000007, "Zane", "Ed");
  std::vector<RecPtr> ptrs;
  for (int i = 1; i <= 9; ++i)
    ptrs.push_back(addTransaction({700000007, 0, day(2026, 6, i), "P", i == 5 ? 10000000 : 100 * i}));
  Posting posting(billingFiles());
  {
    // A batch every posting or so, and one refusal among them.
    BillingRun run(posting, std::chrono::microseconds(0), std::chrono::microseconds(0));
    for (RecPtr p : ptrs) EXPECT_NE(run.bill(p).kind, BillResult::Failed);
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(run.billed(), 8);
    EXPECT_EQ(run.refused(), 1);
  }
  {
    BillingRun run(posting);  // one long batch, abandoned before finish: nothing of it stays
    addTransaction({700000007, 1, day(2026, 7, 1), "P", 100});
    EXPECT_EQ(run.bill(TRANSACT_DAT.pointer()).kind, BillResult::Billed);
  }
  EXPECT_TRUE(transaction(TRANSACT_DAT.pointer()).STATUS.blank());
  EXPECT_EQ(account(1).PAYMENTS.raw(), 100 * (45 - 5));
  EXPECT_BOOKS_AGREE();
}

}  // namespace
}  // namespace kvt::bil
