// KVT_DEF, the definitions program: its record buffers and files (one of each
// per data file, shared by all its procedures) and its procedures.
#pragma once

#include "runtime/store.h"
#include "runtime/types.h"
#include "shared/records/defines.h"
#include "shared/records/diagnos.h"
#include "shared/records/logo_set.h"
#include "shared/records/medicat.h"
#include "shared/records/print_set.h"
#include "shared/records/proced.h"
#include "shared/records/sbill.h"

namespace kvt::def {

// Record buffers, named by the files' prefixes.
inline Procedure PRO;
inline Diagnosis DIA;
inline Medication MED;
inline Definition DEF;
inline SuperbillLine BIL;
inline LogoSet LOGO;
inline PrintSet PRINT;

inline RecordFile PROCED_DAT{PRO};
inline RecordFile DIAGNOS_DAT{DIA};
inline RecordFile MEDICAT_DAT{MED};
inline RecordFile DEFINES_DAT{DEF};
inline RecordFile SBILL_DAT{BIL};
inline RecordFile LOGO_SET{LOGO};
inline RecordFile PRINT_SET{PRINT};

// The superbill printout: the letterhead, the diagnosis and procedure lines of
// SBILL.DAT and the closing block, to the printer.
void BIL_LPT();

}  // namespace kvt::def
