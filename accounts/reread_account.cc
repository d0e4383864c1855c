// The account as it is on file now.
#include "accounts/accounts.h"

namespace kvt::acc {

void rereadAccount(Decimal<11, 0> account) {
  const Account held = ACC;
  ACC.ACCT_ID = account;
  if (!ACCOUNT_DAT.get(ACC_ACCT_KEY)) ACC = held;
}

}  // namespace kvt::acc
