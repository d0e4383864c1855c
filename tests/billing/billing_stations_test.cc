// Billing with real KVT_BIL processes in terminals on one office directory: two
// stations billing everything at once post every transaction once, and a
// station killed in the middle of its run leaves books that agree, with the
// rest billed by the next run; kvt-admin check run over and over while two
// stations bill finds the books agreeing every time. Another station holding an account while a run
// goes on gets every hold, also when the billing station is killed meanwhile.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "billing/billing.h"
#include "testing/pending_office.h"
#include "testing/station_process.h"
#include "testing/temp_dir.h"
#include "testing/tmux.h"

namespace kvt::bil {
namespace {

using testing::TmuxSession;

const std::string kBin = KVT_BIN_DIR;

struct Tally {
  long pending = 0, billed = 0, journalled = 0;
};

class BillingStations : public ::testing::Test {
 protected:
  // An office of `accounts` accounts with one patient each and `pending`
  // pending transactions, 60% charges, 30% payments, 10% adjustments.
  void makeOffice(int accounts, int pending) {
    for (RecordFile* f : {&ACCOUNT_DAT, &PATIENT_DAT, &TRANSACT_DAT, &EXPENSE_DAT}) ASSERT_TRUE(f->create());
    testing::addPendingOffice(ACCOUNT_DAT, PATIENT_DAT, TRANSACT_DAT, accounts, pending, 70000);
    for (RecordFile* f : {&ACCOUNT_DAT, &PATIENT_DAT, &TRANSACT_DAT, &EXPENSE_DAT}) f->close();
  }

  static Tally tally() {
    Tally t;
    EXPECT_TRUE(TRANSACT_DAT.open());
    EXPECT_TRUE(EXPENSE_DAT.open());
    {
      RecordFile::ReadScope scope(TRANSACT_DAT);
      TRANSACT_DAT.setPhysical();
      while (TRANSACT_DAT.next()) (TRA.STATUS.blank() ? t.pending : t.billed)++;
    }
    t.journalled = long(EXPENSE_DAT.records());
    TRANSACT_DAT.close();
    EXPENSE_DAT.close();
    return t;
  }

  static bool anyBilled() {
    EXPECT_TRUE(TRANSACT_DAT.open());
    TRANSACT_DAT.clear();
    TRA.STATUS = "*";
    bool found = static_cast<bool>(TRANSACT_DAT.get(TRA_S1_KEY));
    TRANSACT_DAT.close();
    return found;
  }

  static void startStation(TmuxSession& t) {
    t.start("exec " + testing::shellQuote(kBin + "/KVT_BIL"));
    ASSERT_TRUE(t.waitFor("Pending Transactions:")) << t.captureText();
  }

  static void expectBooksAgree() {
    std::string out;
    EXPECT_EQ(testing::runAdmin("check", &out), 0) << out;
    EXPECT_NE(out.find("books agree"), std::string::npos) << out;
  }

