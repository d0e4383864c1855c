// Snapshot copies of store files, on real files with another station (a child
// process) committing across two files all the while: every copy holds each of
// its postings in both files or in neither; a station inside its commit keeps
// the snapshot waiting and a station that never lets go makes it give up; copies
// are new files of mode 0660 and never overwrite anything. A copy made ahead,
// while stations write, comes out as the file stood at the snapshot, whatever
// changed in between (rows rewritten, the file grown or shrunk, postings).
#include "runtime/store/snapshot_copy.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/store/store.h"
#include "shared/records/account.h"
#include "shared/records/transact.h"
#include "testing/files.h"
#include "testing/station_process.h"
#include "testing/temp_dir.h"

namespace kvt {
namespace {

namespace fs = std::filesystem;
using Method = SnapshotCopy::Method;

class SnapshotCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Account ACC;
    Transact TRA;
    RecordFile ACCOUNT(ACC), TRANSACT(TRA);
    ASSERT_TRUE(ACCOUNT.create());
    ASSERT_TRUE(TRANSACT.create());
    ACCOUNT.clear();
    ACC.ACCT_ID = 1;
    ACC.LAST = "ONE";
    ASSERT_TRUE(ACCOUNT.add());
    fs::create_directory("copies");
  }

  // In a copy of the two files: account 1's charges and the transactions; the
  // station adds one of each in every posting.
  static std::pair<std::int64_t, std::int64_t> postingsIn(const std::string& dir) {
    const fs::path back = fs::current_path();
    fs::current_path(dir);
    Account ACC;
    Transact TRA;
    RecordFile ACCOUNT(ACC), TRANSACT(TRA);
    std::pair<std::int64_t, std::int64_t> n{-1, -1};
    if (ACCOUNT.open() && TRANSACT.open()) {
      ACC.ACCT_ID = 1;
      if (ACCOUNT.get(ACC_ACCT_KEY)) n.first = ACC.CHARGES.whole();
      n.second = TRANSACT.records();
    }
    ACCOUNT.close();
    TRANSACT.close();
    fs::current_path(back);
    return n;
  }

  testing::TempDir dir;
};

