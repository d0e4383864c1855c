/*
 * Binds the members of Account to the fields and keys of the stored record, so that generic file
 * code can work from the layout alone.
 */
#include "shared/records/account.h"

namespace kvt {

// NAME_KEY ends in ACCT_ID so that two guarantors of the same name still have different entries
// under a unique key. The keys stand in the order of the KeyId numbers in the header, 0 and 1.
const Layout& Account::layout() {
  // The 141 is the stored size: texts 105, Longs 8, Shorts 4, decimals 24.
  static const Layout L = layoutOf<Account>("ACCOUNT.DAT", "ACC", 141)
                              .field(KVT_FIELD(Account, ACCT_ID))
                              .field(KVT_FIELD(Account, ADDRESS))
                              .field(KVT_FIELD(Account, CITY))
                              .field(KVT_FIELD(Account, STATE))
                              .field(KVT_FIELD(Account, ZIP))
                              .field(KVT_FIELD(Account, ZIP4))
                              .field(KVT_FIELD(Account, PHONE))
                              .field(KVT_FIELD(Account, FIRST))
                              .field(KVT_FIELD(Account, LAST))
                              .field(KVT_FIELD(Account, SEX))
                              .field(KVT_FIELD(Account, EMPLOYMENT))
                              .field(KVT_FIELD(Account, CHARGES))
                              .field(KVT_FIELD(Account, PAYMENTS))
                              .field(KVT_FIELD(Account, INSURANCE1))
                              .field(KVT_FIELD(Account, INSURANCE2))
                              .key("ACCT_KEY", {"ACCT_ID"}, KeyRule::Unique)
                              .key("NAME_KEY", {"LAST", "FIRST", "ACCT_ID"}, KeyRule::Unique, KeyCase::Insensitive)
                              .build();
  return L;
}

}  // namespace kvt