  testing::TempDir dir;
};

TEST_F(BillingStations, TwoStationsBillingEverythingAtOncePostEachTransactionOnce) {
  KVT_REQUIRE_TMUX();
  makeOffice(300, 6000);
  TmuxSession one, two;
  startStation(one);
  startStation(two);
  one.sendKey("F5");
  two.sendKey("F5");
  for (TmuxSession* t : {&one, &two})
    ASSERT_TRUE(t->waitFor("All PENDING ACCOUNTS were billed", TmuxSession::ms(60000))) << t->captureText();
  const Tally t = tally();
  EXPECT_EQ(t.pending, 0);
  EXPECT_EQ(t.billed, 6000);
  EXPECT_EQ(t.journalled, 2400);  // one entry per payment and adjustment, none twice
  expectBooksAgree();
}

TEST_F(BillingStations, AStationKilledWhileBillingLeavesAgreeingBooksAndTheNextRunBillsTheRest) {
  KVT_REQUIRE_TMUX();
  makeOffice(500, 20000);
  {
    TmuxSession station;
    startStation(station);
    station.sendKey("F5");
    ASSERT_TRUE(TmuxSession::waitUntil(anyBilled, TmuxSession::ms(30000)));
    ASSERT_TRUE(station.kill(SIGKILL));
    ASSERT_TRUE(TmuxSession::waitUntil([&] { return !station.alive(); }));
  }
  const Tally part = tally();
  EXPECT_GT(part.billed, 0);
  EXPECT_GT(part.pending, 0) << "the run ended before it was killed";
  expectBooksAgree();

  TmuxSession again;
  startStation(again);
  again.sendKey("F5");
  ASSERT_TRUE(again.waitFor("All PENDING ACCOUNTS were billed", TmuxSession::ms(60000))) << again.captureText();
  const Tally all = tally();
  EXPECT_EQ(all.pending, 0);
  EXPECT_EQ(all.billed, 20000);
  EXPECT_EQ(all.journalled, 8000);
  expectBooksAgree();
}

// The account's record as it stands in the file.
Account accountNow(std::int64_t id) {
  Account acc;
  RecordFile file(acc);
  EXPECT_TRUE(file.open());
  acc.ACCT_ID = Decimal<11, 0>::fromRaw(id);
  EXPECT_TRUE(file.get(ACC_ACCT_KEY));
  return acc;
}

// The station's holds each wait 1 s at most (its busy timeout; error 56 past
// it): a run that did not let it in would keep it waiting for the whole run.
TEST_F(BillingStations, AStationHoldingAnAccountDuringBillAllGetsEveryHold) {
  KVT_REQUIRE_TMUX();
  makeOffice(600, 60000);
  TmuxSession biller;
  startStation(biller);
  biller.sendKey("F5");
  ASSERT_TRUE(TmuxSession::waitUntil(anyBilled, TmuxSession::ms(30000)));
  testing::StationProcess station({"hold-often", "100000000", "8", "1000"});
  EXPECT_EQ(station.line(), "ready\n");
  EXPECT_EQ(station.line(), "done\n");
  EXPECT_EQ(station.wait(), 0) << "a hold of the station was kept waiting past its timeout";
  EXPECT_EQ(biller.captureText().find("All PENDING ACCOUNTS were billed"), std::string::npos)
      << "the run ended before the station's holds: they met no run";
  ASSERT_TRUE(biller.waitFor("All PENDING ACCOUNTS were billed", TmuxSession::ms(120000))) << biller.captureText();
  const Tally t = tally();
  EXPECT_EQ(t.pending, 0);
  EXPECT_EQ(t.billed, 60000);
  EXPECT_EQ(accountNow(100000000).ZIP4, 7) << "the station's last write stands";
  expectBooksAgree();
}

TEST_F(BillingStations, AStationWaitingWhenTheBillingStationIsKilledGetsItsHold) {
  KVT_REQUIRE_TMUX();
  makeOffice(500, 20000);
  TmuxSession biller;
  startStation(biller);
  biller.sendKey("F5");
  ASSERT_TRUE(TmuxSession::waitUntil(anyBilled, TmuxSession::ms(30000)));
  Account acc;
  RecordFile ACCOUNT(acc);
  ASSERT_TRUE(ACCOUNT.open());
  // Stations in turn until one is seen waiting, then the biller dies under it.
  std::unique_ptr<testing::StationProcess> station;
  for (int tries = 0; tries < 20 && !station; ++tries) {
    auto s = std::make_unique<testing::StationProcess>(std::vector<std::string>{"hold-wait", "100000000"});
    ASSERT_EQ(s->line(), "ready\n");
    if (TmuxSession::waitUntil([&] { return ACCOUNT.othersWaiting(); }, TmuxSession::ms(2000))) station = std::move(s);
    else EXPECT_EQ(s->wait(), 0);
  }
  ASSERT_TRUE(station) << "no station was seen waiting during the run";
  ASSERT_TRUE(biller.kill(SIGKILL));
  EXPECT_NE(station->line(), "") << "the waiting station got its hold";
  EXPECT_EQ(station->wait(), 0);
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return !biller.alive(); }));
  ACCOUNT.close();
  EXPECT_EQ(accountNow(100000000).EMPLOYMENT, "CHILD AFTER WAIT");
  const Tally part = tally();
  EXPECT_GT(part.billed, 0);
  EXPECT_GT(part.pending, 0) << "the run ended before it was killed";
  expectBooksAgree();
}

TEST_F(BillingStations, CheckRunWhileTwoStationsBillFindsTheBooksAgreeingEveryTime) {
  KVT_REQUIRE_TMUX();
  makeOffice(500, 40000);
  TmuxSession one, two;
  startStation(one);
  startStation(two);
  one.sendKey("F5");
  two.sendKey("F5");
  ASSERT_TRUE(TmuxSession::waitUntil(anyBilled, TmuxSession::ms(30000)));
  auto finished = [](const TmuxSession& t) {
    return t.captureText().find("All PENDING ACCOUNTS were billed") != std::string::npos;
  };
  int duringBilling = 0;
  for (int run = 0; run < 200 && !(finished(one) && finished(two)); ++run) {
    std::string out;
    EXPECT_EQ(testing::runAdmin("check", &out), 0) << "run " << run << ":\n" << out;
    EXPECT_NE(out.find("books agree"), std::string::npos) << out;
    if (!(finished(one) && finished(two))) ++duringBilling;  // the whole check ran while they billed
  }
  EXPECT_GT(duringBilling, 0) << "billing ended before a check could run during it";
  for (TmuxSession* t : {&one, &two})
    ASSERT_TRUE(t->waitFor("All PENDING ACCOUNTS were billed", TmuxSession::ms(120000))) << t->captureText();
  EXPECT_EQ(tally().pending, 0);
  expectBooksAgree();
}

}  // namespace
}  // namespace kvt::bil
