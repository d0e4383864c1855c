// The money rules of the books (see books.h).
#include "shared/books.h"

namespace kvt {

// Works out what one billed transaction does to account totals and to the money journal. The first
// character of TYPE selects a kind, and both the posting and the journal side branch on that kind,
// so they classify a transaction alike. Posting and journal entry are separate calls that do not
// invoke each other. Each makes its range checks before it writes to its record.
TransKind transKind(const Transact& t) {
  switch (t.TYPE[0]) {
    case 'C': return TransKind::Charge;
    case 'P': return TransKind::Payment;
    case 'A': return TransKind::Adjustment;
    default: return TransKind::Other;
  }
}

// Nine integer digits always fit into eleven, so this conversion cannot throw: 12.75 is raw 1275,
// and 1275 / 100 gives 12.
Decimal<11, 0> chargeDollars(Decimal<9, 2> amount) { return Decimal<11, 0>::convert(amount, Rounding::Cut); }

TotalsChange postingChange(const Transact& t) {
  TotalsChange c;
  switch (transKind(t)) {
    case TransKind::Charge: c.charges = chargeDollars(t.AMOUNT); break;
    case TransKind::Payment: c.payments = t.AMOUNT; break;
    // An adjustment of 10.00 lowers the payments by 10.00 and so raises the balance by that much.
    case TransKind::Adjustment: c.payments = -t.AMOUNT; break;
    case TransKind::Other: break;
  }
  return c;
}

void postToAccount(Account& acc, const Transact& t) {
  TotalsChange c = postingChange(t);
  // Both sums are made before either is stored, so a range error changes nothing.
  Decimal<11, 0> charges = acc.CHARGES + c.charges;
  Decimal<9, 2> payments = acc.PAYMENTS + c.payments;
  acc.CHARGES = charges;
  acc.PAYMENTS = payments;
}

// Whole dollars are scaled to cents first: charges of 25 and payments of 12.50 give 2500 - 1250 =
// 1250.
std::int64_t balanceCents(const Account& acc) { return acc.CHARGES.raw() * 100 - acc.PAYMENTS.raw(); }

std::string accountNumberText(Decimal<11, 0> acctId) {
  std::int64_t v = acctId.raw();
  std::string digits = std::to_string(v < 0 ? -v : v);
  // The slices below need at least six digits, and nine fill the pattern: 1234567 becomes
  // 001-23-4567. A longer number widens the first group, so 12345678901 becomes 12345-67-8901.
  if (digits.size() < 9) digits.insert(0, 9 - digits.size(), '0');
  std::size_t n = digits.size();
  std::string text = digits.substr(0, n - 6) + "-" + digits.substr(n - 6, 2) + "-" + digits.substr(n - 4);
  return v < 0 ? "-" + text : text;
}

Str<40> journalDescription(const Account& acc) {
  std::string text = accountNumberText(acc.ACCT_ID);
  text += ' ';
  text += acc.LAST.trimmed();
  text += ", ";
  text += acc.FIRST.view();
  return Str<40>(text);
}

std::string_view journalCategory(TransKind kind) {
  switch (kind) {
    case TransKind::Payment: return "PAYMENT ";
    case TransKind::Adjustment: return "ADJUST. ";
    default: return {};
  }
}

bool journalFits(Decimal<9, 2> amount) {
  return amount.raw() >= -kJournalLimitCents && amount.raw() <= kJournalLimitCents;
}

bool journalEntry(const Transact& t, const Account* acc, Expense& exp) {
  TransKind kind = transKind(t);
  if (kind != TransKind::Payment && kind != TransKind::Adjustment) return false;
  if (!journalFits(t.AMOUNT))
    throw DecimalRangeError("the amount " + t.AMOUNT.toString() + " does not fit EXP:AMOUNT (at most 99999.99)");
  // The limit checked above lies inside the range of Decimal<7,2>, so this conversion does not
  // throw.
  Decimal<7, 2> amount = Decimal<7, 2>::from(t.AMOUNT);
  exp.DOC_ID = t.DOC_ID;
  exp.DATE = t.DATE;
  exp.TYPE = kind == TransKind::Payment ? "P" : "A";
  exp.EXPENSE = journalCategory(kind);
  exp.AMOUNT = amount;
  exp.DESCR = acc ? journalDescription(*acc) : Str<40>();
  return true;
}

}  // namespace kvt
