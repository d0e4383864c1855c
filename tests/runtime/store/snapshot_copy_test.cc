// Snapshot copies of store files, on real files with another station (a child
// process) committing across two files all the while: every copy holds each of
// its postings in both files or in neither; a station inside its commit keeps
// the snapshot waiting and a station that never lets go makes it give up; copies
// are new files of mode 0660 and never overwrite anything.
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

}  // namespace
}  // namespace kvt
