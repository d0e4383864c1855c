/*
 * Describes the transaction record and its seven keys, which give the same records by account,
 * date, status, doctor or patient. The order of the key calls matches the KeyId constants 0 to 6
 * in the header, so a new key belongs at the end of both.
 */
#include "shared/records/transact.h"

namespace kvt {

const Layout& Transact::layout() {
  // PAT_KEY ignores case, so types "c" and "C" collide there when patient, date and TRAN are
  // equal. BILL_KEY starts with STATUS, which keeps the pending transactions together, grouped by
  // account and then by date.
  static const Layout L = layoutOf<Transact>("TRANSACT.DAT", "TRA", 69)
                              .field(KVT_FIELD(Transact, PAT_ID))
                              .field(KVT_FIELD(Transact, ACCT_ID))
                              .field(KVT_FIELD(Transact, DOC_ID))
                              .field(KVT_FIELD(Transact, INS_CODE))
                              .field(KVT_DATE(Transact, DATE))
                              .field(KVT_FIELD(Transact, TYPE))
                              .field(KVT_FIELD(Transact, TRAN))
                              .field(KVT_FIELD(Transact, STATUS))
                              .field(KVT_FIELD(Transact, AMOUNT))
                              .field(KVT_FIELD(Transact, DESCR))
                              .key("A1_KEY", {"ACCT_ID", "DATE", "STATUS"}, KeyRule::Duplicates)
                              .key("I1_KEY", {"DATE", "STATUS"}, KeyRule::Duplicates)
                              .key("S1_KEY", {"STATUS"}, KeyRule::Duplicates)
                              .key("D1_KEY", {"DOC_ID", "DATE"}, KeyRule::Duplicates)
                              .key("PAT_KEY", {"PAT_ID", "DATE", "TRAN", "TYPE"}, KeyRule::Unique, KeyCase::Insensitive)
                              .key("ACCT_KEY", {"ACCT_ID", "PAT_ID", "DATE", "TYPE", "TRAN"}, KeyRule::Unique)
                              .key("BILL_KEY", {"STATUS", "ACCT_ID", "DATE"}, KeyRule::Duplicates)
                              .build();
  return L;
}

}  // namespace kvt
