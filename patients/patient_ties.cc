// What a patient's number ties it to: its transactions name it by patient and
// account number, so while any is there the patient keeps its account and
// member and is not deleted; and the members an account already has, from
// which a new member's digit is proposed.
#include <climits>

#include "patients/patients.h"

namespace kvt::pat {

bool hasTransactions(Decimal<13, 0> patient) {
  TRANSACT_DAT.clear();
  TRA.PAT_ID = patient;
  TRA.DATE = INT32_MIN;
  TRANSACT_DAT.setValue(TRA_PAT_KEY);
  const bool any = TRANSACT_DAT.next().ok() && TRA.PAT_ID == patient;
  TRANSACT_DAT.clear();
  return any;
}

int freeMember(Decimal<11, 0> account, Decimal<13, 0> self) {
  const Patient kept = PAT;
  bool used[10] = {};
  PATIENT_DAT.clear();
  PAT.ACCT_ID = account;
  PATIENT_DAT.setValue(PAT_ACCT_KEY);
  {
    RecordFile::ReadScope scope(PATIENT_DAT);
    while (PATIENT_DAT.next() && PAT.ACCT_ID == account) {
      const std::int64_t member = PAT.PAT_ID.raw() - account.raw() * 10;
      if (member >= 0 && member <= 9 && PAT.PAT_ID != self) used[member] = true;
    }
  }
  PAT = kept;
  for (int m = 0; m < 10; ++m)
    if (!used[m]) return m;
  return -1;
}

}  // namespace kvt::pat
