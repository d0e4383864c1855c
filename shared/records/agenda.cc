/*
 * Describes the stored contact record, its separate memo and its one key. The layout is built on
 * the first call, and later calls return the same object.
 */
#include "shared/records/agenda.h"

namespace kvt {

// DOB is a plain Long in the struct; KVT_DATE is what marks it as a date in the layout.
const Layout& Contact::layout() {
  // The 178 is made up of texts 154, three Longs 12 and two phone numbers 12. The 80 characters of
  // OBSERVATII are not in it, as a memo is declared apart from the fields.
  static const Layout L = layoutOf<Contact>("AGENDA.DAT", "CLT", 178)
                              .field(KVT_FIELD(Contact, FIRST))
                              .field(KVT_FIELD(Contact, LAST))
                              .field(KVT_DATE(Contact, DOB))
                              .field(KVT_FIELD(Contact, TITLE))
                              .field(KVT_FIELD(Contact, COMPANY))
                              .field(KVT_FIELD(Contact, POSITION))
                              .field(KVT_FIELD(Contact, ADDRESS))
                              .field(KVT_FIELD(Contact, CITY))
                              .field(KVT_FIELD(Contact, STATE))
                              .field(KVT_FIELD(Contact, ZIP))
                              .field(KVT_FIELD(Contact, ZIP4))
                              .field(KVT_FIELD(Contact, COUNTRY))
                              .field(KVT_FIELD(Contact, PHONE1))
                              .field(KVT_FIELD(Contact, PHONE2))
                              .field(KVT_FIELD(Contact, KEYWORD))
                              .memo(KVT_MEMO(Contact, OBSERVATII))
                              .key("ZIP_KEY", {"ZIP", "LAST"}, KeyRule::Duplicates)
                              .build();
  return L;
}

}  // namespace kvt
