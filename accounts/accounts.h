// KVT_ACC, the accounts program: its record buffers and files (one of each per
// data file, shared by all its procedures), its program-wide variables and its
// procedures.
#pragma once

#include "runtime/base/types.h"
#include "runtime/store/store.h"
#include "shared/damaged.h"
#include "shared/program.h"
#include "shared/records/account.h"
#include "shared/records/doctor.h"
#include "shared/records/expense.h"
#include "shared/records/insurco.h"
#include "shared/records/inv_msg.h"
#include "shared/records/logo_set.h"
#include "shared/records/patient.h"
#include "shared/records/print_set.h"
#include "shared/records/transact.h"

namespace kvt::acc {

// Record buffers, named by the files' prefixes.
inline Account ACC;
inline Patient PAT;
inline Transact TRA;
inline Expense EXP;
inline Doctor DOC;
inline InsuranceCo INS;
inline InvoiceMsg MSG;
inline LogoSet LOGO;
inline PrintSet PRINT;

inline RecordFile ACCOUNT_DAT{ACC};
inline RecordFile PATIENT_DAT{PAT};
inline RecordFile TRANSACT_DAT{TRA};
inline RecordFile EXPENSE_DAT{EXP};
inline RecordFile DOCTOR_DAT{DOC};
inline RecordFile INSURCO_DAT{INS};
inline RecordFile INV_MSG_DAT{MSG};
inline RecordFile LOGO_SET{LOGO};
inline RecordFile PRINT_SET{PRINT};

// The account the account form last checked, or the payments table shows; the
// ledger procedures read it.
inline Decimal<11, 0> currentAccount;
// Reads the account into ACC as it is on file now (totals another station may
// have changed); ACC keeps what it held when the account is gone.
void rereadAccount(Decimal<11, 0> account);

// What still names an account: while any of it is there the account keeps its
// number and cannot be deleted. tiesOf reads the patient and transaction files
// (their buffers are cleared afterwards).
struct AccountTies {
  bool patients = false, transactions = false, balance = false;
  bool any() const { return patients || transactions || balance; }
};
AccountTies tiesOf(const Account& a);
// "Not deleted: it still has ..." on row 24, until a key is pressed.
void tellTies(const AccountTies& ties);

// The doctor last accepted in the payment form: the list of doctors starts on
// that number, and the form shows the name.
inline Byte lastDoctor = 0;
inline Str<29> lastDoctorName;
// The doctor numbered `number` read into DOC, or, when no doctor has that
// number, the one the user picks from DOC_SEL. False when nothing was picked;
// otherwise the doctor in DOC becomes the last accepted.
bool acceptDoctor(Byte number);

// Payment dates the payment form accepts: 1 January 1960 to 31 December 2059.
inline constexpr Date kFirstPaymentDay = 58077, kLastPaymentDay = 94601;
constexpr bool paymentDateAccepted(Date d) { return d >= kFirstPaymentDay && d <= kLastPaymentDay; }

// Start-up: opens (creating when missing) the program's files and LOGO.SET.
// Failed after telling the user on stderr why a file cannot be used.
StartUp openFiles();

// The procedures.
void ACCT_TBL();
void ACCT_UPD();
void ACC_PAT();
void INS_TBL();
void INS_UPD();
// The account's payments and adjustments, their form, and billing the account.
void PAY_TBL();
void PAY_UPD();
void PAY_BILL();
// Only a pending transaction may be changed or deleted: true when the current
// one is; otherwise the "Transaction already billed" window, and false.
bool stillPending();
void tellAlreadyBilled();
// The list of doctors; in lookup mode Enter picks one (request code 0).
void DOC_SEL();
// Prints the mailing label of the current account.
void ACC_LBL();
// The exit menu of the account table: returns when the user leaves it with Esc
// (a chosen program replaces this one; a failed hand-over keeps the menu).
void EXIT_MNU();

// Invoice messages: their table and form (F7 of the account table), and the
// list the receipt picks its message from.
void MSG_TBL();
void MSG_UPD();
// Sets chosenMessage and selectionCancelled.
void MSG_SEL();
// The message code MSG_SEL chose, and 1 when the user left its list without
// choosing (0 after a choice, or when there was no message to choose).
inline Str<8> chosenMessage;
inline Byte selectionCancelled = 0;

// The date range of the ledger card and the receipt, kept for the whole run
// (0 until LGR_DAT first asks for it).
inline Date fromDate = 0, toDate = 0;
// Asks for the date range; on first use it proposes the first day of the
// current month to today.
void LGR_DAT();

// The ledger card of the account in ACC (F4 of the account form): ACCT_HDR
// draws the card and calls ACCT_LGR, which asks for the range, writes the
// ledger lines to ACC_LGR.TXT and shows them in the viewer DF_ACC (ledger.h);
// F4 there prints the card (ACLG_LPT).
void ACCT_HDR();
void ACCT_LGR();
void ACLG_LPT();
// The first transaction of the ledger last shown, where ACLG_LPT starts, and
// the damaged transactions the search passed just before it.
inline RecPtr ledgerStart = 0;
inline Damaged ledgerStartPassed;

// The payment receipt of the account in ACC (F4 of the account table).
void RECEIPT();

}  // namespace kvt::acc
