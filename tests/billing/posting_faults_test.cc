// Billing on a failing disk: an I/O error or a full disk at any write, sync or
// truncate of a posting's commit leaves the posting either whole or not there at
// all, reported as what happened, and the transaction bills once the disk is well.
// The faults come from the test VFS (testing/faulty_vfs.h) under the store.
#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "billing_fixture.h"
#include "runtime/base/date.h"
#include "testing/faulty_vfs.h"

namespace kvt::bil {
namespace {

using testing::Fault;
using testing::FaultyVfs;

constexpr std::int64_t kAcct = 800000008;
// More counted calls than any posting makes: a sweep that gets here has a fault
// that never stops firing.
constexpr long kMaxCalls = 200;

Date day(int y, int m, int d) { return *dayNumber(y, m, d); }

struct FaultCase {
  const char* name;  // the test's name
  Fault fault;
  unsigned ops;
  bool persistent;
  // Whether such a fault can stop a commit. Journals are truncated only after
  // the commit point (the super-journal is gone), so a failed truncate loses no
  // posting: it leaves a journal whose super-journal is gone, which the next
  // reader clears without playing it back.
  bool stopsCommit;
};

// Every kind of call, each kind alone, a disk that fails once and recovers.
const FaultCase kFaults[] = {
    {"IoErrorFromCallN", Fault::IoError, testing::kAllFaultOps, true, true},
    {"OneIoErrorAtCallN", Fault::IoError, testing::kAllFaultOps, false, true},
    {"DiskFullFromWriteN", Fault::DiskFull, testing::kWrite, true, true},
    {"DiskFullFromCallN", Fault::DiskFull, testing::kAllFaultOps, true, true},
    {"FailedSyncN", Fault::IoError, testing::kSync, true, true},
    {"FailedTruncateN", Fault::IoError, testing::kTruncate, true, false},
};

void PrintTo(const FaultCase& f, std::ostream* o) { *o << f.name; }

// What a posting changes, read back from the files.
struct Books {
  std::int64_t charges = 0, paymentCents = 0;
  Date lastVisit = 0;
  std::int64_t journal = 0;
  bool billed = false;  // the transaction's status is "*"
  bool operator==(const Books&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Books& b) {
  return o << "{charges " << b.charges << ", payments " << b.paymentCents << ", last visit " << b.lastVisit
           << ", journal " << b.journal << ", billed " << b.billed << "}";
}

class PostingFaultsTest : public BillingTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  void SetUp() override {
    vfs = &FaultyVfs::install();  // before the fixture creates and opens the files
    BillingTest::SetUp();
    acc = addAccount(kAcct, "Nash", "Ida");
    pat = addPatient(kAcct, 0, 0, day(2025, 1, 1));
  }
  void TearDown() override {
    vfs->disarm();
    BillingTest::TearDown();
  }

  Books books(RecPtr tra) {
    Books b;
    b.charges = account(acc).CHARGES.raw();
    b.paymentCents = ACC.PAYMENTS.raw();
    b.lastVisit = patient(pat).LAST_APPT;
    b.journal = EXPENSE_DAT.records();
    b.billed = transaction(tra).STATUS.view() == "*";
    return b;
  }
  // The books after a pending transaction of type, cents and date is posted.
  static Books posted(Books b, const std::string& type, std::int64_t cents, Date date) {
    if (type == "C") {
      b.charges += cents / 100;
      b.lastVisit = date;
    } else {
      b.paymentCents += cents;
      ++b.journal;
    }
    b.billed = true;
    return b;
  }
  void arm(long n) {
    const FaultCase& f = GetParam();
    vfs->arm(f.fault, n, f.ops, f.persistent);
  }

