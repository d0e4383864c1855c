// Opening balances: the totals that accounts brought along when they were
// imported (an office moving to the suite with its balances and without the
// history behind them), kept in kvt-admin's own file OPENING.DAT, which the four
// programs never open. kvt-admin check verifies ACC:CHARGES = opening charges +
// the billed charges and ACC:PAYMENTS = opening payments + the billed payments
// less the billed adjustments; kvt-admin export OPENING.DAT shows them.
//
//  1. One record per account imported with a non-zero ACC:CHARGES or
//     ACC:PAYMENTS, keyed by the account's record pointer in ACCOUNT.DAT. Record
//     pointers are never reused, so an account added later (through the
//     programs) never meets another's opening balance: its opening balances are
//     zero.
//  2. The records are written in the import's own transaction, together with the
//     accounts: all or nothing.
//  3. No record layout of the suite changes. OPN:ACCT_ID is the account's number
//     when it was imported and OPN:IMPORTED the day of the import, both shown by
//     the export; the balance belongs to the account's record, whatever its
//     number becomes.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/store/layout.h"
#include "runtime/store/store.h"

namespace kvt::admin {

struct Opening {
  Long ACC_PTR = 0;  // the account's record pointer in ACCOUNT.DAT
  Decimal<11, 0> ACCT_ID;
  Decimal<11, 0> CHARGES;
  Decimal<9, 2> PAYMENTS;
  Long IMPORTED = 0;  // day number

  static const Layout& layout();
};

inline constexpr KeyId<Opening> OPN_PTR_KEY{0};

// Every opening balance, by the account's record pointer. A missing OPENING.DAT
// holds none; one the store refuses is an error. readOnly: opened for reading only
// (an office this user may not write).
Status readOpenings(std::unordered_map<RecPtr, Opening>* out, bool readOnly = false);

// The opening balances that an import into ACCOUNT.DAT writes beside the accounts.
class OpeningImport {
 public:
  // Before an import into ACCOUNT.DAT writes: opens OPENING.DAT, creating it
  // when missing. For any other file, nothing.
  Status prepare(const Layout& target);
  // The file to take into the import's transaction; nullptr when none.
  RecordFile* file() { return used_ ? &file_ : nullptr; }
  // Inside the transaction: the account record just added at pointer p.
  Status added(RecPtr p, const void* account);
  // After the import: closes the file; one that prepare() created is removed
  // again when the import failed or kept no opening balance.
  void finish(bool imported);
  int kept() const { return kept_; }

 private:
  Opening OPN;
  RecordFile file_{OPN};
  bool used_ = false, created_ = false;
  int kept_ = 0;
};

}  // namespace kvt::admin
