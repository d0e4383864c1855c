// KVT_DOC, the doctors program: its record buffers and files (one of each per
// data file, shared by all its procedures), its program-wide variables and its
// procedures. It keeps DOCTOR.DAT and reads TRANSACT.DAT and EXPENSE.DAT only to
// see which doctors they name.
#pragma once

#include <string>

#include "runtime/base/status.h"
#include "runtime/base/types.h"
#include "runtime/store/store.h"
#include "shared/program.h"
#include "shared/records/doctor.h"
#include "shared/records/expense.h"
#include "shared/records/transact.h"

namespace kvt::doc {

// Record buffers, named by the files' prefixes.
inline Doctor DOC;
inline Transact TRA;
inline Expense EXP;

inline RecordFile DOCTOR_DAT{DOC};
inline RecordFile TRANSACT_DAT{TRA};
inline RecordFile EXPENSE_DAT{EXP};

// The program the table hands back to when the user leaves it: the one that
// started KVT_DOC and named itself (handover.h), or "" for the menu.
inline std::string returnTo;

// Start-up: opens DOCTOR.DAT, TRANSACT.DAT and EXPENSE.DAT, creating a missing
// one empty. Failed after telling the user on stderr why a file cannot be used.
StartUp openFiles();

// What still names a doctor number: while anything does, the doctor keeps its
// number and cannot be deleted. A read that fails (other than at the end of the
// records) is kept in `error`, and counts as naming: nothing is decided on a
// file that cannot be read.
struct DoctorTies {
  bool transactions = false, journal = false;
  Status error = Status::OK();
  bool any() const { return transactions || journal || !error.ok(); }
};
// Reads TRANSACT.DAT and EXPENSE.DAT by their doctor keys; their buffers are
// cleared afterwards.
DoctorTies tiesOf(Byte number);
// The row 24 notice of what names the doctor, after `what` ("Not deleted",
// "Number kept"), until a key is pressed.
void tellTies(const DoctorTies& ties, const std::string& what);

// The lowest doctor number of 1 to 99 that no doctor has; 0 when all are taken.
Byte firstFreeNumber();

// The procedures.
// The home screen, the doctors table. Leaving it hands back to returnTo (or the
// menu); it does not return: a failed hand-over brings the table back.
void DOC_TBL();
void DOC_UPD();

}  // namespace kvt::doc
