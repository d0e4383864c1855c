// What still names an account in the other files: the account keeps its number
// and cannot be deleted while its patients, its transactions or a balance are
// there, so that no patient or transaction is left naming no account.
#include <climits>
#include <string>
#include <vector>

#include "accounts/accounts.h"
#include "shared/books.h"
#include "shared/look.h"

namespace kvt::acc {

AccountTies tiesOf(const Account& a) {
  AccountTies t;
  t.balance = balanceCents(a) != 0;
  PATIENT_DAT.clear();
  PAT.ACCT_ID = a.ACCT_ID;
  t.patients = PATIENT_DAT.get(PAT_A1_KEY).ok();
  TRANSACT_DAT.clear();
  TRA.ACCT_ID = a.ACCT_ID;
  TRA.DATE = INT32_MIN;
  TRANSACT_DAT.setValue(TRA_A1_KEY);
  t.transactions = TRANSACT_DAT.next().ok() && TRA.ACCT_ID == a.ACCT_ID;
  PATIENT_DAT.clear();
  TRANSACT_DAT.clear();
  return t;
}

void tellTies(const AccountTies& t) {
  std::vector<std::string> what;
  if (t.patients) what.emplace_back("patients");
  if (t.transactions) what.emplace_back("transactions");
  if (t.balance) what.emplace_back("a balance");
  std::string list;
  for (std::size_t i = 0; i < what.size(); ++i) list += (i == 0 ? "" : i + 1 == what.size() ? " and " : ", ") + what[i];
  // The longest text still fits on row 24 whole.
  look::notice("Not deleted: it still has " + list + " - Press any key", true);
}

}  // namespace kvt::acc
