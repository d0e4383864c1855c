// KVT_PAT, the patients program: its record buffers and files (one of each per
// data file, shared by all its procedures) and its procedures. It keeps the
// patients of the office's accounts, their visits' charges and the charges
// ticked on a superbill. The accounts themselves are the accounts program's:
// its buffers and files (kvt::acc::ACC, ACCOUNT_DAT, INSURCO_DAT ...) are used
// here too, so that its account form can make an account on the spot; the
// definitions program's files likewise, for its lookups.
#pragma once

#include "accounts/accounts.h"
#include "definitions/definitions.h"
#include "runtime/base/types.h"
#include "runtime/store/store.h"
#include "shared/program.h"

namespace kvt::pat {

// The accounts program's buffers and files, shared with its account form.
using acc::ACC;
using acc::ACCOUNT_DAT;
using acc::DOC;
using acc::DOCTOR_DAT;
using acc::EXP;
using acc::EXPENSE_DAT;
using acc::INS;
using acc::INSURCO_DAT;
using acc::PAT;
using acc::PATIENT_DAT;
using acc::TRA;
using acc::TRANSACT_DAT;

// The definitions program's buffers and files this program reads (the
// procedures for the charge form's lookup and proposed amount, the diagnoses,
// the habit and allergy lists, the superbill's lines), shared with that
// program's lookups.
using def::BIL;
using def::DEF;
using def::DEFINES_DAT;
using def::DIA;
using def::DIAGNOS_DAT;
using def::PRO;
using def::PROCED_DAT;
using def::SBILL_DAT;

// Start-up: opens (creating when missing) the program's files. Failed after
// telling the user on stderr why a file cannot be used.
StartUp openFiles();

// The procedures.
// The patients table, the program's home screen; F10 hands over to KVT_MNU.
void PAT_TBL();

// ---- The patients table, the patient form and the account list -------------
// The patient form: adds, changes or deletes the patient in PAT (request code
// 1, 2 or 3).
void PAT_UPD();
// The accounts by name, for a pick (request code 4): Enter leaves the picked
// account in ACC with the request code 0; Ins makes one through acc::ACCT_UPD.
void ACC_SEL();
// True when a transaction names the patient number.
bool hasTransactions(Decimal<13, 0> patient);
// The lowest member digit no patient of the account but `self` has; -1 when
// all ten are taken. PAT is kept.
int freeMember(Decimal<11, 0> account, Decimal<13, 0> self);

}  // namespace kvt::pat
