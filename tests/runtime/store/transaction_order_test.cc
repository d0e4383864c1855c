// Two processes writing the same two files together, each with its record files
// laid out in memory the other way round: a transaction takes its files' locks in
// one order everywhere, so neither ever holds one file while waiting for the
// other's (which would stall both until one of them failed with error 56).
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "runtime/store/store.h"
#include "shared/records/account.h"
#include "shared/records/expense.h"
#include "testing/temp_dir.h"

namespace kvt {
namespace {

constexpr int kPostings = 300;

// kPostings transactions, each adding 1 to account 1's charges and one journal
// entry. true when every one was committed.
template <class Files>
bool post(Files& f) {
  store::setBusyTimeoutMs(2000);
  if (!f.account.open() || !f.expense.open()) return false;
  for (int i = 0; i < kPostings; ++i) {
    Transaction txn{&f.account, &f.expense};
    if (!txn.begin()) return false;
    f.ACC.ACCT_ID = 1;
    if (!f.account.get(ACC_ACCT_KEY)) return false;
    f.ACC.CHARGES += Decimal<11, 0>(1);
    if (!f.account.put()) return false;
    f.expense.clear();
    f.EXP.TYPE = "X";
    if (!f.expense.add() || !txn.commit()) return false;
  }
  return true;
}

struct AccountFirst {
  Account ACC;
  Expense EXP;
  RecordFile account{ACC}, expense{EXP};
};
struct ExpenseFirst {
  Account ACC;
  Expense EXP;
  RecordFile expense{EXP}, account{ACC};
};

TEST(TransactionOrderTest, TwoProcessesWithTheirFilesTheOtherWayRoundNeverStallEachOther) {
  testing::TempDir dir;
  {
    Account ACC;
    Expense EXP;
    RecordFile account(ACC), expense(EXP);
    ASSERT_TRUE(account.create());
    ASSERT_TRUE(expense.create());
    account.clear();
    ACC.ACCT_ID = 1;
    ASSERT_TRUE(account.add());
  }
  pid_t child = fork();
  if (child == 0) {
    ExpenseFirst f;
    _exit(post(f) ? 0 : 1);
  }
  AccountFirst f;
  EXPECT_TRUE(post(f));
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  f.ACC.ACCT_ID = 1;
  ASSERT_TRUE(f.account.get(ACC_ACCT_KEY));
  EXPECT_EQ(f.ACC.CHARGES.whole(), 2 * kPostings);
  EXPECT_EQ(f.expense.records(), 2 * kPostings);
}

}  // namespace
}  // namespace kvt
