// KVT_AGD, the agenda program: its record buffer and file, shared by all its
// procedures, and its procedures. The dialing (COMM1, DIAL_PHONE, DIAL_NAME)
// is in dial.h.
#pragma once

#include "runtime/base/types.h"
#include "runtime/store/store.h"
#include "shared/records/agenda.h"

namespace kvt::agd {

// The record buffer, named by the file's prefix, and its file.
inline Contact CLT;
inline RecordFile AGENDA_DAT{CLT};

// The contact table and the contact form.
void AGENDA();
void AGD_UPD();
// The selection criteria screen, and the printouts: labels and envelopes for
// the selected contacts (they call AGD_SEL first) or for the contact in the
// buffer, and the form letters.
void AGD_SEL();
void AGD_LBLS();
void AGD_ENVS();
void AGD_LBL();
void AGD_ENVL();
void MAIL_MERGE();

}  // namespace kvt::agd
