// BILL_ALL over an office with billed history: it bills the pending transactions
// only, in record order, without reading the billed ones; its "Now Billing" line
// shows the count billed of the count pending. The walk of the pending ones
// (PendingWalk) gives each once, page by page, beside another station that adds,
// bills and deletes transactions between the postings.
#include <string>
#include <vector>

#include "billing_fixture.h"
#include "runtime/base/date.h"
#include "shared/now_billing.h"
#include "testing/temp_dir.h"

namespace kvt::bil {
namespace {

Date day(int y, int m, int d) { return *dayNumber(y, m, d); }

using BillAll = BillingTest;

constexpr std::int64_t kBaker = 111223333, kQuinn = 222334444;

// The headless console that also keeps row 24 of every screen it was shown.
class Watching : public Headless {
 public:
  void present(const Screen& s) override {
    Headless::present(s);
    row24.push_back(s.glyphsAt(24));
  }
  std::vector<std::string> row24;
};

Watching& useWatching() {
  useHeadless();  // the fixed clock, a clear screen
  auto b = std::make_unique<Watching>();
  Watching& ref = *b;
  console::install(std::move(b));
  return ref;
}

// The amounts of the journal's entries in record order: the order they were posted in.
std::vector<std::int64_t> journalAmounts() {
  std::vector<std::int64_t> v;
  EXPENSE_DAT.setPhysical();
  while (EXPENSE_DAT.next()) v.push_back(EXP.AMOUNT.raw());
  return v;
}

// Makes the transaction's date one no record field can hold: the store cannot
// read that record any more.
void damageTransaction(RecPtr p) {
  const std::string cmd =
      "sqlite3 TRANSACT.DAT \"UPDATE rec SET DATE=99999999999 WHERE rowid=" + std::to_string(p) + "\"";
  ASSERT_EQ(testing::runCommand(cmd), 0);
}

// Pending payments between billed history, in an order that is neither the
// accounts' nor the dates': the journal takes them in record order.
TEST_F(BillAll, BillsExactlyThePendingOnesAmongBilledHistoryInRecordOrder) {
  const RecPtr baker = addAccount(kBaker, "Baker", "Ann", 100, 5000);
  const RecPtr quinn = addAccount(kQuinn, "Quinn", "Mary", 200, 0);
  const RecPtr first = addTransaction({kQuinn, 0, day(2026, 5, 9), "P", 300});
  openingTotals(kBaker, 100, 5000);  // a billed charge and a billed payment
  const RecPtr second = addTransaction({kBaker, 0, day(2026, 5, 5), "P", 100});
  openingTotals(kQuinn, 200, 0);
  const RecPtr third = addTransaction({kBaker, 1, day(2026, 5, 1), "A", 200});
  const std::int64_t historyEntries = EXPENSE_DAT.records();
  io->then([&] { EXPECT_EQ(at(24, 10, 32), "All PENDING ACCOUNTS were billed"); }).key(Key::Enter);
  BILL_ALL();

  const std::vector<std::int64_t> journal = journalAmounts();
  ASSERT_EQ(journal.size(), historyEntries + 3);
  EXPECT_EQ(std::vector<std::int64_t>(journal.end() - 3, journal.end()), (std::vector<std::int64_t>{300, 100, 200}));
  for (RecPtr p : {first, second, third}) EXPECT_EQ(transaction(p).STATUS.view(), "*") << p;
  EXPECT_EQ(account(baker).PAYMENTS.raw(), 5000 + 100 - 200);
  EXPECT_EQ(account(baker).CHARGES.raw(), 100);
  EXPECT_EQ(account(quinn).PAYMENTS.raw(), 300);
  EXPECT_EQ(account(quinn).CHARGES.raw(), 200);
  EXPECT_BOOKS_AGREE();
}

// The run reads no billed record: one it could not read does not stop it.
TEST_F(BillAll, ABilledRecordThatCannotBeReadDoesNotStopTheRun) {
  addAccount(kBaker, "Baker", "Ann");
  const RecPtr old = addTransaction({kBaker, 0, day(2025, 1, 2), "C", 0, "*"});
  const RecPtr pending = addTransaction({kBaker, 0, day(2026, 5, 5), "P", 100});
  damageTransaction(old);
  io->then([&] { EXPECT_EQ(at(24, 10, 32), "All PENDING ACCOUNTS were billed") << at(24, 1, 80); }).key(Key::Enter);
  BILL_ALL();
  EXPECT_EQ(transaction(pending).STATUS.view(), "*");
  EXPECT_EQ(account(1).PAYMENTS.raw(), 100);
  EXPECT_EQ(EXPENSE_DAT.records(), 1);
}

// A pending record that cannot be read is not billed, and the user is told; the
// others are.
TEST_F(BillAll, APendingRecordThatCannotBeReadIsToldAndTheOthersAreBilled) {
  addAccount(kBaker, "Baker", "Ann");
  const RecPtr bad = addTransaction({kBaker, 0, day(2026, 5, 4), "P", 700});
  const RecPtr good = addTransaction({kBaker, 0, day(2026, 5, 5), "P", 100});
  damageTransaction(bad);
  io->then([&] {
      EXPECT_NE(at(24, 1, 80).find("1 not billed: Invalid Data File: TRANSACT.DAT"), std::string::npos)
          << at(24, 1, 80);
    }).key(Key::Enter);
  BILL_ALL();
  EXPECT_EQ(transaction(good).STATUS.view(), "*");
  EXPECT_EQ(account(1).PAYMENTS.raw(), 100);
  EXPECT_EQ(EXPENSE_DAT.records(), 1);
}

TEST_F(BillAll, TheNowBillingLineShowsTheCountBilledOfTheCountPending) {
  Watching& watching = useWatching();
  addAccount(kBaker, "Baker", "Ann", 100, 0);
  openingTotals(kBaker, 100, 0);
  for (int d = 1; d <= 3; ++d) addTransaction({kBaker, 0, day(2026, 5, d), "P", 100 * d});
  watching.key(Key::Enter);
  BILL_ALL();
  ASSERT_GE(watching.row24.size(), 2u);
  // What the user saw before the first posting: the line and its counts.
  bool sawCounts = false;
  for (const std::string& row : watching.row24) {
    if (row.find("All PENDING") != std::string::npos) continue;
    EXPECT_EQ(row.substr(26, 11), "Now Billing") << row;
    EXPECT_EQ(row.substr(39, 11), "111-22-3333") << row;
    EXPECT_EQ(row.substr(51, 3), "...") << row;
    EXPECT_EQ(row.find('*'), std::string::npos) << row;
    if (row.substr(56, 18) == "      0 of       3") sawCounts = true;
  }
  EXPECT_TRUE(sawCounts) << "no screen showed the count before billing";
  EXPECT_EQ(EXPENSE_DAT.records(), 3);
}

TEST_F(BillAll, TheCountsOnTheLineAndThoseThatDoNotFit) {
  struct Case {
    std::int64_t n;
    const char* shown;
  } const cases[] = {
      {0, "      0"},       {7, "      7"},        {1234567, "1234567"},
      {9999999, "9999999"}, {10000000, "999999+"}, {2147483647, "999999+"},
  };
  for (const Case& c : cases) EXPECT_EQ(NowBilling::count(c.n), c.shown) << c.n;
  {
    NowBilling window;
    window.show(Decimal<11, 0>::fromRaw(kBaker));
    window.progress(12, 10000000);
    EXPECT_EQ(at(24, 27, 11), "Now Billing");
    EXPECT_EQ(at(24, 40, 11), "111-22-3333");
    EXPECT_EQ(at(24, 52, 3), "...");
    EXPECT_EQ(at(24, 57, 18), "     12 of 999999+");
    EXPECT_EQ(screen().at(24, 63).attr, (Attr{Color::White, Color::Black}));
    EXPECT_EQ(screen().at(24, 65).attr, attrs::Message);
    EXPECT_EQ(at(24, 75, 6), "      ");
  }
  EXPECT_EQ(at(24, 1, 80), std::string(80, ' ')) << "the line is removed with the window";
}

// The walk with pages of two, beside another station with its own files that
// adds, bills and deletes transactions between this station's postings (each
// committed on its own, as a run's batches are).
TEST_F(BillAll, TheWalkGivesEachPendingOnceInRecordOrderBesideAnotherStation) {
  addAccount(kBaker, "Baker", "Ann", 100, 0);
  openingTotals(kBaker, 100, 0);                                                        // 1: billed
  const RecPtr a = addTransaction({kBaker, 0, day(2026, 6, 1), "P", 100});              // 2
  const RecPtr orphan = addTransaction({999887777, 0, day(2026, 6, 1), "P", 900});      // 3: no account
  addTransaction({kBaker, 0, day(2026, 6, 2), "C", 0, "*", 1, 8});                      // 4: billed
  const RecPtr b = addTransaction({kBaker, 0, day(2026, 6, 3), "P", 200});              // 5
  const RecPtr billedByOther = addTransaction({kBaker, 0, day(2026, 6, 4), "P", 300});  // 6
  const RecPtr deleted = addTransaction({kBaker, 0, day(2026, 6, 5), "P", 400});        // 7
  const RecPtr c = addTransaction({kBaker, 0, day(2026, 6, 6), "P", 500});              // 8
  EXPECT_EQ(PendingWalk::pendingNow(TRANSACT_DAT), 6);

  Account acc2;
  Patient pat2;
  Transact tra2;
  Expense exp2;
  RecordFile a2{acc2}, p2{pat2}, t2{tra2}, e2{exp2};
  for (RecordFile* f : {&a2, &p2, &t2, &e2}) ASSERT_TRUE(f->open());
  Posting other({a2, &p2, t2, e2});
  auto otherAdds = [&](int dayOfJune, std::int64_t cents) {
    t2.clear();
    tra2.ACCT_ID = Decimal<11, 0>::fromRaw(kBaker);
    tra2.PAT_ID = Decimal<13, 0>::fromRaw(kBaker * 10);
    tra2.DATE = day(2026, 6, dayOfJune);
    tra2.TYPE = "P";
    tra2.STATUS = " ";
    tra2.TRAN = 1;
    tra2.DOC_ID = 1;
    tra2.AMOUNT = Decimal<9, 2>::fromRaw(cents);
    EXPECT_TRUE(t2.add());
    return t2.pointer();
  };

  Posting posting(billingFiles());
  BillingRun run(posting, std::chrono::microseconds(0), std::chrono::microseconds(0));  // a commit per posting
  PendingWalk walk(TRANSACT_DAT, {}, 2);
  std::vector<RecPtr> given;
  std::vector<BillResult::Kind> results;
  RecPtr added = 0, addedLate = 0;
  for (RecPtr p; walk.next(&p);) {
    given.push_back(p);
    results.push_back(run.bill(p).kind);
    ASSERT_FALSE(posting.inBatch());
    if (p == a) {
      // Ahead of the walk, past its page: one added, one billed, one deleted.
      added = otherAdds(7, 600);
      ASSERT_EQ(other.billOne(billedByOther).kind, BillResult::Billed);
      ASSERT_TRUE(t2.getByPointer(deleted) && t2.del());
    }
    if (p == b) {
      // Inside the page just read: billed by the other station before this one gets to it.
      ASSERT_EQ(other.billOne(c).kind, BillResult::Billed);
      addedLate = otherAdds(8, 700);
    }
    ASSERT_LT(given.size(), 10u) << "the walk goes round";
  }
  ASSERT_TRUE(walk.status());
  ASSERT_TRUE(run.finish());
  EXPECT_EQ(given, (std::vector<RecPtr>{a, orphan, b, c, added, addedLate}));
  EXPECT_EQ(results, (std::vector<BillResult::Kind>{BillResult::Billed, BillResult::Refused, BillResult::Billed,
                                                    BillResult::NotPending, BillResult::Billed, BillResult::Billed}));
  EXPECT_EQ(walk.found(), 6);
  EXPECT_TRUE(transaction(orphan).STATUS.blank());
  EXPECT_EQ(account(1).PAYMENTS.raw(), 100 + 200 + 300 + 500 + 600 + 700);
  EXPECT_EQ(EXPENSE_DAT.records(), 6);
  EXPECT_EQ(run.refused(), 1);
  for (RecordFile* f : {&a2, &p2, &t2, &e2}) f->close();
  // The orphan is the only one left pending.
  EXPECT_EQ(PendingWalk::pendingNow(TRANSACT_DAT), 1);
}

// A run of BILL_ALL's own batches: the walk reads inside the open batch and sees
// its postings, so more pending than a page are billed once each.
TEST_F(BillAll, TheWalkInsideARunsBatchGivesEachOnce) {
  addAccount(kBaker, "Baker", "Ann");
  std::vector<RecPtr> pending;
  for (int d = 1; d <= 9; ++d) pending.push_back(addTransaction({kBaker, 0, day(2026, 7, d), "P", d}));
  Posting posting(billingFiles());
  BillingRun run(posting);
  PendingWalk walk(TRANSACT_DAT, {}, 2);
  std::vector<RecPtr> given;
  for (RecPtr p; walk.next(&p) && given.size() < 20;) {
    given.push_back(p);
    EXPECT_EQ(run.bill(p).kind, BillResult::Billed);
  }
  ASSERT_TRUE(run.finish());
  EXPECT_EQ(given, pending);
  EXPECT_EQ(account(1).PAYMENTS.raw(), 45);
  EXPECT_BOOKS_AGREE();
}

}  // namespace
}  // namespace kvt::bil
