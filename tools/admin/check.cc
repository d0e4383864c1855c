// kvt-admin check: verifies the books between ACCOUNT.DAT, PATIENT.DAT,
// TRANSACT.DAT and EXPENSE.DAT by the money rules of shared/books.h:
//  1. every patient and transaction names an existing account, and a patient or
//     transaction number divided by 10 is its account number;
//  2. TRA:STATUS is blank or "*", TRA:TYPE is "C", "P" or "A";
//  3. ACC:CHARGES and ACC:PAYMENTS are the account's opening balances (kvt-admin's
//     OPENING.DAT, opening.h; zero for an account without one) plus the totals of
//     its billed transactions;
//  4. billed payments and adjustments and the billing entries of the journal
//     (EXP:TYPE "P" / "A" with EXP:EXPENSE "PAYMENT " / "ADJUST. ") pair up one to
//     one on (doctor, date, type, amount); other journal entries are ignored.
// Each file is read once in record order into in-memory maps. Every violation is
// one line on standard output naming the file, the record pointer and the record's
// key fields; a file that is missing or refused by the store stops the check.
#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/date.h"
#include "runtime/store.h"
#include "shared/books.h"
#include "shared/records/account.h"
#include "shared/records/expense.h"
#include "shared/records/patient.h"
#include "shared/records/transact.h"
#include "tools/admin/commands.h"
#include "tools/admin/field_text.h"
#include "tools/admin/opening.h"

namespace kvt::admin {
namespace {

const char kUsage[] = "usage: kvt-admin check\n";

std::string patientNumberText(Decimal<13, 0> patId) {
  std::int64_t v = patId.raw();
  std::int64_t member = (v < 0 ? -v : v) % 10;
  return accountNumberText(Decimal<11, 0>::fromRaw(v / 10)) + "-" + std::to_string(member);
}

// An account number as shown, also when the value is too long for one.
std::string acctText(std::int64_t acctId) {
  return Decimal<11, 0>::rawFits(acctId) ? accountNumberText(Decimal<11, 0>::fromRaw(acctId)) : std::to_string(acctId);
}

std::string dateText(Date d) { return d == 0 ? "no date" : isoDate(d); }

// A text field in quotes, bytes outside printable ASCII as \xHH.
std::string quoted(std::string_view t) { return "\"" + escapeBytes(t) + "\""; }

struct AccountSums {
  RecPtr ptr = 0;
  Account rec;
  Decimal<18, 0> billedCharges;
  Decimal<16, 2> billedPayments;  // payments less adjustments
};

// The pairing key of a billed payment or adjustment and its journal entry.
struct JournalKey {
  int doc;
  Date date;
  char type;
  std::int64_t cents;
  auto operator<=>(const JournalKey&) const = default;
};

struct JournalSide {
  std::vector<std::pair<RecPtr, std::string>> billed;   // transactions, with their label
  std::vector<std::pair<RecPtr, std::string>> entries;  // journal entries, with their label
};

class Checker {
 public:
  explicit Checker(std::ostream& out) : out_(out) {}

  Status run();
  void summary() const;
  long problems() const { return problems_; }

 private:
  Status readAccounts();
  Status readPatients();
  Status readTransactions();
  Status readJournal();
  void checkTotals();
  void checkJournal();
  void report(const std::string& label, const std::string& what) {
    out_ << label << ": " << what << "\n";
    ++problems_;
  }
  AccountSums* account(std::int64_t acctId) {
    auto it = byId_.find(acctId);
    return it == byId_.end() ? nullptr : &accounts_[it->second];
  }

