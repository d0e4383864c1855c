// KVT_DEF, the definitions program: its record buffers and files (one of each
// per data file, shared by all its procedures) and its procedures.
#pragma once

#include "runtime/base/types.h"
#include "runtime/store/store.h"
#include "shared/program.h"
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

// ---- The program's frame and screens ----------------------------------------

// The definition type DEF_TBL lists and DEF_UPD gives to new records: "B"
// habits, "G" general and "M" medication allergies, "C" chest, "H" heart, "A"
// abdomen, "U" uro / gyn, "E" extremities. Set before every call of DEF_TBL.
inline Str<1> SELECTED_TYPE;

// Start-up: opens (creating when missing) the five data files and PRINT.SET,
// and LOGO.SET when it is there. Failed after telling the user on stderr why a
// file cannot be used.
StartUp openFiles();

// The menu, the program's home screen; eXit hands over to KVT_MNU (a failed
// hand-over keeps the menu).
void DEF_MNU();
// The physical-exam menu: the five examination lists.
void PHY_MNU();

// Procedures: the list (the superbill form's lookup BPRO_TBL is the same
// procedure: called with the request code 4 Enter picks) and its form.
void PROC_TBL();
void BPRO_TBL();
void PROC_UPD();

// Diagnoses: the list, the superbill form's lookup (no Del, Enter only picks),
// the selection list of the medication form (Enter picks) and the form.
void DIA_TBL();
void BDIA_TBL();
void DIA_SEL();
void DIA_UPD();

// Medications: the list (two medications a page, four rows each) and the form,
// which saves the record from its contraindication fields.
void MED_TBL();
void MED_UPD();

// General definitions of SELECTED_TYPE: the list (in memory, by code) and the form.
void DEF_TBL();
void DEF_UPD();

// The superbill's lines: the list (F4 prints a sample) and the form.
void SUPERBILL();
void SBIL_UPD();

}  // namespace kvt::def
