// PAY_BILL: bills every pending transaction of the current account (charges,
// payments and adjustments alike) by the shared posting steps, without
// recording visits. The account's pending transactions are found through
// TRA:BILL_KEY and billed in date order; each posting is atomic, and one that
// another station billed meanwhile is left alone.
#include <climits>
#include <vector>

#include "accounts/accounts.h"
#include "runtime/screen/console.h"
#include "shared/now_billing.h"
#include "shared/posting.h"

namespace kvt::acc {
namespace {

// The record pointers of the account's pending transactions, in date order.
std::vector<RecPtr> pendingOf(Decimal<11, 0> account, Status* failed) {
  std::vector<RecPtr> found;
  TRANSACT_DAT.clear();
  TRA.ACCT_ID = account;
  TRA.DATE = INT32_MIN;
  TRANSACT_DAT.setValue(TRA_BILL_KEY);
  RecordFile::ReadScope scope(TRANSACT_DAT);
  for (;;) {
    Status st = TRANSACT_DAT.next();
    if (!st) {
      if (!st.isEndOfFile()) *failed = st;
      break;
    }
    if (!TRA.STATUS.blank() || TRA.ACCT_ID != account) break;
    found.push_back(TRANSACT_DAT.pointer());
  }
  return found;
}

}  // namespace

void PAY_BILL() {
  const Decimal<11, 0> account = ACC.ACCT_ID;
  Posting posting({ACCOUNT_DAT, nullptr, TRANSACT_DAT, EXPENSE_DAT});
  BillingRun run(posting);
  {
    NowBilling window;
    window.show(account);
    Status failed;
    const std::vector<RecPtr> pending = pendingOf(account, &failed);
    if (!failed) run.stop(failed.text());
    for (RecPtr p : pending)
      if (!run.stopped().empty() || run.bill(p).kind == BillResult::Failed) break;
    if (run.stopped().empty()) ignoreStatus(run.finish(), "a failed commit is the run's stopped(), told below");
  }
  console::beep();
  tellNotBilled(run);
}

}  // namespace kvt::acc
