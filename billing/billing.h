// KVT_BIL, the billing program: its record buffers and files (one of each per
// data file, shared by all its procedures) and its procedures. It lists the
// pending transactions and bills one or all of them.
#pragma once

#include "runtime/base/types.h"
#include "runtime/store/memtable.h"
#include "runtime/store/store.h"
#include "shared/browse.h"
#include "shared/posting.h"
#include "shared/program.h"
#include "shared/records/account.h"
#include "shared/records/expense.h"
#include "shared/records/patient.h"
#include "shared/records/transact.h"

namespace kvt::bil {

// Record buffers, named by the files' prefixes.
inline Account ACC;
inline Patient PAT;
inline Transact TRA;
inline Expense EXP;

inline RecordFile ACCOUNT_DAT{ACC};
inline RecordFile PATIENT_DAT{PAT};
inline RecordFile TRANSACT_DAT{TRA};
inline RecordFile EXPENSE_DAT{EXP};

// The four files billing posts to.
inline Posting::Files billingFiles() { return {ACCOUNT_DAT, &PATIENT_DAT, TRANSACT_DAT, EXPENSE_DAT}; }

// Start-up: opens TRANSACT.DAT and EXPENSE.DAT, creating them when missing.
// Failed after telling the user on stderr why a file cannot be used.
StartUp openFiles();

// One pending transaction of the table: its record pointer and the fields of
// TRA:BILL_KEY that order the table (its status is blank in every entry). 16
// bytes, in this order: a list of a million takes 16 MB.
struct PendingEntry {
  Decimal<11, 0> ACCT_ID;
  RecPtr PTR = 0;
  Long DATE = 0;
};

// Every pending transaction in TRA:BILL_KEY order, read once when the table is
// first shown (a snapshot: billing by another station does not change it), from
// the key alone.
class PendingList : public EntryList<PendingEntry> {
 protected:
  void read() override;
  void sort(MemTable<PendingEntry>& t) const override;
};

// The procedures.
void BILL_TBL();
// Bills the current TRANSACT.DAT record; returns what became of it.
BillResult::Kind BILL_ONE();
void BILL_ALL();

}  // namespace kvt::bil
