// What still names a doctor in the other files, and the first free doctor
// number. A doctor that transactions or journal entries name keeps its number
// and is not deleted, so that none of them is left naming nobody.
#include <climits>
#include <string>

#include "doctors/doctors.h"
#include "shared/look.h"

namespace kvt::doc {
namespace {

// Whether the first record of f at or after the key value in its buffer has the
// doctor number; `read` is the buffer's doctor field.
bool named(RecordFile& f, FileKey key, Byte doctor, const Byte& read, Status& error) {
  f.setValue(key);
  Status st = f.next();
  if (st) return read == doctor;
  if (!st.isEndOfFile() && error.ok()) error = st;
  return false;
}

}  // namespace

DoctorTies tiesOf(Byte number) {
  DoctorTies t;
  TRANSACT_DAT.clear();
  TRA.DOC_ID = number;
  TRA.DATE = INT32_MIN;
  t.transactions = named(TRANSACT_DAT, TRA_D1_KEY, number, TRA.DOC_ID, t.error);
  EXPENSE_DAT.clear();
  EXP.DOC_ID = number;
  EXP.DATE = INT32_MIN;
  t.journal = named(EXPENSE_DAT, EXP_D1_KEY, number, EXP.DOC_ID, t.error);
  TRANSACT_DAT.clear();
  EXPENSE_DAT.clear();
  return t;
}

void tellTies(const DoctorTies& t, const std::string& what) {
  if (!t.error.ok()) {
    look::notice(what + ": " + t.error.text() + " - Press any key", true);
    return;
  }
  const std::string who = t.transactions && t.journal ? "transactions and journal entries"
                          : t.transactions            ? "transactions"
                                                      : "journal entries";
  look::notice(what + ": " + who + " name it - Press any key", true);
}

Byte firstFreeNumber() {
  // DOC:REC_KEY in order: the first gap in 1, 2, 3 ... is the number.
  DOCTOR_DAT.clear();
  DOCTOR_DAT.set(DOC_REC_KEY);
  int expected = 1;
  {
    RecordFile::ReadScope scope(DOCTOR_DAT);
    while (expected <= 99 && DOCTOR_DAT.next()) {
      if (DOC.REC_ID > expected) break;
      if (DOC.REC_ID == expected) ++expected;
    }
  }
  DOCTOR_DAT.clear();
  return expected <= 99 ? Byte(expected) : Byte(0);
}

}  // namespace kvt::doc
