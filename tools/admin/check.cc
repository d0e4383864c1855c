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
//  5. the definition files (PROCED.DAT, DIAGNOS.DAT, MEDICAT.DAT, DEFINES.DAT,
//     SBILL.DAT) and AGENDA.DAT hold only values of their domains
//     (import_domain.h): a superbill line of another type than "D" or "P", a
//     definition of no list. A file of theirs that is missing is none (the
//     programs create it empty).
// A record of any of these files that the store cannot read is a problem of that
// file and record, and the check goes on past it to the next one.
// Each file is read once in record order and no record is read twice: the walk
// keeps what the later checks need (each account's totals, number and names, the
// pairing keys of billed payments and adjustments and of the journal's billing
// entries) and makes a record's label from the record in hand, only when it is
// reported. Every violation is one line on standard output naming the file, the
// record pointer and the record's key fields; a books file that is missing or
// refused by the store stops the check. The same rules check an import into the
// books before it commits (books_check.h): the checker then keeps its problems
// instead of printing them.
//
// The books files and OPENING.DAT are read as of one moment: in one read view of
// the store (store.h ReadView), taken where they lie, so that stations billing
// meanwhile never make a posting look half done and nothing is copied. A store
// without such views has them copied together first (runtime/store/
// snapshot_copy.h) into a private directory of the office, checked there and
// removed; files that cannot be copied so are checked in place. The definition
// files and the agenda, whose rules are each record's own, are read after the
// view has ended, each in a read scope of its own.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "runtime/base/date.h"
#include "runtime/store/snapshot_copy.h"
#include "runtime/store/store.h"
#include "shared/books.h"
#include "shared/records/account.h"
#include "shared/records/all.h"
#include "shared/records/expense.h"
#include "shared/records/patient.h"
#include "shared/records/transact.h"
#include "tools/admin/books_check.h"
#include "tools/admin/commands.h"
#include "tools/admin/field_text.h"
#include "tools/admin/import_domain.h"
#include "tools/admin/leftovers.h"
#include "tools/admin/messages.h"
#include "tools/admin/office_dir.h"
#include "tools/admin/opening.h"
#include "tools/admin/working_dir.h"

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

// An account's totals as the file holds them, and as its billed transactions
// make them.
struct AccountSums {
  RecPtr ptr = 0;
  std::uint32_t nameAt = 0;  // its label's names in the checker's arena: "LAST, FIRST"
  std::uint32_t nameLength = 0;
  Decimal<11, 0> acctId;
  Decimal<11, 0> charges;
  Decimal<9, 2> payments;
  Decimal<18, 0> billedCharges;
  Decimal<16, 2> billedPayments;  // payments less adjustments
  int line = 0;                   // the import's CSV line of the account, 0 for a record of the file
};

// The books files, as a problem names them.
enum class Book : std::uint8_t { Accounts, Patients, Transactions, Journal };

const char* bookFile(Book b) {
  switch (b) {
    case Book::Accounts: return "ACCOUNT.DAT";
    case Book::Patients: return "PATIENT.DAT";
    case Book::Transactions: return "TRANSACT.DAT";
    case Book::Journal: return "EXPENSE.DAT";
  }
  return "";
}

// A problem of the books, kept rather than printed (ImportBooksCheck): the
// record it concerns, what is wrong, and the import's CSV lines involved.
struct Found {
  Book book;
  RecPtr ptr;
  std::string label;  // the record as the problem names it
  std::string what;
  std::vector<int> lines;  // ascending
};

// A billed payment or adjustment, or a billing entry of the journal, by the key
// they pair on.
struct JournalItem {
  std::int64_t cents;
  std::int64_t patId;  // a transaction's TRA:PAT_ID, for its label
  Date date;
  RecPtr ptr;
  int line;  // the import's CSV line of the record, 0 for a record of the file
  std::uint8_t doc;
  char type;
  std::uint8_t tran;  // a transaction's TRA:TRAN
  auto key() const { return std::tuple(doc, date, type, cents); }
  bool operator<(const JournalItem& o) const { return std::tuple(key(), ptr) < std::tuple(o.key(), o.ptr); }
};

// Whether a journal entry is one of the billing (EXP:TYPE "P" or "A" with
// EXP:EXPENSE "PAYMENT " or "ADJUST. "): Entry when type and category agree,
// Mismatched when they do not, None for any other entry (written by programs
// outside the books).
enum class Billing : std::uint8_t { None, Entry, Mismatched };

Billing billingOf(const Expense& e) {
  const char type = e.TYPE[0];
  if (type != 'P' && type != 'A') return Billing::None;
  const bool payment = e.EXPENSE == journalCategory(TransKind::Payment);
  const bool adjustment = e.EXPENSE == journalCategory(TransKind::Adjustment);
  if (!payment && !adjustment) return Billing::None;
  return (type == 'P') == payment ? Billing::Entry : Billing::Mismatched;
}

// A billed payment or adjustment as it pairs, and its label's fields.
JournalItem billedItem(RecPtr p, const Transact& t, int line) {
  return {t.AMOUNT.raw(), t.PAT_ID.raw(), t.DATE, p, line, t.DOC_ID, t.TYPE[0], t.TRAN};
}