TEST_F(SnapshotCopyTest, EveryCopyHoldsEachPostingInBothFilesOrInNeither) {
  for (Method method : {Method::Pages, Method::OnlineBackup}) {
    const std::string name = method == Method::Pages ? "pages" : "online backup";
    testing::StationProcess station({"post-forever"});
    ASSERT_EQ(station.line(), "ready\n");
    std::int64_t first = -1, last = -1;
    for (int round = 0; round < 8; ++round) {
      const std::string copies = dir.file("copies/" + name + std::to_string(round));
      fs::create_directory(copies);
      SnapshotCopy snapshot({dir.file("ACCOUNT.DAT"), dir.file("TRANSACT.DAT")});
      ASSERT_TRUE(snapshot.begin()) << name;
      ASSERT_TRUE(snapshot.copyTo(0, copies + "/ACCOUNT.DAT", method)) << name;
      // Time enough for the station to post many times, were it let.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      ASSERT_TRUE(snapshot.copyTo(1, copies + "/TRANSACT.DAT", method)) << name;
      ASSERT_TRUE(snapshot.end()) << name;
      auto [charges, transactions] = postingsIn(copies);
      EXPECT_EQ(charges, transactions) << name << ", round " << round;
      if (first < 0) first = transactions;
      last = transactions;
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    EXPECT_GT(last, first) << name << ": the station went on posting between the snapshots";
  }
}

TEST_F(SnapshotCopyTest, AStationInsideItsCommitIsWaitedForAndOneThatNeverLetsGoIsError56) {
  // A connection of this test that has ACCOUNT.DAT exclusive, as a station has
  // in the middle of its commit.
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(dir.file("ACCOUNT.DAT").c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

  SnapshotCopy stuck({dir.file("ACCOUNT.DAT"), dir.file("TRANSACT.DAT")});
  Status s = stuck.begin(std::chrono::milliseconds(200));
  EXPECT_EQ(s.code(), kFileBusy) << s.text();
  EXPECT_NE(s.text().find("ACCOUNT.DAT"), std::string::npos) << s.text();
  EXPECT_FALSE(stuck.held());

  // The snapshot waits for the commit; it cannot be had before the writer commits.
  SnapshotCopy waiting({dir.file("ACCOUNT.DAT"), dir.file("TRANSACT.DAT")});
  std::atomic<bool> committing{false};
  std::thread commit([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    committing = true;
    sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
  });
  s = waiting.begin(std::chrono::milliseconds(10000));
  const bool afterTheCommit = committing;
  commit.join();
  EXPECT_TRUE(s) << s.text();
  EXPECT_TRUE(afterTheCommit);
  EXPECT_TRUE(waiting.end());
  sqlite3_close(writer);
}

TEST_F(SnapshotCopyTest, CopiesAreNewFilesOfMode0660ThatTheStoreOpens) {
  const mode_t mask = umask(022);
  testing::writeFile("copies/TRANSACT.DAT", "someone else's file");
  SnapshotCopy snapshot({dir.file("ACCOUNT.DAT"), dir.file("TRANSACT.DAT")});
  ASSERT_TRUE(snapshot.begin());
  EXPECT_TRUE(snapshot.copyTo(0, dir.file("copies/ACCOUNT.DAT")));
  Status s = snapshot.copyTo(1, dir.file("copies/TRANSACT.DAT"));
  EXPECT_FALSE(s);
  EXPECT_NE(s.text().find("copies/TRANSACT.DAT"), std::string::npos) << s.text();
  EXPECT_TRUE(snapshot.end());
  umask(mask);
  EXPECT_EQ(testing::readFile("copies/TRANSACT.DAT"), "someone else's file");
  struct stat st;
  ASSERT_EQ(stat("copies/ACCOUNT.DAT", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  EXPECT_TRUE(quickCheck(dir.file("copies/ACCOUNT.DAT")));
  fs::current_path("copies");
  Account ACC;
  RecordFile ACCOUNT(ACC);
  ASSERT_TRUE(ACCOUNT.open());
  ACC.ACCT_ID = 1;
  ASSERT_TRUE(ACCOUNT.get(ACC_ACCT_KEY));
  EXPECT_EQ(ACC.LAST, "ONE");
}

TEST_F(SnapshotCopyTest, WhatCannotBeCopiedAsPagesIsRefusedAndLeavesNoCopy) {
  // A file in WAL mode (the store never makes one) and a file that is no database.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dir.file("WAL.DAT").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE t(x); INSERT INTO t VALUES(1)", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  testing::writeFile("TEXT.DAT", std::string(8192, 'x'));

  SnapshotCopy wal({dir.file("WAL.DAT")});
  ASSERT_TRUE(wal.begin());
  Status s = wal.copyTo(0, dir.file("copies/WAL.DAT"));
  EXPECT_EQ(s.code(), kBadFile) << s.text();
  EXPECT_NE(s.text().find("WAL"), std::string::npos) << s.text();
  EXPECT_FALSE(fs::exists("copies/WAL.DAT"));
  EXPECT_TRUE(wal.end());

  SnapshotCopy text({dir.file("TEXT.DAT")});
  s = text.begin();
  EXPECT_EQ(s.code(), kBadFile) << s.text();
  EXPECT_NE(s.text().find("TEXT.DAT"), std::string::npos) << s.text();
  EXPECT_EQ(quickCheck(dir.file("TEXT.DAT")).code(), kBadFile);
  EXPECT_EQ(SnapshotCopy({dir.file("NONE.DAT")}).begin().code(), kFileNotFound);
}

// A database of its own (no store layout needed) with rows of blobs: about
// kilobytes * 1 KiB, the rows numbered from 1.
void makeBlobs(const std::string& path, int kilobytes) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const std::string sql =
      "PRAGMA journal_mode=TRUNCATE; CREATE TABLE t(id INTEGER PRIMARY KEY, b BLOB);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(kilobytes) + ") INSERT INTO t SELECT i, randomblob(1000) FROM n";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

void execOn(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST_F(SnapshotCopyTest, ACopyMadeAheadComesOutAsTheFileStoodAtTheSnapshot) {
  // What changes between the copy ahead and the snapshot, in a small file (copied
  // ahead under its own lock) and in one of several megabytes (copied ahead
  // without a lock, then compared).
  struct Case {
    const char* name;
    const char* change;          // SQL run on the file in between; empty: nothing
    std::int64_t mostWhileHeld;  // bytes written while the file is held, at most; -1: any
  } cases[] = {
      {"unchanged", "", 0},
      {"rows rewritten", "UPDATE t SET b = randomblob(1000) WHERE id % 97 = 3", -1},
      {"grown", "INSERT INTO t SELECT id + 100000, randomblob(3000) FROM t WHERE id <= 600", -1},
      {"shrunk", "DELETE FROM t WHERE id > 40; VACUUM", -1},
      // The header's change counter, the row's page and what leads to it.
      {"one row", "UPDATE t SET b = zeroblob(1000) WHERE id = 2", 4 * 4096},
  };
  int round = 0;
  for (const Case& c : cases) {
    for (int kilobytes : {200, 9000}) {
      const std::string what = std::string(c.name) + ", " + std::to_string(kilobytes) + " KiB";
      const std::string source = dir.file("BLOB" + std::to_string(round) + ".DAT");
      const std::string copy = dir.file("copies/BLOB" + std::to_string(round++) + ".DAT");
      makeBlobs(source, kilobytes);
      if (HasFatalFailure()) return;
      SnapshotCopy snapshot({source});
      ASSERT_TRUE(snapshot.precopy(0, copy)) << what;
      ASSERT_TRUE(fs::exists(copy)) << what;
      if (*c.change) execOn(source, c.change);
      ASSERT_TRUE(snapshot.begin()) << what;
      ASSERT_TRUE(snapshot.copyTo(0, copy)) << what;
      ASSERT_TRUE(snapshot.end()) << what;
      EXPECT_TRUE(testing::readFile(copy) == testing::readFile(source)) << what << ": the copy differs from the file";
      EXPECT_EQ(snapshot.bytesCopied(), static_cast<std::int64_t>(fs::file_size(source))) << what;
      EXPECT_TRUE(quickCheck(copy)) << what;
      if (c.mostWhileHeld >= 0) {
        EXPECT_LE(snapshot.bytesWhileHeld(), c.mostWhileHeld) << what;
      }
    }
  }
}

TEST_F(SnapshotCopyTest, PostingsCommittedBetweenTheCopyAheadAndTheSnapshotAreInTheCopyWhole) {
  // TRANSACT.DAT of several megabytes (copied ahead without a lock), ACCOUNT.DAT
  // small (under its own lock); account 1's charges count the transactions.
  constexpr int kFill = 30000;
  {
    Account ACC;
    Transact TRA;
    RecordFile ACCOUNT(ACC), TRANSACT(TRA);
    ASSERT_TRUE(ACCOUNT.open());
    ASSERT_TRUE(TRANSACT.open());
    Transaction tx({&ACCOUNT, &TRANSACT});
    ASSERT_TRUE(tx.begin());
    ACC.ACCT_ID = 1;
    ASSERT_TRUE(ACCOUNT.get(ACC_ACCT_KEY));
    ACC.CHARGES = Decimal<11, 0>(kFill);
    ASSERT_TRUE(ACCOUNT.put());
    for (Long n = 1; n <= kFill; ++n) {
      TRANSACT.clear();
      TRA.ACCT_ID = 1;
      TRA.PAT_ID = 10;
      TRA.DATE = n;
      TRA.TYPE = "C";
      TRA.STATUS = "*";
      TRA.AMOUNT = 1;
      ASSERT_TRUE(TRANSACT.add());
    }
    ASSERT_TRUE(tx.commit());
  }
  ASSERT_GT(fs::file_size(dir.file("TRANSACT.DAT")), 4u << 20) << "the fixture wants a file copied ahead unlocked";

  testing::StationProcess station({"post-forever"});
  ASSERT_EQ(station.line(), "ready\n");
  for (int round = 0; round < 6; ++round) {
    const std::string copies = dir.file("copies/ahead" + std::to_string(round));
    fs::create_directory(copies);
    SnapshotCopy snapshot({dir.file("ACCOUNT.DAT"), dir.file("TRANSACT.DAT")});
    ASSERT_TRUE(snapshot.precopy(0, copies + "/ACCOUNT.DAT"));
    ASSERT_TRUE(snapshot.precopy(1, copies + "/TRANSACT.DAT"));
    // The station posts at least once more before the snapshot is taken.
    const std::int64_t ahead = postingsIn(dir.path()).second;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (postingsIn(dir.path()).second <= ahead && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(snapshot.begin());
    ASSERT_TRUE(snapshot.copyTo(0, copies + "/ACCOUNT.DAT"));
    ASSERT_TRUE(snapshot.copyTo(1, copies + "/TRANSACT.DAT"));
    ASSERT_TRUE(snapshot.end());
    EXPECT_TRUE(quickCheck(copies + "/TRANSACT.DAT")) << "round " << round;
    auto [charges, transactions] = postingsIn(copies);
    EXPECT_EQ(charges, transactions) << "round " << round;
    EXPECT_GT(transactions, ahead) << "round " << round << ": a posting after the copy ahead is missing";
  }
}

}  // namespace
}  // namespace kvt
