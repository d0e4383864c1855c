// An office for tests of several billing stations: accounts numbered from
// 100000000 with one patient each, and pending transactions spread over them
// (60% charges, 30% payments, 10% adjustments), written in one transaction.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/store/store.h"
#include "shared/records/account.h"
#include "shared/records/patient.h"
#include "shared/records/transact.h"

namespace kvt::testing {

inline std::int64_t pendingOfficeAccount(int a) { return 100000000 + a; }

// REQUIRES: the three files open, with the records of their layouts as buffers.
inline void addPendingOffice(RecordFile& account, RecordFile& patient, RecordFile& transact, int accounts, int pending,
                             Date lastVisit = 0) {
  Account& ACC = *static_cast<Account*>(account.buffer());
  Patient& PAT = *static_cast<Patient*>(patient.buffer());
  Transact& TRA = *static_cast<Transact*>(transact.buffer());
  Transaction txn{&account, &patient, &transact};
  ASSERT_TRUE(txn.begin());
  for (int a = 0; a < accounts; ++a) {
    account.clear();
    ACC.ACCT_ID = Decimal<11, 0>::fromRaw(pendingOfficeAccount(a));
    ACC.LAST = "Station" + std::to_string(a);
    ASSERT_TRUE(account.add());
    patient.clear();
    PAT.ACCT_ID = ACC.ACCT_ID;
    PAT.PAT_ID = Decimal<13, 0>::fromRaw(pendingOfficeAccount(a) * 10);
    PAT.APPT_DATE = lastVisit;
    ASSERT_TRUE(patient.add());
  }
  for (int i = 0; i < pending; ++i) {
    const std::int64_t id = pendingOfficeAccount(i % accounts);
    transact.clear();
    TRA.ACCT_ID = Decimal<11, 0>::fromRaw(id);
    TRA.PAT_ID = Decimal<13, 0>::fromRaw(id * 10);
    TRA.DATE = 69000 + i / accounts;
    const int k = i % 10;
    TRA.TYPE = k < 6 ? "C" : k < 9 ? "P" : "A";
    TRA.TRAN = 1;
    TRA.DOC_ID = Byte(1 + i % 3);
    TRA.AMOUNT = Decimal<9, 2>::fromRaw(100 + (i * 37) % 50000);
    ASSERT_TRUE(transact.add());
  }
  ASSERT_TRUE(txn.commit());
}

}  // namespace kvt::testing
