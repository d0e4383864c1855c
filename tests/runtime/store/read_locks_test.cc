// Readers and writers of several files at once never wait for each other: a
// process that waits for one file keeps no read lock on another. Real files in a
// temporary directory; the other station is a child process (a poster committing
// transactions over ACCOUNT.DAT and TRANSACT.DAT in a loop) or, where the test
// must know exactly when it waits, a thread with its own SQLite connections.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/store/store.h"
#include "shared/records/account.h"
#include "shared/records/transact.h"
#include "testing/station_process.h"
#include "testing/temp_dir.h"

namespace kvt {
namespace {

using Clock = std::chrono::steady_clock;
using testing::StationProcess;

constexpr int kAccounts = 8;
constexpr int kTransactions = 48;

// ACCOUNT.DAT with accounts 1 to 8 and TRANSACT.DAT with 48 pending
// transactions spread over them.
struct TwoFiles : ::testing::Test {
  testing::TempDir dir;
  Account ACC;
  Transact TRA;
  RecordFile ACCOUNT{ACC};
  RecordFile TRANSACT{TRA};

  void SetUp() override {
    ASSERT_TRUE(ACCOUNT.create());
    ASSERT_TRUE(TRANSACT.create());
    for (int a = 1; a <= kAccounts; ++a) {
      ACCOUNT.clear();
      ACC.ACCT_ID = a;
      ACC.LAST = "NAME" + std::to_string(a);
      ASSERT_TRUE(ACCOUNT.add());
    }
    for (int t = 0; t < kTransactions; ++t) {
      TRANSACT.clear();
      TRA.ACCT_ID = 1 + t % kAccounts;
      TRA.PAT_ID = (1 + t % kAccounts) * 10;
      TRA.DATE = 60000 + t;
      TRA.TYPE = "C";
      TRA.AMOUNT = 1;
      ASSERT_TRUE(TRANSACT.add());
    }
  }
};

// ---------------------------------------------------------------------------
// A reader beside a station that posts without pause.

// One reading pattern of a billing station: each round reads TRANSACT.DAT and,
// for every transaction, the account it names. `timed` times each single call;
// a round returns the first failure.
struct ReadPattern {
  const char* name;
  std::function<Status(TwoFiles&, const std::function<Status(const std::function<Status()>&)>&)> round;
};

// The account of the transaction in the buffer, by its number.
Status accountOf(TwoFiles& f) {
  f.ACC.ACCT_ID = f.TRA.ACCT_ID;
  return f.ACCOUNT.get(ACC_ACCT_KEY);
}

const ReadPattern kPatterns[] = {
    // The billing table's page: a read scope over TRANSACT.DAT, each line's
    // account read beside it.
    {"page in a read scope",
     [](TwoFiles& f, const auto& timed) {
       RecordFile::ReadScope scope(f.TRANSACT);
       f.TRANSACT.set(TRA_A1_KEY);
       for (int line = 0; line < 16; ++line) {
         if (Status s = timed([&] { return f.TRANSACT.next(); }); !s) return s;
         if (Status s = timed([&] { return accountOf(f); }); !s) return s;
       }
       return Status::OK();
     }},
    // A key scan whose visits read the accounts.
    {"key scan",
     [](TwoFiles& f, const auto& timed) {
       Status failed;
       int visits = 0;
       f.TRANSACT.clear();
       Status scan = timed([&] {
         return f.TRANSACT.scanKey(TRA_A1_KEY, [&](RecPtr) {
           if (Status s = timed([&] { return accountOf(f); }); !s) failed = s;
           return failed.ok() && ++visits < 16;
         });
       });
       return scan ? failed : scan;
     }},
    // A hold of an account taken inside a read scope of the transactions.
    {"hold inside a read scope",
     [](TwoFiles& f, const auto& timed) {
       RecordFile::ReadScope scope(f.TRANSACT);
       f.TRANSACT.set(TRA_A1_KEY);
       for (int line = 0; line < 4; ++line) {
         if (Status s = timed([&] { return f.TRANSACT.next(); }); !s) return s;
         if (Status s = timed([&] { return f.ACCOUNT.hold(); }); !s) return s;
         f.ACCOUNT.release();
       }
       return Status::OK();
     }},
    // The position of a transaction counted inside a read scope of the accounts.
    {"position beside a read scope",
     [](TwoFiles& f, const auto& timed) {
       RecordFile::ReadScope scope(f.ACCOUNT);
       RecordFile::ReadScope transactions(f.TRANSACT);
       f.TRANSACT.set(TRA_A1_KEY);
       for (int line = 0; line < 8; ++line) {
         if (Status s = timed([&] { return f.TRANSACT.next(); }); !s) return s;
         std::int64_t at = 0;
         if (Status s = timed([&] { return f.TRANSACT.position(TRA_A1_KEY, &at); }); !s) return s;
         if (Status s = timed([&] { return accountOf(f); }); !s) return s;
       }
       return Status::OK();
     }},
};

void PrintTo(const ReadPattern& p, std::ostream* os) { *os << p.name; }

struct BesideAPoster : TwoFiles, ::testing::WithParamInterface<ReadPattern> {};

// With the files each on its own connection, a reader that kept its lock on
// TRANSACT.DAT while it waited for ACCOUNT.DAT, which the poster's commit held
// while it waited for TRANSACT.DAT, waited out the busy timeout (10 s) and got
// error 56. The bound of 2 s is far above one commit and far below the timeout.
TEST_P(BesideAPoster, TheReaderNeverWaitsPastACommit) {
  ASSERT_EQ(store::busyTimeoutMs(), 10000);
  const std::int64_t before = TRANSACT.records();
  StationProcess poster({"post-forever"});
  ASSERT_EQ(poster.line(), "ready\n");

  auto longest = Clock::duration::zero();
  auto timed = [&](const std::function<Status()>& call) {
    const auto t0 = Clock::now();
    Status s = call();
    longest = std::max(longest, Clock::now() - t0);
    return s;
  };
  // Rounds until the poster has committed a few hundred times beside them; a
  // wait past the bound ends them too.
  const auto until = Clock::now() + std::chrono::seconds(60);
  int rounds = 0;
  Status failed;
  while (Clock::now() < until && longest < std::chrono::seconds(2)) {
    failed = GetParam().round(*this, timed);
    if (!failed) break;
    ++rounds;
    if (rounds >= 40 && TRANSACT.records() - before >= 300) break;
  }
  poster.kill();
  EXPECT_TRUE(failed) << failed.text();
  EXPECT_LT(longest, std::chrono::seconds(2))
      << "a read waited " << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count() << " ms";
  EXPECT_GE(TRANSACT.records() - before, 300) << "the poster posted beside the reads";
  EXPECT_GE(rounds, 40);
}

INSTANTIATE_TEST_SUITE_P(Patterns, BesideAPoster, ::testing::ValuesIn(kPatterns),
                         [](const ::testing::TestParamInfo<ReadPattern>& p) {
                           std::string n;
                           for (const char* c = p.param.name; *c; ++c)
                             if (*c != ' ') n += *c;
                           return n;
                         });

// ---------------------------------------------------------------------------
// Exactly when the reader waits: another connection holds ACCOUNT.DAT locked.

// A thread that locks ACCOUNT.DAT exclusively, then asks for an exclusive lock
// of TRANSACT.DAT as well (waiting up to 5 s), and lets both go. It gets the
// second lock only when the reader, waiting for ACCOUNT.DAT, holds none on
// TRANSACT.DAT.
class Locker {
 public:
  explicit Locker(const std::string& dir) : dir_(dir) {
    thread_ = std::thread([this] { run(); });
    while (!locked_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Locker() { join(); }
  // Whether it got TRANSACT.DAT too; after it has let both go.
  bool gotSecond() {
    join();
    return gotSecond_;
  }
  // Runs inside the lock of TRANSACT.DAT, before it lets both go.
  std::function<void(sqlite3*)> whileBothLocked;

 private:
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  void run() {
    sqlite3 *a = nullptr, *t = nullptr;
    sqlite3_open_v2((dir_ + "/ACCOUNT.DAT").c_str(), &a, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_open_v2((dir_ + "/TRANSACT.DAT").c_str(), &t, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(t, 5000);
    const bool first = sqlite3_exec(a, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    locked_ = true;
    if (first) {
      gotSecond_ = sqlite3_exec(t, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
      if (gotSecond_ && whileBothLocked) whileBothLocked(t);
      sqlite3_exec(t, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_exec(a, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(t);
    sqlite3_close(a);
  }

  std::string dir_;
  std::thread thread_;
  std::atomic<bool> locked_{false};
  bool gotSecond_ = false;
};

TEST_F(TwoFiles, AReadThatWaitsLetsGoOfTheReadScopeOfAnotherFile) {
  RecordFile::ReadScope scope(TRANSACT);
  TRANSACT.set(TRA_A1_KEY);
  std::vector<RecPtr> seen;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(TRANSACT.next());
    seen.push_back(TRANSACT.pointer());
  }
  ASSERT_FALSE(TRANSACT.eof());  // a probe that stepped to the next record
  {
    Locker locker(dir.path());
    Status s = accountOf(*this);
    ASSERT_TRUE(s) << s.text();
    EXPECT_TRUE(locker.gotSecond()) << "the read kept its lock of TRANSACT.DAT while it waited";
  }
  // The cursor kept its place: the walk goes on after the third record.
  while (TRANSACT.next()) seen.push_back(TRANSACT.pointer());
  std::vector<RecPtr> all;
  {
    Transact other;
    RecordFile again(other);
    ASSERT_TRUE(again.open());
    again.set(TRA_A1_KEY);
    while (again.next()) all.push_back(again.pointer());
  }
  EXPECT_EQ(seen, all);
}

TEST_F(TwoFiles, AHoldThatWaitsLetsGoOfTheReadScopeOfAnotherFile) {
  RecordFile::ReadScope scope(TRANSACT);
  TRANSACT.set(TRA_A1_KEY);
  ASSERT_TRUE(TRANSACT.next());
  Locker locker(dir.path());
  Status s = ACCOUNT.hold();
  ASSERT_TRUE(s) << s.text();
  ACCOUNT.release();
  EXPECT_TRUE(locker.gotSecond()) << "the hold kept the read lock of TRANSACT.DAT while it waited";
}

// A key scan whose visit waits for another file goes on after the entry it
// visited last, each entry visited once, in a key with duplicate values and in a
// unique case-insensitive one alike.
TEST_F(TwoFiles, AKeyScanWhoseVisitWaitsVisitsEveryEntryOnce) {
  // Runs of equal TRA:A1_KEY values: four transactions of account 3 on one day.
  for (int i = 0; i < 4; ++i) {
    TRANSACT.clear();
    TRA.ACCT_ID = 3;
    TRA.DATE = 61000;
    TRA.PAT_ID = 30 + i;
    TRA.TYPE = "C";
    ASSERT_TRUE(TRANSACT.add());
  }
  auto keyOrder = [&] {
    std::vector<RecPtr> all;
    TRANSACT.clear();
    EXPECT_TRUE(TRANSACT.scanKey(TRA_A1_KEY, [&](RecPtr p) {
      all.push_back(p);
      return true;
    }));
    return all;
  };
  const std::vector<RecPtr> all = keyOrder();
  ASSERT_EQ(all.size(), std::size_t(kTransactions + 4));
  // The visit that waits: each place in the order, the middle of the run included.
  for (std::size_t waitAt : {std::size_t(0), std::size_t(20), std::size_t(41), std::size_t(42), all.size() - 1}) {
    std::vector<RecPtr> seen;
    Status s;
    {
      std::unique_ptr<Locker> locker;
      TRANSACT.clear();
      s = TRANSACT.scanKey(TRA_A1_KEY, [&](RecPtr p) {
        seen.push_back(p);
        if (seen.size() == waitAt + 1) {
          locker = std::make_unique<Locker>(dir.path());
          ACC.ACCT_ID = 1;
          EXPECT_TRUE(ACCOUNT.get(ACC_ACCT_KEY));
          EXPECT_TRUE(locker->gotSecond()) << "the scan kept its lock while the visit waited";
        }
        return true;
      });
    }
    ASSERT_TRUE(s) << s.text();
    EXPECT_EQ(seen, all) << "waiting at entry " << waitAt;
  }
}

TEST_F(TwoFiles, AScanOfAUniqueCaseInsensitiveKeyGoesOnAfterAWait) {
  // ACC:NAME_KEY folds letter case: "name3" and "NAME3" sort together.
  ACCOUNT.clear();
  ACC.ACCT_ID = 100;
  ACC.LAST = "name3";
  ASSERT_TRUE(ACCOUNT.add());
  std::vector<RecPtr> all;
  ACCOUNT.clear();
  ASSERT_TRUE(ACCOUNT.scanKey(ACC_NAME_KEY, [&](RecPtr p) {
    all.push_back(p);
    return true;
  }));
  ASSERT_EQ(all.size(), std::size_t(kAccounts + 1));
  for (std::size_t waitAt = 0; waitAt < all.size(); ++waitAt) {
    std::vector<RecPtr> seen;
    ACCOUNT.clear();
    Status s = ACCOUNT.scanKey(ACC_NAME_KEY, [&](RecPtr p) {
      seen.push_back(p);
      if (seen.size() == waitAt + 1) {
        // Here the waiting read is of TRANSACT.DAT, locked by another station
        // that then asks for ACCOUNT.DAT.
        sqlite3* other = nullptr;
        sqlite3_open_v2((dir.path() + "/TRANSACT.DAT").c_str(), &other, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        std::atomic<bool> gotAccounts{false};
        std::thread station([&] {
          sqlite3* acc = nullptr;
          sqlite3_open_v2((dir.path() + "/ACCOUNT.DAT").c_str(), &acc, SQLITE_OPEN_READWRITE, nullptr);
          sqlite3_busy_timeout(acc, 5000);
          gotAccounts = sqlite3_exec(acc, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
          sqlite3_exec(acc, "COMMIT", nullptr, nullptr, nullptr);
          sqlite3_close(acc);
          sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        });
        TRANSACT.set(TRA_A1_KEY);
        EXPECT_TRUE(TRANSACT.next());
        station.join();
        sqlite3_close(other);
        EXPECT_TRUE(gotAccounts) << "the scan of ACCOUNT.DAT kept its lock while TRANSACT.DAT was waited for";
      }
      return true;
    });
    ASSERT_TRUE(s) << s.text();
    EXPECT_EQ(seen, all) << "waiting at entry " << waitAt;
  }
}

}  // namespace
}  // namespace kvt
