/*
 * Describes the patient record: a chain of calls registers the members one after another, then the
 * memo and the keys, and build() turns the chain into the finished layout. The text passed for a
 * key part is the name of a registered field, so renaming a member means changing the keys that
 * use it as well.
 */
#include "shared/records/patient.h"

namespace kvt {

const Layout& Patient::layout() {
  // KVT_DATE sets the dates apart from other numbers, which the member type alone cannot do: DOB
  // and ZIP are both Long. PAT_ID closes NAME_KEY and ACCT_KEY and makes them unique, since family
  // members share a last name and an account. Members 0 and 1 of account 222 have the numbers 2220
  // and 2221, so they stay apart and in member order. A1_KEY holds the account alone and must
  // therefore allow duplicates.
  static const Layout L = layoutOf<Patient>("PATIENT.DAT", "PAT", 326)
                              .field(KVT_FIELD(Patient, FIRST))
                              .field(KVT_FIELD(Patient, LAST))
                              .field(KVT_FIELD(Patient, SEX))
                              .field(KVT_DATE(Patient, DOB))
                              .field(KVT_FIELD(Patient, ACCT_ID))
                              .field(KVT_FIELD(Patient, ADDRESS))
                              .field(KVT_FIELD(Patient, CITY))
                              .field(KVT_FIELD(Patient, STATE))
                              .field(KVT_FIELD(Patient, ZIP))
                              .field(KVT_FIELD(Patient, ZIP4))
                              .field(KVT_FIELD(Patient, PHON_HOME))
                              .field(KVT_FIELD(Patient, PHON_WORK))
                              .field(KVT_FIELD(Patient, EMPLOYMENT))
                              .field(KVT_FIELD(Patient, RELATIVE))
                              .field(KVT_FIELD(Patient, PHON_REL))
                              .field(KVT_FIELD(Patient, REFER_NAME))
                              .field(KVT_FIELD(Patient, REFER_ADDR))
                              .field(KVT_DATE(Patient, LAST_APPT))
                              .field(KVT_FIELD(Patient, HABIT1))
                              .field(KVT_FIELD(Patient, HABIT2))
                              .field(KVT_FIELD(Patient, HABIT3))
                              .field(KVT_FIELD(Patient, FAMILY))
                              .field(KVT_FIELD(Patient, ALERGY_GEN))
                              .field(KVT_FIELD(Patient, ALERGY_MED))
                              .field(KVT_DATE(Patient, APPT_DATE))
                              .field(KVT_FIELD(Patient, PAT_ID))
                              .memo(KVT_MEMO(Patient, OBSERV))
                              .key("PAT_KEY", {"PAT_ID"}, KeyRule::Unique)
                              .key("NAME_KEY", {"LAST", "ACCT_ID", "PAT_ID"}, KeyRule::Unique)
                              .key("ACCT_KEY", {"ACCT_ID", "PAT_ID"}, KeyRule::Unique)
                              .key("A1_KEY", {"ACCT_ID"}, KeyRule::Duplicates)
                              .build();
  return L;
}

}  // namespace kvt
