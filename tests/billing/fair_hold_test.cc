// A billing run and another station waiting for one of its files: the run lets
// the station in between two batches, and the station's write stands beside the
// run's postings.
#include <chrono>
#include <functional>
#include <thread>

#include "billing_fixture.h"
#include "runtime/base/date.h"
#include "testing/station_process.h"

namespace kvt::bil {
namespace {

using FairHoldTest = BillingTest;

// Polls cond every millisecond for up to ten seconds.
bool eventually(const std::function<bool()>& cond) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST_F(FairHoldTest, ARunLetsAWaitingStationInBetweenTwoBatches) {
  const std::int64_t id = 700000007;
  addAccount(id, "Zane", "Ed");
  addPatient(id, 0);
  std::vector<RecPtr> pending;
  for (int d = 1; d <= 3; ++d) pending.push_back(addTransaction({id, 0, *dayNumber(2026, 6, d), "C", 1000 * d}));

  Posting posting(billingFiles());
  // Batches that never end by their age: only a waiting station ends one.
  BillingRun run(posting, std::chrono::hours(1), std::chrono::seconds(10), std::chrono::microseconds(0));
  ASSERT_EQ(run.bill(pending[0]).kind, BillResult::Billed);
  ASSERT_TRUE(posting.inBatch());

  testing::StationProcess station({"hold-wait", std::to_string(id)});
  ASSERT_EQ(station.line(), "ready\n");
  ASSERT_TRUE(eventually([] { return ACCOUNT_DAT.othersWaiting(); })) << "the station waits for the run's hold";
  std::this_thread::sleep_for(BillingRun::kMinBatch);  // the batch is old enough to be cut short

  ASSERT_EQ(run.bill(pending[1]).kind, BillResult::Billed);  // commits, and lets the station in
  ASSERT_EQ(run.bill(pending[2]).kind, BillResult::Billed);  // the next batch begins after its write
  {
    // Read by another station while the run's second batch still holds the files.
    Account other;
    RecordFile OTHER(other);
    ASSERT_TRUE(OTHER.open());
    other.ACCT_ID = Decimal<11, 0>::fromRaw(id);
    ASSERT_TRUE(OTHER.get(ACC_ACCT_KEY));
    EXPECT_EQ(other.EMPLOYMENT, "CHILD AFTER WAIT") << "the station wrote between the batches";
    EXPECT_EQ(other.CHARGES.raw(), 10 + 20) << "the first batch is committed, the second not yet";
  }
  ASSERT_TRUE(run.finish());
  EXPECT_NE(station.line(), "");
  EXPECT_EQ(station.wait(), 0);

  EXPECT_EQ(account(1).CHARGES.raw(), 10 + 20 + 30);
  EXPECT_EQ(ACC.EMPLOYMENT, "CHILD AFTER WAIT") << "the run's postings keep the station's write";
  EXPECT_BOOKS_AGREE();
}

TEST_F(FairHoldTest, ARunWithNobodyWaitingNeverYields) {
  const std::int64_t id = 700000008;
  addAccount(id, "Yves", "Al");
  std::vector<RecPtr> pending;
  for (int d = 1; d <= 5; ++d) pending.push_back(addTransaction({id, 0, *dayNumber(2026, 7, d), "P", 100 * d}));
  Posting posting(billingFiles());
  BillingRun run(posting, std::chrono::microseconds(0));  // a commit after every posting
  for (RecPtr p : pending) ASSERT_EQ(run.bill(p).kind, BillResult::Billed);
  ASSERT_TRUE(run.finish());
  EXPECT_EQ(run.yielded(), 0);
  EXPECT_EQ(run.billed(), 5);
  EXPECT_BOOKS_AGREE();
}

}  // namespace
}  // namespace kvt::bil