  FaultyVfs* vfs = nullptr;
  RecPtr acc = 0, pat = 0;
  int nextDay = 0;  // every transaction on a day of its own
};

// A charge (account, patient, transaction) and a payment (account, transaction,
// journal), with the fault at every call of the commit in turn.
TEST_P(PostingFaultsTest, APostingIsWholeOrAbsentAndToldAsSuch) {
  const FaultCase& f = GetParam();
  for (const char* type : {"C", "P"}) {
    long failed = 0, fired = 0;
    for (long n = 0;; ++n) {
      SCOPED_TRACE(std::string("type ") + type + ", N = " + std::to_string(n));
      ASSERT_LT(n, kMaxCalls);
      const Date date = day(2026, 1, 1) + nextDay++;
      const std::int64_t cents = 1000 + n;
      const RecPtr tra = addTransaction({kAcct, 0, date, type, cents});
      const Books before = books(tra);

      arm(n);
      const BillResult r = Posting(billingFiles()).billOne(tra);
      fired = vfs->faults();
      vfs->disarm();

      const Books after = books(tra);
      if (after.billed) {
        EXPECT_EQ(after, posted(before, type, cents, date));
        EXPECT_EQ(r.kind, BillResult::Billed) << r.why;
      } else {
        EXPECT_EQ(after, before);
        EXPECT_EQ(r.kind, BillResult::Failed) << "a posting not written was not told as failed";
        EXPECT_EQ(r.status.code(), kIoError) << r.why;
        EXPECT_FALSE(r.why.empty());
        EXPECT_GT(fired, 0);
      }
      EXPECT_BOOKS_AGREE();
      if (r.kind == BillResult::Failed) {
        ++failed;
        // The disk is well again: the same transaction bills, once.
        const Books retryBefore = books(tra);
        ASSERT_EQ(Posting(billingFiles()).billOne(tra).kind, BillResult::Billed);
        EXPECT_EQ(books(tra), posted(retryBefore, type, cents, date));
        EXPECT_BOOKS_AGREE();
      }
      if (!f.stopsCommit) {
        EXPECT_EQ(r.kind, BillResult::Billed);
      }
      if (fired == 0) break;  // the posting made no more than n such calls
    }
    if (f.stopsCommit) {
      EXPECT_GT(failed, 0) << "type " << type << ": no fault stopped the commit";
    } else {
      EXPECT_EQ(failed, 0) << "type " << type;
    }
  }
}

// A run commits after every posting here; a commit that fails stops the run, and
// what the run says it billed is what the files hold. The fault lands at about a
// dozen places spread over the run.
TEST_P(PostingFaultsTest, ARunStoppedByAFailingDiskCountsWhatItBilled) {
  constexpr int kPending = 4;
  auto addPending = [&] {
    std::vector<RecPtr> pending;
    for (int i = 0; i < kPending; ++i)
      pending.push_back(addTransaction({kAcct, 0, day(2026, 1, 1) + nextDay++, "P", 100}));
    return pending;
  };
  struct Outcome {
    long billed;
    std::string stopped;
  };
  auto runOver = [](const std::vector<RecPtr>& pending) {
    Posting posting(billingFiles());
    BillingRun run(posting, std::chrono::microseconds(0), std::chrono::microseconds(0));
    for (RecPtr p : pending)
      if (run.bill(p).kind == BillResult::Failed) break;
    ignoreStatus(run.finish(), "a failed commit is the run's stopped()");
    return Outcome{run.billed(), run.stopped()};
  };

  // The calls a whole run makes, for the spacing of the faults.
  vfs->resetCounts();
  ASSERT_EQ(runOver(addPending()).billed, kPending);
  const long step = std::max(1L, vfs->calls(GetParam().ops) / 12);

  long stoppedRuns = 0;
  for (long n = 0;; n += step) {
    SCOPED_TRACE("N = " + std::to_string(n));
    ASSERT_LT(n, kMaxCalls * kPending);
    const std::vector<RecPtr> pending = addPending();
    const std::int64_t paidBefore = account(acc).PAYMENTS.raw();
    const std::int64_t journalBefore = EXPENSE_DAT.records();

    arm(n);
    const Outcome o = runOver(pending);
    const long fired = vfs->faults();
    vfs->disarm();

    long marked = 0;
    for (RecPtr p : pending) marked += transaction(p).STATUS.view() == "*";
    EXPECT_EQ(o.billed, marked);
    EXPECT_EQ(account(acc).PAYMENTS.raw(), paidBefore + 100 * marked);
    EXPECT_EQ(EXPENSE_DAT.records(), journalBefore + marked);
    EXPECT_EQ(o.stopped.empty(), marked == kPending) << o.stopped;
    EXPECT_BOOKS_AGREE();
    stoppedRuns += marked < kPending;
    if (fired == 0) break;
  }
  EXPECT_EQ(stoppedRuns > 0, GetParam().stopsCommit);
}

INSTANTIATE_TEST_SUITE_P(Faults, PostingFaultsTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kvt::bil
