// BILL_ONE and BILL_ALL: billing the current transaction, or every pending
// transaction of TRANSACT.DAT, by the posting steps of shared/posting.h.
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

void BILL_ALL() {
  Posting posting(billingFiles());
  BillingRun run(posting);
  {
    NowBilling window;
    window.show(TRA.ACCT_ID);
    // Record order, not key order: a posting changes TRA:BILL_KEY of the record.
    TRANSACT_DAT.setPhysical();
    for (;;) {
      Status st = TRANSACT_DAT.next();
      if (!st) {
        if (!st.isEndOfFile()) run.stop(st.text());
        break;
      }
      if (!TRA.STATUS.blank()) continue;
      window.show(TRA.ACCT_ID);
      if (run.bill(TRANSACT_DAT.pointer()).kind == BillResult::Failed) break;
    }
    if (run.stopped().empty()) ignoreStatus(run.finish(), "a failed commit is the run's stopped(), told below");
  }
  if (!tellNotBilled(run))
    look::notice(
        {{10, "All PENDING ACCOUNTS were billed"}, {43, "...", false, true}, {47, "Press any key to continue"}});
}

}  // namespace kvt::bil
