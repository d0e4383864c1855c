// Procedures the account table and form call through their function keys whose
// screens come with later parts of the program (payments, receipts, labels,
// invoice messages, ledger). Until then the key returns at once, and the table
// or form goes on as after any called procedure.
#include "accounts/accounts.h"

namespace kvt::acc {

void PAY_TBL() {}
void RECEIPT() {}
void ACC_LBL() {}
void MSG_TBL() {}
void ACCT_HDR() {}

}  // namespace kvt::acc