JournalItem entryItem(RecPtr p, const Expense& e, int line) {
  return {e.AMOUNT.raw(), 0, e.DATE, p, line, e.DOC_ID, e.TYPE[0], 0};
}

std::uint64_t mix(std::uint64_t x) {  // splitmix64's finalizer
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The billed payments and adjustments and the journal's billing entries of one
// doctor and date, as sums: how many more billed items than entries, and two
// sums of hashes of their (type, amount), billed ones added, entries taken off.
// A group whose sums are all zero holds the same keys on both sides (but for a
// chance of one in 2^128): nothing of it is left over. Only the groups that do not
// balance are read again, by EXP_D1_KEY and TRA_D1_KEY (doctor, date), to find
// their leftovers; memory is one entry per doctor and date, whatever the number of
// transactions.
struct GroupSums {
  std::int64_t count = 0;
  std::uint64_t h1 = 0, h2 = 0;
  bool balanced() const { return count == 0 && h1 == 0 && h2 == 0; }
  void add(const JournalItem& k, bool billed) {
    const std::uint64_t a = mix(static_cast<std::uint64_t>(k.cents) * 2 + (k.type == 'A' ? 1 : 0));
    const std::uint64_t b = mix(a ^ 0x5851F42D4C957F2Dull);
    if (billed) count += 1, h1 += a, h2 += b;
    else count -= 1, h1 -= a, h2 -= b;
  }
};

std::uint64_t groupKey(std::uint8_t doc, Date date) {
  return (std::uint64_t{doc} << 32) | static_cast<std::uint32_t>(date);
}

// The accounts by number: an open-addressing table of the numbers and their
// places in the checker's list (a lookup for every patient and transaction, so
// one that touches one cache line).
class AccountIndex {
 public:
  void reserve(std::size_t n) {
    std::size_t cap = 16;
    while (cap < 2 * n) cap *= 2;
    ids_.assign(cap, kEmpty);
    at_.assign(cap, 0);
    shift_ = 64 - std::countr_zero(cap);
  }
  // The account numbered id is at place i; a number there twice keeps the last.
  void put(std::int64_t id, std::size_t i) {
    if (2 * (count_ + 1) > ids_.size()) grow();
    std::size_t s = slot(id);
    if (ids_[s] == kEmpty) ++count_;
    ids_[s] = id;
    at_[s] = i;
  }
  const std::size_t* find(std::int64_t id) const {
    if (ids_.empty()) return nullptr;
    const std::size_t s = slot(id);
    return ids_[s] == id ? &at_[s] : nullptr;
  }

 private:
  // An account number has at most 11 digits: this is none.
  static constexpr std::int64_t kEmpty = INT64_MIN;
  std::size_t slot(std::int64_t id) const {
    std::size_t s = static_cast<std::size_t>((static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> shift_);
    while (ids_[s] != kEmpty && ids_[s] != id) s = (s + 1) & (ids_.size() - 1);
    return s;
  }
  void grow() {
    std::vector<std::int64_t> ids = std::move(ids_);
    std::vector<std::size_t> at = std::move(at_);
    reserve(ids.size());  // twice the slots: reserve takes the count of entries
    count_ = 0;
    for (std::size_t s = 0; s < ids.size(); ++s)
      if (ids[s] != kEmpty) put(ids[s], at[s]);
  }

  std::vector<std::int64_t> ids_;
  std::vector<std::size_t> at_;
  std::size_t count_ = 0;
  int shift_ = 64;
};

// The pointer of the record a store error names ("... (record 12: ...)"), 0 when
// it names none.
RecPtr failedRecord(const Status& s) {
  const std::string& t = s.text();
  const std::size_t at = t.find("(record ");
  if (at == std::string::npos) return 0;
  return static_cast<RecPtr>(std::strtol(t.c_str() + at + 8, nullptr, 10));
}

// Reads every record of an open file in record order, inside one read scope;
// visit(pointer) sees each one in the file's buffer. A record the store cannot
// read is passed by the walk (store.h invariant 2) and given to
// damaged(pointer, status). Any other failed read is returned.
template <class Visit, class OnDamaged>
Status readAllPast(RecordFile& f, Visit visit, OnDamaged damaged) {
  RecordFile::ReadScope scope(f);
  f.setPhysical();
  for (;;) {
    Status s = f.next();
    if (s) {
      visit(f.pointer());
      continue;
    }
    if (s.isEndOfFile()) return Status::OK();
    if (!s.isBadFile() || !f.passedDamaged()) return s;
    damaged(failedRecord(s), s);
  }
}

class Checker {
 public:
  // How the books files are read: each on its own (an import's check, or files
  // already copied as of one moment), or all in one read view (store.h ReadView).
  enum class Read : std::uint8_t { InPlace, InOneView };

  // out: where problems are printed; nullptr keeps them (found()) instead.
  // readOnly: every file opened for reading only (an office this user may not write).
  Checker(std::ostream* out, bool readOnly, Read read = Read::InPlace) : out_(out), readOnly_(readOnly), read_(read) {}

  Status run();
  // The parts of run(): the books files read (each record's own rules checked),
  // then the rules between them (totals and journal), which may be applied again
  // after records were added.
  Status readBooks();
  void settle();
  void summary() const;
  long problems() const { return problems_; }
  // After a failed run() or readBooks() in one view: the store has no such
  // views, nothing was read or printed, and the files are to be copied instead.
  bool viewUnsupported() const { return viewUnsupported_; }

  // Records to be added to the books (an import), checked like those read, and
  // named by their CSV line. The book's files are read by then.
  void addAccount(RecPtr p, const Account& a, int line);
  void addPatient(RecPtr p, const Patient& pat, int line);
  void addTransaction(RecPtr p, const Transact& t, int line);
  void addJournalEntry(RecPtr p, const Expense& e, int line);

  std::vector<Found>& found() { return found_; }
  // The text of a problem found: its record's label and what is wrong.
  static std::string text(const Found& f) { return f.label + ": " + f.what; }

 private:
  Status walkBooks();
  void closeBooks();
  Status readAccounts();
  Status readOpenings();
  Status readPatients();
  Status readTransactions();
  Status readJournal();
  void checkReferenceFiles();
  void checkReferenceFile(const Layout& l);
  void checkTotals();
  void checkAccount(std::size_t i);
  void checkJournal();
  void rereadUnbalanced();
  // Labels name a record in a report. They are made only for one, from the
  // record in hand (each record is read once) or, for an account's totals, from
  // what the walk kept of it.
  std::string accountLabel(const AccountSums& a) const;
  static std::string patientLabel(RecPtr p, const Patient& pat);
  static std::string transactionLabel(RecPtr p, std::int64_t patId, Date date, char type, int tran);
  static std::string journalLabel(RecPtr p, int doc, Date date, char type, std::int64_t cents);
  void reportText(const std::string& label, const std::string& what) {
    *out_ << label << ": " << what << "\n";
    ++problems_;
  }
  // A problem of record p of book b; own: the record's CSV line when an import
  // adds it; lines: the CSV lines involved; fileLabel() makes the label of a
  // record of the file.
  template <class FileLabel>
  void report(Book b, RecPtr p, int own, std::string what, std::vector<int> lines, FileLabel fileLabel) {
    std::string label = own > 0 ? std::string(bookFile(b)) + " row of line " + std::to_string(own) : fileLabel();
    if (out_) {
      reportText(label, what);
      return;
    }
    ++problems_;
    found_.push_back({b, p, std::move(label), std::move(what), std::move(lines)});
  }
  // Damaged records are named by file and pointer, and counted as read.
  template <class Visit>
  Status readBook(RecordFile& f, Book b, long* count, Visit visit) {
    return readAllPast(
        f,
        [&](RecPtr p) {
          ++*count;
          visit(p);
        },
        [&](RecPtr p, const Status& why) {
          ++*count;
          report(b, p, 0, "cannot be read: " + why.text(), {},
                 [&] { return std::string(bookFile(b)) + " record " + std::to_string(p); });
        });
  }
  AccountSums* account(std::int64_t acctId) {
    const std::size_t* at = byId_.find(acctId);
    return at ? &accounts_[*at] : nullptr;
  }

  Status openFile(RecordFile& f) { return readOnly_ ? f.openReadOnly() : f.open(); }

  std::ostream* out_;
  bool readOnly_;
  Read read_;
  bool viewUnsupported_ = false;
  Account ACC;
  Patient PAT;
  Transact TRA;
  Expense EXP;
  Opening OPN;
  RecordFile ACCOUNT{ACC}, PATIENT{PAT}, TRANSACT{TRA}, EXPENSE{EXP}, OPENING{OPN};
  std::unique_ptr<ReadView> view_;  // of the books, while they are read in one
  Status openingOpened_;            // OPENING.DAT's open(): missing is none, another failure stops the check
  long problems_ = 0;
  long accountsRead_ = 0, patients_ = 0, transactions_ = 0, journalEntries_ = 0;
  long referenceRecords_ = 0;          // of the definition files and AGENDA.DAT
  std::vector<AccountSums> accounts_;  // in record order
  std::string names_;                  // the accounts' "LAST, FIRST", one after the other
  AccountIndex byId_;
  std::unordered_map<RecPtr, Opening> openings_;  // by the account's record pointer
  long withOpening_ = 0;                          // accounts that have one
  // The pairing: when kept, every billed payment and adjustment and every
  // billing entry; when printed, their sums by doctor and date (GroupSums) and
  // the items of the groups that do not balance, read again.
  std::vector<JournalItem> billed_, entries_;
  std::unordered_map<std::uint64_t, GroupSums> groups_;
  Status reread_;             // a failed read of the groups read again
  std::vector<Found> found_;  // when kept rather than printed
  // When kept: the billed totals of transactions whose account is missing, by
  // its number (an account added later takes them), and the import's billed
  // transactions by account (place in accounts_) and CSV line.
  struct Sums {
    Decimal<18, 0> charges;
    Decimal<16, 2> payments;
  };
  std::unordered_map<std::int64_t, Sums> orphans_;
  std::vector<std::pair<std::size_t, int>> addedBilled_;
};

Status Checker::readBooks() {
  // All four files are opened before anything is reported, and OPENING.DAT too
  // (its failure is told where its records are read, after the accounts).
  for (RecordFile* f : {&ACCOUNT, &PATIENT, &TRANSACT, &EXPENSE})
    if (Status s = openFile(*f); !s) return s;
  openingOpened_ = openFile(OPENING);
  if (read_ == Read::InOneView) {
    std::vector<RecordFile*> files = {&ACCOUNT, &PATIENT, &TRANSACT, &EXPENSE};
    if (OPENING.isOpen()) files.push_back(&OPENING);
    view_ = std::make_unique<ReadView>(files);
    if (Status s = view_->begin(); !s) {
      viewUnsupported_ = view_->unsupported();
      view_.reset();
      if (viewUnsupported_ || s.isBusy()) return s;
      // A view that cannot be taken otherwise: the files are read where they
      // are, and any fault of theirs is told by their own reads.
    }
  }
  Status s = walkBooks();
  // Kept problems (an import's check): the files are closed at once. Printed
  // ones: the view stays until the journal's unbalanced groups are read again
  // (run()).
  if (!out_) closeBooks();
  return s;
}

Status Checker::walkBooks() {
  const bool oneByOne = ACCOUNT.state() != RecordFile::State::Reading;
  auto done = [&](RecordFile& f) {
    if (oneByOne) f.close();
  };
  Status s = readAccounts();
  done(ACCOUNT);
  if (s) s = readOpenings();
  done(OPENING);
  if (s) s = readPatients();
  done(PATIENT);
  if (s) s = readTransactions();
  done(TRANSACT);
  if (s) s = readJournal();
  done(EXPENSE);
  return s;
}

void Checker::settle() {
  withOpening_ = 0;
  checkTotals();
  checkJournal();
}

Status Checker::run() {
  if (Status s = readBooks(); !s) {
    closeBooks();
    return s;
  }
  settle();
  closeBooks();
  if (!reread_) return reread_;
  checkReferenceFiles();
  return Status::OK();
}

void Checker::closeBooks() {
  if (view_) view_->end();
  view_.reset();
  for (RecordFile* f : {&ACCOUNT, &PATIENT, &TRANSACT, &EXPENSE, &OPENING}) f->close();
}

// The groups of GroupSums that do not balance, their items read again in the
// view (or the files as they are now, without one).
void Checker::rereadUnbalanced() {
  std::vector<std::uint64_t> unbalanced;
  for (const auto& [key, sums] : groups_)
    if (!sums.balanced()) unbalanced.push_back(key);
  groups_.clear();
  std::sort(unbalanced.begin(), unbalanced.end());
  for (RecordFile* f : {&TRANSACT, &EXPENSE})
    if (!unbalanced.empty() && !f->isOpen())
      if (Status s = openFile(*f); !s) reread_ = s;
  for (const std::uint64_t key : unbalanced) {
    const auto doc = static_cast<std::uint8_t>(key >> 32);
    const auto date = static_cast<Date>(static_cast<std::uint32_t>(key));
    // Each record of the group, past those that cannot be read (reported by the walk).
    auto group = [&](RecordFile& f, auto setKey, auto inGroup, auto take) {
      RecordFile::ReadScope scope(f);
      f.clear();
      setKey();
      for (;;) {
        Status s = f.next();
        if (!s) {
          if (s.isBadFile() && f.passedDamaged()) continue;
          if (!s.isEndOfFile() && reread_) reread_ = s;
          return;
        }
        if (!inGroup()) return;
        take(f.pointer());
      }
    };
    group(
        TRANSACT,
        [&] {
          TRA.DOC_ID = doc;
          TRA.DATE = date;
          TRANSACT.setValue(TRA_D1_KEY);
        },
        [&] { return TRA.DOC_ID == doc && TRA.DATE == date; },
        [&](RecPtr p) {
          const TransKind kind = transKind(TRA);
          if (TRA.STATUS == "*" && (kind == TransKind::Payment || kind == TransKind::Adjustment))
            billed_.push_back(billedItem(p, TRA, 0));
        });
    group(
        EXPENSE,
        [&] {
          EXP.DOC_ID = doc;
          EXP.DATE = date;
          EXPENSE.setValue(EXP_D1_KEY);
        },
        [&] { return EXP.DOC_ID == doc && EXP.DATE == date; },
        [&](RecPtr p) {
          if (billingOf(EXP) == Billing::Entry) entries_.push_back(entryItem(p, EXP, 0));
        });
  }
}

std::string Checker::accountLabel(const AccountSums& a) const {
  return "ACCOUNT.DAT record " + std::to_string(a.ptr) + " (account " + accountNumberText(a.acctId) + " " +
         names_.substr(a.nameAt, a.nameLength) + ")";
}

std::string Checker::patientLabel(RecPtr p, const Patient& pat) {
  return "PATIENT.DAT record " + std::to_string(p) + " (patient " + patientNumberText(pat.PAT_ID) + " " +
         std::string(pat.LAST.trimmed()) + ", " + std::string(pat.FIRST.trimmed()) + ")";
}

std::string Checker::transactionLabel(RecPtr p, std::int64_t patId, Date date, char type, int tran) {
  return "TRANSACT.DAT record " + std::to_string(p) + " (patient " + patientNumberText(Decimal<13, 0>::fromRaw(patId)) +
         ", " + dateText(date) + ", type " + quoted(std::string_view(&type, 1)) + ", no. " + std::to_string(tran) + ")";
}

std::string Checker::journalLabel(RecPtr p, int doc, Date date, char type, std::int64_t cents) {
  return "EXPENSE.DAT record " + std::to_string(p) + " (doctor " + std::to_string(doc) + ", " + dateText(date) + ", " +
         quoted(std::string_view(&type, 1)) + ", " + Decimal<7, 2>::fromRaw(cents).toString() + ")";
}

// The opening balances (opening.h), by the account's record pointer; a record
// that cannot be read stops the check.
Status Checker::readOpenings() {
  if (openingOpened_.isFileNotFound()) return Status::OK();
  if (!openingOpened_) return openingOpened_;
  RecordFile::ReadScope scope(OPENING);
  OPENING.setPhysical();
  for (;;) {
    Status s = OPENING.next();
    if (s.isEndOfFile()) return Status::OK();
    if (!s) return s;
    openings_[OPN.ACC_PTR] = OPN;
  }
}

Status Checker::readAccounts() {
  return readBook(ACCOUNT, Book::Accounts, &accountsRead_, [&](RecPtr p) { addAccount(p, ACC, 0); });
}

void Checker::addAccount(RecPtr p, const Account& a, int line) {
  if (line > 0) ++accountsRead_;
  byId_.put(a.ACCT_ID.raw(), accounts_.size());
  AccountSums sums{p, 0, 0, a.ACCT_ID, a.CHARGES, a.PAYMENTS, {}, {}, line};
  if (line == 0) {
    // What its label needs, should its totals be reported (the record is not read again).
    sums.nameAt = static_cast<std::uint32_t>(names_.size());
    names_ += a.LAST.trimmed();
    names_ += ", ";
    names_ += a.FIRST.trimmed();
    sums.nameLength = static_cast<std::uint32_t>(names_.size() - sums.nameAt);
  }
  accounts_.push_back(sums);
  if (line == 0) return;
  // As the import keeps it (opening.h): its totals as its opening balances.
  if (a.CHARGES.raw() != 0 || a.PAYMENTS.raw() != 0) {
    Opening o;
    o.ACC_PTR = p;
    o.ACCT_ID = a.ACCT_ID;
    o.CHARGES = a.CHARGES;
    o.PAYMENTS = a.PAYMENTS;
    openings_[p] = o;
  }
  if (auto it = orphans_.find(a.ACCT_ID.raw()); it != orphans_.end()) {
    accounts_.back().billedCharges = it->second.charges;
    accounts_.back().billedPayments = it->second.payments;
    orphans_.erase(it);
  }
}

Status Checker::readPatients() {
  return readBook(PATIENT, Book::Patients, &patients_, [&](RecPtr p) { addPatient(p, PAT, 0); });
}

void Checker::addPatient(RecPtr p, const Patient& pat, int line) {
  if (line > 0) ++patients_;
  const std::vector<int> lines = line > 0 ? std::vector<int>{line} : std::vector<int>{};
  const std::int64_t acct = pat.ACCT_ID.raw(), fromId = pat.PAT_ID.raw() / 10;
  auto label = [&] { return patientLabel(p, pat); };
  if (!account(acct))
    report(Book::Patients, p, line, "PAT:ACCT_ID " + acctText(acct) + " names no account in ACCOUNT.DAT", lines, label);
  if (fromId != acct)
    report(Book::Patients, p, line,
           "PAT:PAT_ID div 10 is " + acctText(fromId) + ", expected PAT:ACCT_ID " + acctText(acct), lines, label);
}

Status Checker::readTransactions() {
  return readBook(TRANSACT, Book::Transactions, &transactions_, [&](RecPtr p) { addTransaction(p, TRA, 0); });
}

void Checker::addTransaction(RecPtr p, const Transact& t, int line) {
  if (line > 0) ++transactions_;
  const std::vector<int> lines = line > 0 ? std::vector<int>{line} : std::vector<int>{};
  const std::int64_t acct = t.ACCT_ID.raw(), fromId = t.PAT_ID.raw() / 10;
  AccountSums* a = account(acct);
  auto label = [&] { return transactionLabel(p, t.PAT_ID.raw(), t.DATE, t.TYPE[0], t.TRAN); };
  if (!a)
    report(Book::Transactions, p, line, "TRA:ACCT_ID " + acctText(acct) + " names no account in ACCOUNT.DAT", lines,
           label);
  if (fromId != acct)
    report(Book::Transactions, p, line,
           "TRA:PAT_ID div 10 is " + acctText(fromId) + ", expected TRA:ACCT_ID " + acctText(acct), lines, label);
  const bool billed = t.STATUS == "*";
  if (!billed && !t.STATUS.blank())
    report(Book::Transactions, p, line, "TRA:STATUS is " + quoted(t.STATUS.view()) + ", expected blank or \"*\"", lines,
           label);
  const TransKind kind = transKind(t);
  if (kind == TransKind::Other)
    report(Book::Transactions, p, line, "TRA:TYPE is " + quoted(t.TYPE.view()) + ", expected \"C\", \"P\" or \"A\"",
           lines, label);
  if (!billed) return;
  const TotalsChange c = postingChange(t);
  if (a) {
    a->billedCharges += c.charges;
    a->billedPayments += c.payments;
    if (line > 0) addedBilled_.emplace_back(static_cast<std::size_t>(a - accounts_.data()), line);
  } else if (!out_) {
    Sums& o = orphans_[acct];
    o.charges += c.charges;
    o.payments += c.payments;
  }
  if (kind == TransKind::Payment || kind == TransKind::Adjustment) {
    if (out_) groups_[groupKey(t.DOC_ID, t.DATE)].add(billedItem(p, t, line), true);
    else billed_.push_back(billedItem(p, t, line));
  }
}

Status Checker::readJournal() {
  return readBook(EXPENSE, Book::Journal, &journalEntries_, [&](RecPtr p) { addJournalEntry(p, EXP, 0); });
}

void Checker::addJournalEntry(RecPtr p, const Expense& e, int line) {
  if (line > 0) ++journalEntries_;
  const char type = e.TYPE[0];
  const Billing billing = billingOf(e);
  if (billing == Billing::None) return;  // written by programs outside the books
  if (billing == Billing::Mismatched) {
    const bool payment = e.EXPENSE == journalCategory(TransKind::Payment);
    report(Book::Journal, p, line,
           "EXP:EXPENSE " + quoted(e.EXPENSE.view()) + " with EXP:TYPE " + quoted(e.TYPE.view()) + ", expected " +
               (payment ? "\"P\"" : "\"A\""),
           line > 0 ? std::vector<int>{line} : std::vector<int>{},
           [&] { return journalLabel(p, e.DOC_ID, e.DATE, type, e.AMOUNT.raw()); });
    return;
  }
  if (out_) groups_[groupKey(e.DOC_ID, e.DATE)].add(entryItem(p, e, line), false);
  else entries_.push_back(entryItem(p, e, line));
}

// One account's totals against its billed transactions.
// Totals = opening balance (imported accounts) + billed transactions.
void Checker::checkAccount(std::size_t i) {
  const AccountSums& a = accounts_[i];
  auto opening = openings_.find(a.ptr);
  const bool open = opening != openings_.end();
  if (open) ++withOpening_;
  Decimal<18, 0> charges = a.billedCharges;
  Decimal<16, 2> payments = a.billedPayments;
  if (open) {
    charges += opening->second.CHARGES;
    payments += opening->second.PAYMENTS;
  }
  if (a.charges == charges && a.payments == payments) return;
  // The import's rows behind these totals: the account, its billed transactions.
  std::vector<int> lines;
  if (a.line > 0) lines.push_back(a.line);
  auto from = std::lower_bound(addedBilled_.begin(), addedBilled_.end(), std::pair<std::size_t, int>(i, 0));
  for (; from != addedBilled_.end() && from->first == i; ++from) lines.push_back(from->second);
  std::sort(lines.begin(), lines.end());
  if (a.charges != charges)
    report(Book::Accounts, a.ptr, a.line,
           "ACC:CHARGES is " + a.charges.toString() + ", expected " + charges.toString() + " (" +
               (open ? "the opening balance " + opening->second.CHARGES.toString() + " plus " : "") +
               "the billed charges in whole dollars, cents cut)",
           lines, [&] { return accountLabel(a); });
  if (a.payments != payments)
    report(Book::Accounts, a.ptr, a.line,
           "ACC:PAYMENTS is " + a.payments.toString() + ", expected " + payments.toString() + " (" +
               (open ? "the opening balance " + opening->second.PAYMENTS.toString() + " plus " : "") +
               "the billed payments less the billed adjustments)",
           lines, [&] { return accountLabel(a); });
}

void Checker::checkTotals() {
  std::sort(addedBilled_.begin(), addedBilled_.end());
  for (std::size_t i = 0; i < accounts_.size(); ++i) checkAccount(i);
}

void Checker::checkJournal() {
  // Within one key the first billed transactions pair with the first entries, in
  // record order; what is left over on either side is reported: first the billed
  // transactions without an entry, then the entries without one, each in record
  // order. The import's rows involved in a leftover are those of its key.
  if (out_) rereadUnbalanced();
  std::sort(billed_.begin(), billed_.end());
  std::sort(entries_.begin(), entries_.end());
  struct Left {
    RecPtr ptr;
    const JournalItem* item;
    bool noneBilled;    // an entry whose key no billed transaction has
    std::size_t group;  // in groupLines
  };
  std::vector<Left> lacking, unmatched;
  std::vector<std::vector<int>> groupLines;
  auto b = billed_.begin(), e = entries_.begin();
  while (b != billed_.end() || e != entries_.end()) {
    const auto key = b != billed_.end() && (e == entries_.end() || b->key() <= e->key()) ? b->key() : e->key();
    auto bEnd = b, eEnd = e;
    while (bEnd != billed_.end() && bEnd->key() == key) ++bEnd;
    while (eEnd != entries_.end() && eEnd->key() == key) ++eEnd;
    const std::ptrdiff_t paired = std::min(bEnd - b, eEnd - e);
    if (bEnd - b != eEnd - e) {
      std::vector<int> lines;
      for (auto i = b; i != bEnd; ++i)
        if (i->line > 0) lines.push_back(i->line);
      for (auto i = e; i != eEnd; ++i)
        if (i->line > 0) lines.push_back(i->line);
      std::sort(lines.begin(), lines.end());
      groupLines.push_back(std::move(lines));
    }
    for (auto i = b + paired; i != bEnd; ++i) lacking.push_back({i->ptr, &*i, false, groupLines.size() - 1});
    for (auto i = e + paired; i != eEnd; ++i) unmatched.push_back({i->ptr, &*i, b == bEnd, groupLines.size() - 1});
    b = bEnd, e = eEnd;
  }
  auto what = [](const JournalItem& k) {
    return std::string(k.type == 'P' ? "payment " : "adjustment ") + Decimal<9, 2>::fromRaw(k.cents).toString() +
           " of doctor " + std::to_string(k.doc);
  };
  auto byPointer = [](const Left& x, const Left& y) { return x.ptr < y.ptr; };
  std::sort(lacking.begin(), lacking.end(), byPointer);
  std::sort(unmatched.begin(), unmatched.end(), byPointer);
  for (const Left& l : lacking) {
    const bool fits = journalFits(Decimal<9, 2>::fromRaw(l.item->cents));
    report(Book::Transactions, l.ptr, l.item->line,
           "billed " + what(*l.item) + " has no journal entry in EXPENSE.DAT" +
               (fits ? "" : " (the amount does not fit EXP:AMOUNT)"),
           groupLines[l.group],
           [&] { return transactionLabel(l.ptr, l.item->patId, l.item->date, l.item->type, l.item->tran); });
  }
  for (const Left& l : unmatched)
    report(Book::Journal, l.ptr, l.item->line,
           "journal entry of a " + what(*l.item) +
               (l.noneBilled ? " matches no billed transaction in TRANSACT.DAT"
                             : " has no billed transaction left to match (a duplicate entry)"),
           groupLines[l.group],
           [&] { return journalLabel(l.ptr, l.item->doc, l.item->date, l.item->type, l.item->cents); });
}

std::string_view trimmedText(std::string_view t) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

// A record of a reference file as a report names it: file, pointer, and the
// fields of its first key.
std::string referenceLabel(const Layout& l, RecPtr p, const void* rec) {
  std::string label = l.fileName + " record " + std::to_string(p);
  if (l.keys.empty()) return label;
  std::string fields;
  for (int i : l.keys[0].fields) {
    const FieldDesc& f = l.fields[static_cast<std::size_t>(i)];
    fields += (fields.empty() ? "" : ", ") + l.qualifiedName(i) + " " +
              (f.isText() ? "\"" + shownStart(trimmedText(f.getText(rec))) + "\"" : fieldText(f, rec));
  }
  return label + " (" + fields + ")";
}

void Checker::checkReferenceFile(const Layout& l) {
  AnyRecord rec(l);
  RecordFile f(l, rec.data());
  Status s = openFile(f);
  if (s.isFileNotFound()) return;
  if (!s) {
    reportText(l.fileName, s.text());
    return;
  }
  s = readAllPast(
      f,
      [&](RecPtr p) {
        ++referenceRecords_;
        for (const std::string& what : recordDomainProblems(l, rec.data(), true))
          reportText(referenceLabel(l, p, rec.data()), l.prefix + ":" + what);
      },
      [&](RecPtr p, const Status& why) {
        ++referenceRecords_;
        reportText(l.fileName + " record " + std::to_string(p), "cannot be read: " + why.text());
      });
  if (!s) reportText(l.fileName, s.text());
}

void Checker::checkReferenceFiles() {
  for (const Layout* l : {&Procedure::layout(), &Diagnosis::layout(), &Medication::layout(), &Definition::layout(),
                          &SuperbillLine::layout(), &Contact::layout()})
    checkReferenceFile(*l);
}

void Checker::summary() const {
  *out_ << "check: ";
  if (problems_ > 0) *out_ << problems_ << (problems_ == 1 ? " problem" : " problems") << " in ";
  *out_ << accountsRead_ << " accounts, ";
  if (withOpening_ > 0) *out_ << withOpening_ << " of them with opening balances, ";
  *out_ << patients_ << " patients, " << transactions_ << " transactions, " << journalEntries_ << " journal entries, "
        << referenceRecords_ << " records of the definition files and the agenda"
        << (problems_ > 0 ? "\n" : ": books agree\n");
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// The files check reads, in the current directory.
const char* const kCheckedFiles[] = {"ACCOUNT.DAT", "PATIENT.DAT", "TRANSACT.DAT", "EXPENSE.DAT",
                                     "OPENING.DAT", "PROCED.DAT",  "DIAGNOS.DAT",  "MEDICAT.DAT",
                                     "DEFINES.DAT", "SBILL.DAT",   "AGENDA.DAT"};

// Copies the checked files of the current directory that exist, as of one
// moment, into dir. Error 56 when stations kept them busy past the patience.
Status snapshotInto(const std::string& dir) {
  std::vector<std::string> sources;
  std::error_code ec;
  for (const char* name : kCheckedFiles)
    if (fs::is_regular_file(name, ec)) sources.emplace_back(name);
  SnapshotCopy snapshot(sources);
  if (Status s = snapshot.begin(); !s) return s;
  Status copied;
  for (std::size_t i = 0; copied && i < sources.size(); ++i) copied = snapshot.copyTo(i, dir + "/" + sources[i]);
  Status ended = snapshot.end();
  return copied ? ended : copied;
}

}  // namespace

namespace {

// office: the directory a failure names (the files may be copies of its own).
int checkFiles(std::ostream& out, std::ostream& err, bool readOnly, const std::string& office = "") {
  Checker checker(&out, readOnly);
  if (Status s = checker.run(); !s) return failed(err, "check", s, office);
  checker.summary();
  return checker.problems() > 0 ? 1 : 0;
}

}  // namespace

int checkInPlace(std::ostream& out, std::ostream& err) { return checkFiles(out, err, false); }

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
  std::error_code ec;
  const std::string office = fs::current_path(ec).string();
  warnNetworkDirectory(".", "check", err);
  removeAbandoned(
      office, [](const std::string& n) { return madeFrom(n, ".kvt-check"); }, "check", err);
  // An office this user may not write: its files are opened for reading only.
  const bool writable = access(office.c_str(), W_OK | X_OK) == 0;
  if (!writable)
    err << "kvt-admin: check: the office directory cannot be written; its files are read in place, read-only\n";
  {
    // The books read in one view of the store (store.h ReadView): the files as of
    // one moment, read where they are.
    Checker checker(&out, !writable, Checker::Read::InOneView);
    Status s = checker.run();
    if (!checker.viewUnsupported()) {
      if (!s) return failed(err, "check", s, office);
      checker.summary();
      return checker.problems() > 0 ? 1 : 0;
    }
  }
  // A store without such views: the files are copied together as of one moment
  // and the copies checked, or, where no copies can be made, read in place (then
  // stations billing meanwhile may make a posting look half done).
  OwnedDir copies;  // removed when the check ends; a killed check's is removed by the next
  if (!writable || !copies.make(office + "/.kvt-check")) return checkFiles(out, err, !writable, office);
  if (Status s = snapshotInto(copies.path()); !s) {
    if (s.isBusy()) return failed(err, "check", s, office);
    return checkFiles(out, err, false, office);
  }
  WorkingDirectory inside(copies.path(), ec);
  return checkFiles(out, err, false, office);
}

// ---------------------------------------------------------------------------------
// The books check of an import (books_check.h).

struct ImportBooksCheck::Impl {
  Checker checker{nullptr, false};
  // The problems of the books before the import, by record and text, counted.
  std::map<std::tuple<Book, RecPtr, std::string>, long> before;
};

bool ImportBooksCheck::covers(const Layout& target) {
  return &target == &Account::layout() || &target == &Patient::layout() || &target == &Transact::layout() ||
         &target == &Expense::layout();
}

ImportBooksCheck::ImportBooksCheck(const Layout& target) : target_(target), impl_(std::make_unique<Impl>()) {}

ImportBooksCheck::~ImportBooksCheck() = default;

bool ImportBooksCheck::begin() {
  Checker& c = impl_->checker;
  if (!c.readBooks()) return false;
  c.settle();
  for (Found& f : c.found()) ++impl_->before[{f.book, f.ptr, std::move(f.what)}];
  c.found().clear();
  return true;
}

void ImportBooksCheck::added(const void* record, RecPtr p, int line) {
  Checker& c = impl_->checker;
  if (&target_ == &Account::layout()) c.addAccount(p, *static_cast<const Account*>(record), line);
  else if (&target_ == &Patient::layout()) c.addPatient(p, *static_cast<const Patient*>(record), line);
  else if (&target_ == &Transact::layout()) c.addTransaction(p, *static_cast<const Transact*>(record), line);
  else if (&target_ == &Expense::layout()) c.addJournalEntry(p, *static_cast<const Expense*>(record), line);
}

std::vector<ImportBooksCheck::Problem> ImportBooksCheck::newProblems() {
  Checker& c = impl_->checker;
  c.settle();
  std::vector<Problem> problems;
  for (const Found& f : c.found()) {
    auto it = impl_->before.find({f.book, f.ptr, f.what});
    if (it != impl_->before.end() && it->second > 0) {
      --it->second;
      continue;
    }
    // A problem without a row of the import cannot be new (the import only adds):
    // none is refused for it.
    if (f.lines.empty()) continue;
    problems.push_back({f.lines, c.text(f)});
  }
  std::stable_sort(problems.begin(), problems.end(),
                   [](const Problem& a, const Problem& b) { return a.lines.front() < b.lines.front(); });
  return problems;
}

}  // namespace kvt::admin
