// Billing a pending transaction (see posting.h).
#include "shared/posting.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "shared/books.h"

namespace kvt {
namespace {

template <class R>
R& bufferOf(RecordFile& f) {
  if (&f.layout() != &R::layout()) throw std::logic_error("posting: " + f.name() + " is not the expected file");
  return *static_cast<R*>(f.buffer());
}

BillResult failed(const Status& st) {
  BillResult r;
  r.kind = BillResult::Failed;
  r.status = st;
  r.why = st.text();
  return r;
}

BillResult refused(std::string why) {
  BillResult r;
  r.kind = BillResult::Refused;
  r.why = std::move(why);
  return r;
}

}  // namespace

Posting::Posting(Files files)
    : f_(files),
      ACC(bufferOf<Account>(files.account)),
      PAT(files.patient ? &bufferOf<Patient>(*files.patient) : nullptr),
      TRA(bufferOf<Transact>(files.transact)),
      EXP(bufferOf<Expense>(files.expense)) {}

Posting::~Posting() = default;

std::string Posting::journalLimitText() { return "amount above 99,999.99 (journal limit)"; }

std::string Posting::noAccountText(Decimal<11, 0> acctId) { return "no account " + accountNumberText(acctId); }

bool Posting::inBatch() const { return txn_ && txn_->active(); }

bool Posting::othersWaiting() {
  for (RecordFile* f : {&f_.account, f_.patient, &f_.transact, &f_.expense})
    if (f && f->othersWaiting()) return true;
  return false;
}

Status Posting::begin() {
  if (f_.patient)
    txn_ = std::make_unique<Transaction>(
        std::initializer_list<RecordFile*>{&f_.account, f_.patient, &f_.transact, &f_.expense});
  else txn_ = std::make_unique<Transaction>(std::initializer_list<RecordFile*>{&f_.account, &f_.transact, &f_.expense});
  return txn_->begin();
}

Status Posting::commit() {
  if (!inBatch()) throw std::logic_error("Posting::commit() without a batch");
  Status st = txn_->commit();
  txn_.reset();
  return st;
}

void Posting::rollback() {
  if (txn_) txn_->rollback();
  txn_.reset();
}

BillResult Posting::billOne(RecPtr p) {
  if (Status st = begin(); !st) {
    txn_.reset();
    return failed(st);
  }
  BillResult r = post(p);
  if (r.kind != BillResult::Billed) {
    rollback();
    return r;
  }
  if (Status st = commit(); !st) return failed(st);
  return r;
}

Status Posting::readAccount(bool* found) {
  ACC.ACCT_ID = TRA.ACCT_ID;
  Status st = f_.account.get(ACC_ACCT_KEY);
  *found = static_cast<bool>(st);
  return st || st.isNotFound() ? Status::OK() : st;
}

Status Posting::readPatient(bool* found) {
  *found = false;
  if (!PAT || transKind(TRA) != TransKind::Charge) return Status::OK();
  PAT->PAT_ID = TRA.PAT_ID;
  Status st = f_.patient->get(PAT_PAT_KEY);
  *found = static_cast<bool>(st);
  return st || st.isNotFound() ? Status::OK() : st;
}

BillResult Posting::post(RecPtr p) {
  // The transaction again, inside the hold: posted only while still pending.
  Status st = f_.transact.getByPointer(p);
  if (!st) {
    if (st.isNotFound()) return {BillResult::NotPending, {}, {}};
    return st.isBadFile() ? refused(st.text()) : failed(st);
  }
  if (!TRA.STATUS.blank()) return {BillResult::NotPending, {}, {}};

  bool haveAccount = false, havePatient = false;
  if (st = readAccount(&haveAccount); !st) return failed(st);
  // Money for no account would reach the journal and credit nobody.
  if (!haveAccount) return refused(noAccountText(TRA.ACCT_ID));
  if (st = readPatient(&havePatient); !st) return failed(st);

  // Everything to be written, worked out before the first write.
  Account account = ACC;
  Expense entry = EXP;
  bool journal = false;
  try {
    postToAccount(account, TRA);
    journal = journalEntry(TRA, &account, entry);
  } catch (const DecimalRangeError&) {
    const TransKind kind = transKind(TRA);
    if ((kind == TransKind::Payment || kind == TransKind::Adjustment) && !journalFits(TRA.AMOUNT))
      return refused(journalLimitText());
    return refused("account total out of range");
  }

  ACC = account;
  if (st = f_.account.put(); !st) return failed(st);
  if (havePatient) {
    // The visit: the charge's date is the last one unless a later one was
    // recorded; an appointment not later than it has been kept.
    // An older charge billed after a newer one leaves the later visit.
    if (TRA.DATE > PAT->LAST_APPT) PAT->LAST_APPT = TRA.DATE;
    if (PAT->APPT_DATE <= TRA.DATE) PAT->APPT_DATE = 0;
    if (st = f_.patient->put(); !st) return failed(st);
  }
  TRA.STATUS = "*";
  if (st = f_.transact.put(); !st) return failed(st);
  if (journal) {
    EXP = entry;
    if (st = f_.expense.add(); !st) return failed(st);
  }
  return {BillResult::Billed, {}, {}};
}

// ---------------------------------------------------------------------------------

BillingRun::BillingRun(Posting& posting, std::chrono::microseconds batchTime, std::chrono::microseconds yieldTime,
                       std::chrono::microseconds waitBudget)
    : posting_(posting), batchTime_(batchTime), yieldTime_(yieldTime), waitBudget_(waitBudget) {}

BillingRun::~BillingRun() {
  if (posting_.inBatch()) posting_.rollback();
}

// Whether the open batch is to be committed now. The waiting marks are asked
// once a millisecond at most: a waiting station retries about as often.
bool BillingRun::batchDone(Clock::time_point now) {
  const Clock::duration age = now - batchStart_;
  if (age >= batchTime_) return true;
  if (age < kMinBatch || age + lastCommit_ < waitBudget_ || now < nextWaitCheck_) return false;
  nextWaitCheck_ = now + std::chrono::milliseconds(1);
  return posting_.othersWaiting();
}

Status BillingRun::commitBatch() {
  const Clock::time_point t0 = Clock::now();
  Status st = posting_.commit();
  lastCommit_ = Clock::now() - t0;
  if (st) committed_ += inBatch_;
  inBatch_ = 0;
  return st;
}

// Between two batches: a station waiting for one of the files retries its hold
// every millisecond or less, and its mark goes once it has the hold. The next
// batch's begin then waits for that hold to end.
void BillingRun::letWaitingIn() {
  if (!posting_.othersWaiting()) return;
  ++yielded_;
  const Clock::time_point until = Clock::now() + yieldTime_;
  do std::this_thread::sleep_for(std::chrono::microseconds(200));
  while (posting_.othersWaiting() && Clock::now() < until);
}

BillResult BillingRun::bill(RecPtr p) {
  BillResult r = post(p);
  if (r.kind == BillResult::Failed) stopped_ = r.why;
  return r;
}

BillResult BillingRun::post(RecPtr p) {
  if (!posting_.inBatch()) {
    if (Status st = posting_.begin(); !st) return failed(st);
    batchStart_ = Clock::now();
  }
  BillResult r = posting_.post(p);
  switch (r.kind) {
    case BillResult::Billed: ++inBatch_; break;
    case BillResult::Refused:
      if (refused_++ == 0) firstRefusal_ = r.why;
      break;
    case BillResult::Failed:
      posting_.rollback();
      inBatch_ = 0;
      return r;
    case BillResult::NotPending: break;
  }
  if (batchDone(Clock::now())) {
    if (Status st = commitBatch(); !st) return failed(st);
    letWaitingIn();  // before the next batch
  }
  return r;
}

Status BillingRun::finish() {
  if (!posting_.inBatch()) return Status::OK();
  Status st = commitBatch();
  if (!st) stopped_ = st.text();
  return st;
}

// ---------------------------------------------------------------------------------

PendingWalk::PendingWalk(RecordFile& transact, std::function<void()> tick, std::size_t pageSize)
    : file_(transact), TRA(bufferOf<Transact>(transact)), tick_(std::move(tick)), pageSize_(pageSize ? pageSize : 1) {
  page_.reserve(pageSize_);
}

bool PendingWalk::next(RecPtr* p) {
  if (at_ == page_.size() && (end_ || !readPage())) return false;
  *p = last_ = page_[at_++];
  return true;
}

// The pending pointers after last_, up to a page; false when there are none more.
// The scan starts at the first blank status each time and passes the entries up
// to last_: those still pending of the pages before, the ones whose postings were
// refused (the billed ones have left the blank run).
bool PendingWalk::readPage() {
  page_.clear();
  at_ = 0;
  long passed = 0;
  TRA.STATUS = " ";
  Status st = file_.scanKey(TRA_S1_KEY, [&](RecPtr p) {
    if (!TRA.STATUS.blank()) return false;
    if (p > last_) page_.push_back(p);
    else if (++passed % 4096 == 0 && tick_) tick_();
    return page_.size() < pageSize_;
  });
  if (!st) {
    if (st.isBadFile()) {
      if (damaged_.empty()) damaged_ = st.text();
    } else {
      status_ = st;
      page_.clear();
    }
  }
  found_ += static_cast<std::int64_t>(page_.size());
  if (page_.empty()) end_ = true;
  return !page_.empty();
}

std::int64_t PendingWalk::pendingNow(RecordFile& transact) {
  Transact& tra = bufferOf<Transact>(transact);
  // The pending ones sort before the first billed one ("*" after blank).
  tra.STATUS = "*";
  Status st = transact.get(TRA_S1_KEY);
  if (st.isNotFound()) return std::max<std::int64_t>(0, transact.records());
  std::int64_t position = 0;
  if (!st || !transact.position(TRA_S1_KEY, &position)) return 0;
  return position - 1;
}

}  // namespace kvt
