// The account ledger: one account's billed transactions from the first billed
// one in the date range on, each with a running balance that starts at 0 (not
// at the account's balance). The card on screen (ACCT_LGR) and its printout
// (ACLG_LPT) list the same lines.
//
// Rules:
//  1. The ledger starts at the first billed transaction of the account dated
//     from the from date to the to date (firstBilled); a first day with only
//     pending transactions moves the start to the next day with a billed one.
//  2. It follows TRA:A1_KEY (account, date, status) and ends at the end of the
//     file, at another account, at a date after the to date, and at the first
//     transaction that is not billed, even when billed ones follow on later dates.
//  3. A charge adds its amount in whole dollars to the balance, the cents cut
//     as the Charge column, the charges total and the account's charges count
//     them; a payment takes its amount off, an adjustment adds it (it is listed
//     as a payment marked "CR"). The payments total is the payments less the
//     adjustments. So the balance always equals the charges total less the
//     payments total, and a card from the account's first transaction ends on
//     the account's balance.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/base/types.h"
#include "runtime/screen/picture.h"
#include "runtime/store/store.h"
#include "shared/books.h"
#include "shared/damaged.h"

namespace kvt::acc {

struct LedgerLine {
  int number = 0;
  Date date = 0;
  Byte tran = 0;
  std::string word;   // "VIS", "PAY", "ADJ", or "***" for another type
  std::string descr;  // the first 19 characters of TRA:DESCR
  TransKind kind = TransKind::Other;
  std::int64_t amountCents = 0;
  std::int64_t balanceCents = 0;  // after this line
};

struct LedgerTotals {
  std::int64_t chargeDollars = 0;
  std::int64_t paymentCents = 0;
  std::int64_t balanceCents = 0;
};

// The ledger card's viewer: the lines (ACC_LGR.TXT's) eight at a time, with
// the totals below them; F4 prints the card.
void DF_ACC(const std::vector<std::string>& lines, const LedgerTotals& totals);

// The record pointer of the account's first billed transaction dated from..to
// (rule 1), 0 when there is none (also when from is after to). `trying` is told
// each date the search tries. With `passedBefore`, a record found comes with the
// damaged records the store passed just before it, on its day and billed, which
// the walk from it does not see (damaged.h). Uses TRA and the cursor of TRANSACT.DAT.
RecPtr firstBilled(Decimal<11, 0> account, Date from, Date to, const std::function<void(Date)>& trying = {},
                   Damaged* passedBefore = nullptr);

class Ledger {
 public:
  Ledger(Decimal<11, 0> account, Date to) : account_(account), to_(to) {}
  // Puts the cursor of TRANSACT.DAT before the transaction `first`; the damaged
  // count starts with the ones firstBilled passed before it.
  Status start(RecPtr first, const Damaged& passedBefore = {});
  // Reads the next transaction into TRA and makes its line; false when rule 2
  // ends the ledger (and ever after).
  bool next(LedgerLine* line);
  const LedgerTotals& totals() const { return totals_; }
  // The transactions the store could not decode, skipped (damaged.h).
  const Damaged& damaged() const { return damaged_; }

 private:
  Decimal<11, 0> account_;
  Date to_;
  bool done_ = false;
  int count_ = 0;
  LedgerTotals totals_;
  Damaged damaged_;
};

// The line of ACC_LGR.TXT: 73 columns (number, date, transaction, description,
// charge, payment with "CR" for an adjustment, balance with "CR" below zero).
std::string ledgerFileLine(const LedgerLine& l);

// The columns the file and the printed card have alike: the transaction
// ("01 PAY"); the charge in whole dollars (7, blank unless a charge); the
// payment (10, blank unless a payment or an adjustment) with "CR" for an
// adjustment; the balance (10) with "CR" below zero.
std::string tranColumn(const LedgerLine& l);
std::string chargeColumn(const LedgerLine& l);
std::string paymentColumn(const LedgerLine& l);
std::string balanceColumn(const LedgerLine& l);
// "CR" for a credit, two blanks otherwise.
std::string creditMarker(bool credit);

// The pictures of the ledger's figures: a charge in whole dollars ("$12,345"),
// and a payment or a balance ("$12345.67-").
const Picture& chargePicture();
const Picture& paymentPicture();

}  // namespace kvt::acc
