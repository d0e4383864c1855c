// The money rules of the books: what billing one transaction does to its
// guarantor account's totals and which entry it writes to the money journal
// EXPENSE.DAT. Billing applies these rules and kvt-admin check verifies the files
// against them, so both agree by construction.
//
// Rules, by TRA:TYPE (exactly "C", "P" or "A"; any other type posts nothing):
//  1. A billed charge "C" adds chargeDollars(TRA:AMOUNT) to ACC:CHARGES, which
//     holds whole dollars: the cents are cut, toward zero (25.99 counts 25,
//     -25.99 counts -25).
//  2. A billed payment "P" adds TRA:AMOUNT to ACC:PAYMENTS; a billed adjustment
//     "A" subtracts it. ACC:PAYMENTS keeps the cents.
//  3. A billed payment or adjustment gets one journal entry: EXP:DOC_ID = TRA:DOC_ID,
//     EXP:DATE = TRA:DATE, EXP:TYPE "P" / "A", EXP:EXPENSE "PAYMENT " / "ADJUST. ",
//     EXP:AMOUNT = TRA:AMOUNT, EXP:DESCR = the account number as ###-##-####, a
//     blank, ACC:LAST without trailing blanks, ", ", ACC:FIRST, cut to 40.
//  4. Nothing wraps: a total that does not fit its field throws DecimalRangeError,
//     and the record being filled is left unchanged. EXP:AMOUNT takes at most
//     99,999.99 either way (7 digits, 2 of them decimals); a payment or adjustment
//     beyond that has no journal entry and is not billed.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/base/types.h"
#include "shared/records/account.h"
#include "shared/records/expense.h"
#include "shared/records/transact.h"

namespace kvt {

enum class TransKind { Charge, Payment, Adjustment, Other };

// The kind of a transaction by its TRA:TYPE.
TransKind transKind(const Transact& t);

// Whole dollars of a charge for ACC:CHARGES (rule 1).
Decimal<11, 0> chargeDollars(Decimal<9, 2> amount);

// How billing one transaction changes its account's totals (rules 1 and 2);
// both parts are 0 for a transaction of another type.
struct TotalsChange {
  Decimal<11, 0> charges;
  Decimal<9, 2> payments;
};
TotalsChange postingChange(const Transact& t);

// Adds the transaction's postingChange to ACC:CHARGES and ACC:PAYMENTS.
// Throws DecimalRangeError (account unchanged) when a total leaves its range.
void postToAccount(Account& acc, const Transact& t);

// The balance ACC:CHARGES - ACC:PAYMENTS in cents; below zero is a credit ("CR").
std::int64_t balanceCents(const Account& acc);

// The account number as ###-##-#### (leading zeros shown).
std::string accountNumberText(Decimal<11, 0> acctId);

// EXP:DESCR of a billing entry for the account (rule 3).
Str<40> journalDescription(const Account& acc);

// Category word of a billing entry: "PAYMENT " for P, "ADJUST. " for A, and an
// empty text for other kinds.
std::string_view journalCategory(TransKind kind);

// Whether a payment or adjustment of this amount fits EXP:AMOUNT (rule 4).
bool journalFits(Decimal<9, 2> amount);
inline constexpr std::int64_t kJournalLimitCents = 9'999'999;  // 99,999.99

// Fills the journal entry of a billed payment or adjustment (rule 3). acc is the
// transaction's account, or nullptr when it was not found: EXP:DESCR is then blank.
// Returns false and leaves exp unchanged for a charge or a transaction of another
// type; throws DecimalRangeError (exp unchanged) when TRA:AMOUNT does not fit
// EXP:AMOUNT (journalFits).
bool journalEntry(const Transact& t, const Account* acc, Expense& exp);

}  // namespace kvt
