// BILL_ONE and BILL_ALL: billing the current transaction, or every pending
// transaction of TRANSACT.DAT, by the posting steps of shared/posting.h.
#include <algorithm>
#include <cstdint>

#include "billing/billing.h"
#include "runtime/screen/console.h"
#include "shared/look.h"
#include "shared/now_billing.h"

namespace kvt::bil {

BillResult::Kind BILL_ONE() {
  BillResult r;
  {
    NowBilling window;
    window.show(TRA.ACCT_ID);
    if (!TRA.STATUS.blank()) return BillResult::NotPending;  // already billed
    Posting posting(billingFiles());
    r = posting.billOne(TRANSACT_DAT.pointer());
    window.show(TRA.ACCT_ID);
  }
  // Nothing is billed without the user hearing why.
  if (r.kind == BillResult::Refused || r.kind == BillResult::Failed)
    look::notice("Not billed: " + r.why + " - Press any key");
  return r.kind;
}

// The pending transactions in record order, from TRA:S1_KEY (PendingWalk): the
// billed history is not read, and each posting reads its transaction once.
void BILL_ALL() {
  Posting posting(billingFiles());
  BillingRun run(posting);
  {
    NowBilling window;
    window.show(TRA.ACCT_ID);
    const std::int64_t atStart = PendingWalk::pendingNow(TRANSACT_DAT);
    window.progress(0, atStart);
    window.present();
    PendingWalk walk(TRANSACT_DAT, [&] { window.tick(); });
    for (RecPtr p; walk.next(&p);) {
      if (run.bill(p).kind == BillResult::Failed) break;
      window.show(TRA.ACCT_ID);
      window.progress(run.billed(), std::max(atStart, walk.found()));
    }
    if (!walk.status() && run.stopped().empty()) run.stop(walk.status().text());
    if (run.stopped().empty()) ignoreStatus(run.finish(), "a failed commit is the run's stopped(), told below");
    // A key entry that could not be read: the others are billed, the user is told.
    if (!walk.damaged().empty() && run.stopped().empty()) run.stop(walk.damaged());
  }
  if (!tellNotBilled(run))
    look::notice(
        {{10, "All PENDING ACCOUNTS were billed"}, {43, "...", false, true}, {47, "Press any key to continue"}});
}

}  // namespace kvt::bil
