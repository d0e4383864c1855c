// Backups of an office at work: two real KVT_BIL stations bill tens of thousands
// of pending transactions (BILL_ALL, F5) while a third process posts payments
// (each one a posting across the four books files), and kvt-admin backup runs
// again and again meanwhile. Every backup must pass its check, also when checked
// again on its own; the restore waits until the stations are gone, and the last
// backup, restored over an office that moved on, gives the office's export back.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "runtime/store/store.h"
#include "shared/posting.h"
#include "shared/records/account.h"
#include "shared/records/expense.h"
#include "shared/records/patient.h"
#include "shared/records/transact.h"
#include "testing/pending_office.h"
#include "testing/temp_dir.h"
#include "testing/tmux.h"
#include "tools/backup_harness.h"

namespace kvt::admin {
namespace {

using testing::TmuxSession;

const std::string kBin = KVT_BIN_DIR;
constexpr int kAccounts = 400, kPending = 40000;
constexpr Date kPosterDays = 90000;  // the poster's payments are dated from here on

std::int64_t accountId(int a) { return testing::pendingOfficeAccount(a); }

// An office of kAccounts accounts with a patient each and kPending pending
// transactions, 60% charges, 30% payments, 10% adjustments; the other files empty.
void makeOffice() {
  ASSERT_EQ(admin({"init"}).rc, 0);
  Account ACC;
  Patient PAT;
  Transact TRA;
  RecordFile ACCOUNT(ACC), PATIENT(PAT), TRANSACT(TRA);
  for (RecordFile* f : {&ACCOUNT, &PATIENT, &TRANSACT}) ASSERT_TRUE(f->open());
  testing::addPendingOffice(ACCOUNT, PATIENT, TRANSACT, kAccounts, kPending);
}

// The third station, a child process: a payment added to an account and billed at
// once, as the payments table does, again and again until it is killed. It stops
// (exit status 4, the reason on stderr) when a posting fails.
pid_t startPoster() {
  pid_t pid = fork();
  if (pid != 0) return pid;
  Account ACC;
  Patient PAT;
  Transact TRA;
  Expense EXP;
  RecordFile ACCOUNT(ACC), PATIENT(PAT), TRANSACT(TRA), EXPENSE(EXP);
  for (RecordFile* file : {&ACCOUNT, &PATIENT, &TRANSACT, &EXPENSE})
    if (!file->open()) _exit(2);
  Posting posting({ACCOUNT, &PATIENT, TRANSACT, EXPENSE});
  for (int n = 0;; ++n) {
    TRANSACT.clear();
    TRA.ACCT_ID = Decimal<11, 0>::fromRaw(accountId(n * 7 % kAccounts));
    TRA.PAT_ID = Decimal<13, 0>::fromRaw(accountId(n * 7 % kAccounts) * 10);
    TRA.DATE = kPosterDays + n;
    TRA.TYPE = "P";
    TRA.TRAN = 1;
    TRA.DOC_ID = 2;
    TRA.AMOUNT = Decimal<9, 2>::fromRaw(500 + n % 1000);
    if (!TRANSACT.add()) _exit(3);
    // A billing station may have billed it first: that is no failure.
    BillResult r = posting.billOne(TRANSACT.pointer());
    if (r.kind != BillResult::Billed && r.kind != BillResult::NotPending) {
      std::fprintf(stderr, "poster: not billed: %d %s (%s)\n", int(r.kind), r.why.c_str(), r.status.text().c_str());
      _exit(4);
    }
  }
}

struct Billed {
  long pending = 0, billed = 0, posted = 0;  // of the generated ones; the poster's
};

// What a directory's TRANSACT.DAT holds.
Billed billedIn(const std::string& dir) {
  const fs::path back = fs::current_path();
  fs::current_path(dir);
  Billed b;
  {
    Transact TRA;
    RecordFile TRANSACT(TRA);
    EXPECT_TRUE(TRANSACT.open()) << dir;
    RecordFile::ReadScope scope(TRANSACT);
    TRANSACT.setPhysical();
    while (TRANSACT.next()) {
      if (TRA.DATE >= kPosterDays) ++b.posted;
      else (TRA.STATUS.blank() ? b.pending : b.billed)++;
    }
  }
  fs::current_path(back);
  return b;
}

bool finished(const TmuxSession& t) {
  return t.captureText().find("All PENDING ACCOUNTS were billed") != std::string::npos;
}

TEST(BackupStations, BackupsTakenWhileStationsBillAndPostAllPassTheirCheckAndTheLastRestoresTheOffice) {
  KVT_REQUIRE_TMUX();
  testing::TempDir dir;
  fs::create_directory(dir.file("office"));
  fs::current_path(dir.file("office"));
  makeOffice();
  if (HasFatalFailure()) return;

  TmuxSession one, two;
  for (TmuxSession* t : {&one, &two}) {
    t->start("exec " + testing::shellQuote(kBin + "/KVT_BIL"));
    ASSERT_TRUE(t->waitFor("Pending Transactions:")) << t->captureText();
  }
  const pid_t poster = startPoster();
  ASSERT_GT(poster, 0);
  one.sendKey("F5");
  two.sendKey("F5");

  int backups = 0, midway = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (!(finished(one) && finished(two)) && std::chrono::steady_clock::now() < deadline) {
    const std::string dest = dir.file("b" + std::to_string(backups++));
    std::string out;
    ASSERT_EQ(testing::runAdmin("backup " + testing::shellQuote(dest), &out), 0) << out;
    EXPECT_NE(out.find("books agree"), std::string::npos) << out;
    // Checked once more, by a kvt-admin of its own in the backup's directory.
    std::string again;
    EXPECT_EQ(testing::runCommand("cd " + testing::shellQuote(dest) + " && " +
                                      testing::shellQuote(kBin + "/kvt-admin") + " check 2>&1",
                                  &again),
              0)
        << again;
    const Billed b = billedIn(dest);
    EXPECT_EQ(b.pending + b.billed, kPending);
    if (b.billed > 0 && b.pending > 0) ++midway;
    fs::remove_all(dest);
  }
  ASSERT_TRUE(finished(one) && finished(two)) << one.captureText() << "\n" << two.captureText();
  RecordProperty("backups", backups);
  RecordProperty("backups_while_billing", midway);
  EXPECT_GE(midway, 1) << "no backup was taken while the stations billed (" << backups << " backups)";

  int status = 0;
  ASSERT_EQ(kill(poster, SIGKILL), 0);
  waitpid(poster, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the poster stopped by itself with status " << WEXITSTATUS(status);
  const Billed office = billedIn(".");
  EXPECT_EQ(office.pending, 0);
  EXPECT_EQ(office.billed, kPending);
  EXPECT_GT(office.posted, 0) << "the poster posted nothing";

  // The last backup, with the stations still on their screens.
  std::string out;
  ASSERT_EQ(testing::runAdmin("backup " + testing::shellQuote(dir.file("last")), &out), 0) << out;
  const auto atLast = officeExport(".");
  EXPECT_EQ(officeExport(dir.file("last")), atLast);
  EXPECT_EQ(testing::runAdmin("restore " + testing::shellQuote(dir.file("last")), &out), 1) << out;
  EXPECT_NE(out.find("a station has the office's files open"), std::string::npos) << out;

  for (TmuxSession* t : {&one, &two}) {
    ASSERT_TRUE(t->kill(SIGKILL));
    ASSERT_TRUE(TmuxSession::waitUntil([&] { return !t->alive(); }));
  }
  // The office moves on, then gets the last backup back.
  ASSERT_EQ(importAccounts({account(900000001, "Later", 10, 0)}).rc, 0);
  ASSERT_NE(officeExport("."), atLast);
  ASSERT_EQ(testing::runAdmin("restore " + testing::shellQuote(dir.file("last")), &out), 0) << out;
  EXPECT_EQ(officeExport("."), atLast);
}

}  // namespace
}  // namespace kvt::admin
