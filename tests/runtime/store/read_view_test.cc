// A read view across several files (store.h ReadView): one snapshot of all of
// them, in which a transaction committed across them by another station (a child
// process posting in a loop) is seen in every file or in none; a file kept inside
// a commit makes begin() give up after its patience, holding nothing; the states
// the view puts its files in, and what ends it. Real files in a temporary
// directory.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <stdexcept>

#include "runtime/store/store.h"
#include "shared/records/account.h"
#include "shared/records/transact.h"
#include "testing/station_process.h"
#include "testing/temp_dir.h"

namespace kvt {
namespace {

using Clock = std::chrono::steady_clock;
using State = RecordFile::State;
using testing::StationProcess;

// ACCOUNT.DAT with account 1 (the poster's) and an empty TRANSACT.DAT.
struct ReadViewTest : ::testing::Test {
  testing::TempDir dir;
  Account ACC;
  Transact TRA;
  RecordFile ACCOUNT{ACC};
  RecordFile TRANSACT{TRA};

  void SetUp() override {
    ASSERT_TRUE(ACCOUNT.create());
    ASSERT_TRUE(TRANSACT.create());
    ACCOUNT.clear();
    ACC.ACCT_ID = 1;
    ACC.LAST = "POSTED";
    ASSERT_TRUE(ACCOUNT.add());
  }

  // Account 1's charges and the number of transactions, each read in the view.
  void readBoth(std::int64_t* charges, std::int64_t* transactions) {
    ACCOUNT.clear();
    ACC.ACCT_ID = 1;
    ASSERT_TRUE(ACCOUNT.get(ACC_ACCT_KEY));
    *charges = ACC.CHARGES.raw();
    *transactions = 0;
    RecordFile::ReadScope scope(TRANSACT);  // inside the view: changes nothing
    TRANSACT.setPhysical();
    while (TRANSACT.next()) ++*transactions;
  }
};

// Each posting adds one transaction and one dollar to the account in one
// Transaction over both files. Read on their own, the two files would often
// disagree by the postings committed between the two reads.
TEST_F(ReadViewTest, APostingCommittedMeanwhileIsSeenInBothFilesOrInNeither) {
  StationProcess poster({"post-forever"});
  ASSERT_EQ(poster.line(), "ready\n");
  const auto until = Clock::now() + std::chrono::seconds(60);
  int rounds = 0;
  std::int64_t seen = 0, first = -1;
  while (Clock::now() < until && (rounds < 50 || seen - first < 100)) {
    ReadView view({&ACCOUNT, &TRANSACT});
    ASSERT_TRUE(view.begin());
    EXPECT_EQ(ACCOUNT.state(), State::Reading);
    EXPECT_EQ(TRANSACT.state(), State::Reading);
    std::int64_t charges = 0, transactions = 0;
    readBoth(&charges, &transactions);
    ASSERT_EQ(charges, transactions) << "round " << rounds;
    // Read again later in the same view: still the same moment.
    std::int64_t again = 0, againTransactions = 0;
    readBoth(&again, &againTransactions);
    EXPECT_EQ(again, charges);
    EXPECT_EQ(againTransactions, transactions);
    view.end();
    EXPECT_EQ(ACCOUNT.state(), State::Open);
    EXPECT_EQ(TRANSACT.state(), State::Open);
    if (first < 0) first = transactions;
    seen = transactions;
    ++rounds;
  }
  poster.kill();
  EXPECT_GE(seen - first, 100) << "the poster committed beside the views";
  EXPECT_GE(rounds, 50);
}

TEST_F(ReadViewTest, KeepsItsFilesReadingUntilItEndsOrOneOfThemCloses) {
  {
    ReadView view({&ACCOUNT, &TRANSACT});
    ASSERT_TRUE(view.begin());
    EXPECT_TRUE(view.active());
    EXPECT_THROW((void)ACCOUNT.add(), std::logic_error) << "no write of a file in the view";
    EXPECT_THROW((void)TRANSACT.hold(), std::logic_error);
    { RecordFile::ReadScope scope(ACCOUNT); }
    EXPECT_EQ(ACCOUNT.state(), State::Reading) << "a scope inside the view does not end it";
    TRANSACT.close();  // ends the view for both
    EXPECT_FALSE(view.active());
    EXPECT_EQ(ACCOUNT.state(), State::Open);
    EXPECT_EQ(TRANSACT.state(), State::Closed);
  }
  // A closed file: error 37, and the open one stays as it was.
  ReadView view({&ACCOUNT, &TRANSACT});
  Status s = view.begin();
  EXPECT_EQ(s.code(), kNotOpen) << s.text();
  EXPECT_FALSE(view.active());
  EXPECT_FALSE(view.unsupported());
  EXPECT_EQ(ACCOUNT.state(), State::Open);
  ASSERT_TRUE(TRANSACT.open());
  {
    ReadView again({&ACCOUNT, &TRANSACT});
    ASSERT_TRUE(again.begin());
  }  // the destructor ends it
  EXPECT_EQ(ACCOUNT.state(), State::Open);
  ACCOUNT.clear();
  ACC.ACCT_ID = 2;
  Status added = ACCOUNT.add();
  EXPECT_TRUE(added) << "the files are written again after the view: " << added.text();
}

// Another connection holds TRANSACT.DAT exclusively, as a station does inside its
// commit: the view tries again until its patience is spent, then gives error 56
// with every lock given back (ACCOUNT.DAT, locked first, is written at once).
TEST_F(ReadViewTest, AFileKeptInsideACommitMakesBeginGiveUpHoldingNothing) {
  sqlite3* committer = nullptr;
  ASSERT_EQ(sqlite3_open("TRANSACT.DAT", &committer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(committer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    ReadView view({&ACCOUNT, &TRANSACT});
    Status s = view.begin(std::chrono::milliseconds(200));
    EXPECT_TRUE(s.isBusy()) << s.text();
    EXPECT_FALSE(view.active());
    EXPECT_EQ(ACCOUNT.state(), State::Open);
    EXPECT_EQ(TRANSACT.state(), State::Open);
    ACCOUNT.clear();
    ACC.ACCT_ID = 3;
    Status added = ACCOUNT.add();
    EXPECT_TRUE(added) << added.text();
  }
  ASSERT_EQ(sqlite3_exec(committer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(committer);
  ReadView view({&ACCOUNT, &TRANSACT});
  Status s = view.begin(std::chrono::milliseconds(200));
  EXPECT_TRUE(s) << s.text();
}

}  // namespace
}  // namespace kvt
