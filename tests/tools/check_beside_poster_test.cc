// kvt-admin check run over and over while another station (a child process)
// commits postings across ACCOUNT.DAT and TRANSACT.DAT in a loop: each posting
// adds a billed charge of one dollar and that dollar to the account's charges in
// one transaction, so the books agree at every moment between two commits, and
// a check that saw one file before a commit and the other after it would report
// the account's charges. Real files in a temporary directory.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "runtime/store/store.h"
#include "shared/records/account.h"
#include "shared/records/expense.h"
#include "shared/records/patient.h"
#include "shared/records/transact.h"
#include "testing/station_process.h"
#include "testing/temp_dir.h"
#include "tools/admin_harness.h"

namespace kvt::admin {
namespace {

using Clock = std::chrono::steady_clock;

std::int64_t transactions() {
  Transact TRA;
  RecordFile TRANSACT(TRA);
  EXPECT_TRUE(TRANSACT.open());
  return TRANSACT.records();
}

TEST(CheckBesideAPosterTest, NeverReportsAPostingCommittedWhileItRuns) {
  testing::TempDir dir;
  {
    Account ACC;
    Patient PAT;
    Transact TRA;
    Expense EXP;
    RecordFile ACCOUNT(ACC), PATIENT(PAT), TRANSACT(TRA), EXPENSE(EXP);
    for (RecordFile* f : {&ACCOUNT, &PATIENT, &TRANSACT, &EXPENSE}) ASSERT_TRUE(f->create());
    ACC.ACCT_ID = 1;
    ACC.LAST = "POSTED";
    ASSERT_TRUE(ACCOUNT.add());
    PAT.PAT_ID = 10;
    PAT.ACCT_ID = 1;
    PAT.LAST = "POSTED";
    ASSERT_TRUE(PATIENT.add());
  }
  testing::StationProcess poster({"post-forever"});
  ASSERT_EQ(poster.line(), "ready\n");
  const std::int64_t before = transactions();
  const auto until = Clock::now() + std::chrono::seconds(60);
  int runs = 0;
  while (Clock::now() < until && (runs < 30 || transactions() - before < 100)) {
    Result r = admin({"check"});
    ASSERT_EQ(r.rc, 0) << "run " << runs << ":\n" << r.out << r.err;
    EXPECT_NE(r.out.find("books agree"), std::string::npos) << r.out;
    ++runs;
  }
  poster.kill();
  EXPECT_GE(transactions() - before, 100) << "the poster committed beside the checks";
  Result last = admin({"check"});
  EXPECT_EQ(last.rc, 0) << last.out << last.err;
}

}  // namespace
}  // namespace kvt::admin