  std::ostream& out_;
  Account ACC;
  Patient PAT;
  Transact TRA;
  Expense EXP;
  RecordFile ACCOUNT{ACC}, PATIENT{PAT}, TRANSACT{TRA}, EXPENSE{EXP};
  long problems_ = 0;
  long patients_ = 0, transactions_ = 0, journalEntries_ = 0;
  std::vector<AccountSums> accounts_;  // in record order
  std::unordered_map<std::int64_t, std::size_t> byId_;
  std::unordered_map<RecPtr, Opening> openings_;  // by the account's record pointer
  long withOpening_ = 0;  // accounts that have one
  std::map<JournalKey, JournalSide> journal_;
};

// Reads every record of an open file in record order; visit(pointer) sees each
// one in the file's buffer. A read that fails other than at the end is returned.
template <class Visit>
Status readAll(RecordFile& f, Visit visit) {
  RecordFile::ReadScope scope(f);
  f.setPhysical();
  for (;;) {
    Status s = f.next();
    if (!s) return s.isEndOfFile() ? Status::OK() : s;
    visit(f.pointer());
  }
}

Status Checker::run() {
  // All four files are opened before anything is reported.
  for (RecordFile* f : {&ACCOUNT, &PATIENT, &TRANSACT, &EXPENSE})
    if (Status s = f->open(); !s) return s;
  Status s = readAccounts();
  if (s) s = readOpenings(&openings_);
  if (s) s = readPatients();
  if (s) s = readTransactions();
  if (s) s = readJournal();
  if (!s) return s;
  checkTotals();
  checkJournal();
  return Status::OK();
}

Status Checker::readAccounts() {
  return readAll(ACCOUNT, [&](RecPtr p) {
    byId_[ACC.ACCT_ID.raw()] = accounts_.size();
    AccountSums a;
    a.ptr = p;
    a.rec = ACC;
    accounts_.push_back(a);
  });
}

Status Checker::readPatients() {
  return readAll(PATIENT, [&](RecPtr p) {
    ++patients_;
    std::string label = "PATIENT.DAT record " + std::to_string(p) + " (patient " + patientNumberText(PAT.PAT_ID) +
                        " " + std::string(PAT.LAST.trimmed()) + ", " + std::string(PAT.FIRST.trimmed()) + ")";
    std::int64_t acct = PAT.ACCT_ID.raw();
    if (!account(acct)) report(label, "PAT:ACCT_ID " + acctText(acct) + " names no account in ACCOUNT.DAT");
    if (PAT.PAT_ID.raw() / 10 != acct)
      report(label, "PAT:PAT_ID div 10 is " + acctText(PAT.PAT_ID.raw() / 10) + ", expected PAT:ACCT_ID " + acctText(acct));
  });
}

Status Checker::readTransactions() {
  return readAll(TRANSACT, [&](RecPtr p) {
    ++transactions_;
    std::string label = "TRANSACT.DAT record " + std::to_string(p) + " (patient " + patientNumberText(TRA.PAT_ID) +
                        ", " + dateText(TRA.DATE) + ", type " + quoted(TRA.TYPE.view()) + ", no. " +
                        std::to_string(TRA.TRAN) + ")";
    std::int64_t acct = TRA.ACCT_ID.raw();
    AccountSums* a = account(acct);
    if (!a) report(label, "TRA:ACCT_ID " + acctText(acct) + " names no account in ACCOUNT.DAT");
    if (TRA.PAT_ID.raw() / 10 != acct)
      report(label, "TRA:PAT_ID div 10 is " + acctText(TRA.PAT_ID.raw() / 10) + ", expected TRA:ACCT_ID " + acctText(acct));
    bool billed = TRA.STATUS == "*";
    if (!billed && !TRA.STATUS.blank())
      report(label, "TRA:STATUS is " + quoted(TRA.STATUS.view()) + ", expected blank or \"*\"");
    TransKind kind = transKind(TRA);
    if (kind == TransKind::Other) report(label, "TRA:TYPE is " + quoted(TRA.TYPE.view()) + ", expected \"C\", \"P\" or \"A\"");
    if (!billed) return;
    if (a) {
      TotalsChange c = postingChange(TRA);
      a->billedCharges += c.charges;
      a->billedPayments += c.payments;
    }
    if (kind == TransKind::Payment || kind == TransKind::Adjustment)
      journal_[{TRA.DOC_ID, TRA.DATE, TRA.TYPE[0], TRA.AMOUNT.raw()}].billed.emplace_back(p, label);
  });
}

Status Checker::readJournal() {
  return readAll(EXPENSE, [&](RecPtr p) {
    ++journalEntries_;
    char type = EXP.TYPE[0];
    if (type != 'P' && type != 'A') return;  // written by programs outside the books
    bool payment = EXP.EXPENSE == journalCategory(TransKind::Payment);
    bool adjustment = EXP.EXPENSE == journalCategory(TransKind::Adjustment);
    if (!payment && !adjustment) return;
    std::string label = "EXPENSE.DAT record " + std::to_string(p) + " (doctor " + std::to_string(EXP.DOC_ID) + ", " +
                        dateText(EXP.DATE) + ", " + quoted(EXP.TYPE.view()) + ", " + EXP.AMOUNT.toString() + ")";
    if ((type == 'P') != payment) {
      report(label, "EXP:EXPENSE " + quoted(EXP.EXPENSE.view()) + " with EXP:TYPE " + quoted(EXP.TYPE.view()) +
                        ", expected " + (payment ? "\"P\"" : "\"A\""));
      return;
    }
    journal_[{EXP.DOC_ID, EXP.DATE, type, EXP.AMOUNT.raw()}].entries.emplace_back(p, label);
  });
}

void Checker::checkTotals() {
  for (const AccountSums& a : accounts_) {
    std::string label = "ACCOUNT.DAT record " + std::to_string(a.ptr) + " (account " + accountNumberText(a.rec.ACCT_ID) +
                        " " + std::string(a.rec.LAST.trimmed()) + ", " + std::string(a.rec.FIRST.trimmed()) + ")";
    auto opening = openings_.find(a.ptr);
    const bool open = opening != openings_.end();
    if (open) ++withOpening_;
    Decimal<18, 0> charges = a.billedCharges;
    Decimal<16, 2> payments = a.billedPayments;
    if (open) {
      charges += opening->second.CHARGES;
      payments += opening->second.PAYMENTS;
    }
    if (a.rec.CHARGES != charges)
      report(label, "ACC:CHARGES is " + a.rec.CHARGES.toString() + ", expected " + charges.toString() + " (" +
                        (open ? "the opening balance " + opening->second.CHARGES.toString() + " plus " : "") +
                        "the billed charges in whole dollars, cents cut)");
    if (a.rec.PAYMENTS != payments)
      report(label, "ACC:PAYMENTS is " + a.rec.PAYMENTS.toString() + ", expected " + payments.toString() + " (" +
                        (open ? "the opening balance " + opening->second.PAYMENTS.toString() + " plus " : "") +
                        "the billed payments less the billed adjustments)");
  }
}

void Checker::checkJournal() {
  // Within one key the first billed transactions pair with the first entries, in
  // record order; what is left over on either side is reported.
  std::vector<std::pair<RecPtr, std::string>> lacking, unmatched;
  for (auto& [key, side] : journal_) {
    std::size_t paired = std::min(side.billed.size(), side.entries.size());
    std::string what = std::string(key.type == 'P' ? "payment " : "adjustment ") +
                       Decimal<9, 2>::fromRaw(key.cents).toString() + " of doctor " + std::to_string(key.doc);
    for (std::size_t i = paired; i < side.billed.size(); ++i) {
      bool fits = journalFits(Decimal<9, 2>::fromRaw(key.cents));
      lacking.emplace_back(side.billed[i].first,
                           side.billed[i].second + ": billed " + what + " has no journal entry in EXPENSE.DAT" +
                               (fits ? "" : " (the amount does not fit EXP:AMOUNT)"));
    }
    for (std::size_t i = paired; i < side.entries.size(); ++i)
      unmatched.emplace_back(side.entries[i].first,
                             side.entries[i].second + ": journal entry of a " + what +
                                 (side.billed.empty() ? " matches no billed transaction in TRANSACT.DAT"
                                                      : " has no billed transaction left to match (a duplicate entry)"));
  }
  auto emit = [&](std::vector<std::pair<RecPtr, std::string>>& lines) {
    std::sort(lines.begin(), lines.end());
    for (auto& l : lines) {
      out_ << l.second << "\n";
      ++problems_;
    }
  };
  emit(lacking);
  emit(unmatched);
}

void Checker::summary() const {
  out_ << "check: ";
  if (problems_ > 0) out_ << problems_ << (problems_ == 1 ? " problem" : " problems") << " in ";
  out_ << accounts_.size() << " accounts, ";
  if (withOpening_ > 0) out_ << withOpening_ << " of them with opening balances, ";
  out_ << patients_ << " patients, " << transactions_ << " transactions, "
       << journalEntries_ << " journal entries" << (problems_ > 0 ? "\n" : ": books agree\n");
}

}  // namespace

int cmdCheck(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage
        << "Verifies the accounts, patients, transactions and journal of the current directory against\n"
           "each other (an imported account's totals against its opening balances plus its billed\n"
           "transactions); prints one line per violation and exits 1 when there is any.\n";
    return 0;
  }
  if (!args.empty()) {
    err << "kvt-admin: check takes no arguments\n" << kUsage;
    return 2;
  }
  Checker checker(out);
  if (Status s = checker.run(); !s) {
    err << "kvt-admin: check: " << s.text() << "\n";
    return 2;
  }
  checker.summary();
  return checker.problems() > 0 ? 1 : 0;
}

}  // namespace kvt::admin
