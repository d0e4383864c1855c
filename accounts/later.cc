// Procedures the account table and form call through their function keys whose
// screens come with later parts of the program (receipts, invoice messages,
// ledger). Until then the key returns at once, and the table or form goes on as
// after any called procedure.
#include "accounts/accounts.h"

namespace kvt::acc {

void RECEIPT() {}
void MSG_TBL() {}
void ACCT_HDR() {}

}  // namespace kvt::acc
