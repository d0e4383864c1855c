// The account ledger's lines (see ledger.h).
#include "accounts/ledger.h"

#include "accounts/accounts.h"
#include "runtime/screen/picture.h"

namespace kvt::acc {

RecPtr firstBilled(Decimal<11, 0> account, Date from, Date to, const std::function<void(Date)>& trying,
                   Damaged* passedBefore) {
  // Each try reads the first transaction at or after (account, date, "*"): an
  // exact match is the one; a later date is the next date worth trying, which
  // skips the days without any transaction at once.
  std::int64_t day = from;
  while (day <= to) {
    if (trying) trying(Date(day));
    TRANSACT_DAT.clear();
    TRA.ACCT_ID = account;
    TRA.DATE = Date(day);
    TRA.STATUS = "*";
    TRANSACT_DAT.setValue(TRA_A1_KEY);
    // The damaged records this try passes lie between (account, day, "*") and the
    // record found: when that is the first billed one, they are the ledger's too.
    // An earlier try may have passed the same ones; only the last try's count.
    Damaged passed;
    if (!readPast(TRANSACT_DAT, passed) || TRA.ACCT_ID != account) break;
    if (TRA.DATE == day && TRA.STATUS == "*") {
      if (passedBefore) *passedBefore = passed;
      return TRANSACT_DAT.pointer();
    }
    day = TRA.DATE > day ? TRA.DATE : day + 1;
  }
  TRANSACT_DAT.clear();
  return 0;
}

Status Ledger::start(RecPtr first, const Damaged& passedBefore) {
  done_ = false;
  count_ = 0;
  totals_ = {};
  damaged_ = passedBefore;
  return TRANSACT_DAT.setRecord(TRA_A1_KEY, first);
}

bool Ledger::next(LedgerLine* l) {
  if (done_) return false;
  // A transaction the store cannot decode is skipped and counted.
  if (!readPast(TRANSACT_DAT, damaged_) || TRA.ACCT_ID != account_ || TRA.DATE > to_ || TRA.STATUS != "*") {
    done_ = true;
    return false;
  }
  l->number = ++count_;
  l->date = TRA.DATE;
  l->tran = TRA.TRAN;
  l->kind = transKind(TRA);
  l->descr = std::string(TRA.DESCR.view().substr(0, 19));
  l->amountCents = TRA.AMOUNT.raw();
  switch (l->kind) {
    case TransKind::Charge:
      l->word = "VIS";
      // In whole dollars, as the Charge column and ACC:CHARGES count it: the
      // balance then foots with the columns and ends on the account's balance.
      totals_.chargeDollars += chargeDollars(TRA.AMOUNT).raw();
      totals_.balanceCents += chargeDollars(TRA.AMOUNT).raw() * 100;
      break;
    case TransKind::Payment:
      l->word = "PAY";
      totals_.balanceCents -= l->amountCents;
      totals_.paymentCents += l->amountCents;
      break;
    case TransKind::Adjustment:
      l->word = "ADJ";
      totals_.balanceCents += l->amountCents;
      totals_.paymentCents -= l->amountCents;
      break;
    case TransKind::Other: l->word = "***"; break;
  }
  l->balanceCents = totals_.balanceCents;
  return true;
}

const Picture& chargePicture() {
  static const Picture p = Picture::number(5).currency().commas();
  return p;
}

const Picture& paymentPicture() {
  static const Picture p = Picture::number(5, 2).currency().trailingMinus();
  return p;
}

std::string creditMarker(bool credit) { return credit ? "CR" : "  "; }

std::string tranColumn(const LedgerLine& l) { return Picture::number(2).zeroFill().format(l.tran) + " " + l.word; }

std::string chargeColumn(const LedgerLine& l) {
  if (l.kind != TransKind::Charge) return std::string(std::size_t(chargePicture().width()), ' ');
  return chargePicture().format(chargeDollars(Decimal<9, 2>::fromRaw(l.amountCents)).raw());
}

std::string paymentColumn(const LedgerLine& l) {
  const bool paid = l.kind == TransKind::Payment || l.kind == TransKind::Adjustment;
  return (paid ? paymentPicture().format(l.amountCents) : std::string(std::size_t(paymentPicture().width()), ' ')) +
         creditMarker(l.kind == TransKind::Adjustment);
}

std::string balanceColumn(const LedgerLine& l) {
  return paymentPicture().format(l.balanceCents) + creditMarker(l.balanceCents < 0);
}

std::string ledgerFileLine(const LedgerLine& l) {
  return Picture::number(3).format(l.number) + " " + Picture::date(8).format(l.date) + " " + tranColumn(l) + " " +
         Picture::text(19).format(l.descr) + " " + chargeColumn(l) + " " + paymentColumn(l) + " " + balanceColumn(l);
}

}  // namespace kvt::acc
