// The patient's visits and charges in KVT_PAT: the list of the patient's
// transactions, the charge form, and the charges entered from a superbill that
// came back ticked. Every charge written here is pending (TRA:STATUS blank) and
// of the patient in PAT: the billing program posts it later. A billed
// transaction is never changed or deleted here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/base/types.h"
#include "runtime/store/store.h"

namespace kvt::pat {

// The patient in PAT: its transactions newest first (pending and billed). Ins
// adds a charge, Enter and Del change and delete a pending one, F4 enters the
// charges of a superbill; F10 or Esc returns.
void VIS_TBL();
// The charge form: the request code and the transaction in TRA as the suite's
// forms take them; the patient in PAT, its account in ACC.
void CHG_UPD();
// The superbill's lines: the ticked procedures become pending charges of the
// patient in PAT, all written in one store transaction or none.
void SBIL_CHG();

// Reads the patient's account into ACC: false, after telling the user on row 24,
// when it is not on file (or cannot be read).
bool readAccountOf(Decimal<11, 0> account);
// Charge dates accepted: the payment form's range.
bool chargeDateAccepted(Date d);
// The first transaction number 1 to 9 that no charge of the patient on that
// date has, other than the record at `self` (0: none); 0 when all nine are taken.
// Reads TRANSACT.DAT through TRA:PAT_KEY; TRA is left as it was.
Byte firstFreeNumber(Decimal<13, 0> patient, Date date, RecPtr self, Byte from = 1);
// The numbers 1 to 9 that no charge of the patient on that date has, rising.
std::vector<Byte> freeNumbers(Decimal<13, 0> patient, Date date);
// The description of a superbill charge: the procedure's short name, then " Dx "
// and the diagnoses given, blank-separated, as many whole ones as fit in 40
// characters ("+" at the end when some were left out).
std::string superbillDescription(std::string_view shortName, const std::vector<std::string>& diagnoses);

}  // namespace kvt::pat
