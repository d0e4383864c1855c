// Billing a pending transaction: the steps Post to account, Record visit, the
// status "*" and Journal entry, shared by the billing program and the payments
// table of the accounts program. The money rules themselves are books.h's.
//
// Promises:
//  1. One posting is atomic across ACCOUNT.DAT, PATIENT.DAT, TRANSACT.DAT and
//     EXPENSE.DAT: every write of it is committed together or none is, also when
//     the process dies (store.h, Transaction).
//  2. The transaction is read again by its record pointer inside the hold and
//     posted only while its status is blank, so two stations billing at once
//     never post it twice.
//  3. Everything a posting writes is worked out before the first write: a
//     transaction that cannot be posted (one whose account does not exist, a
//     payment or adjustment above what the journal holds, an account total that
//     would leave its range, a record the store cannot read) is refused whole,
//     stays pending, and the reason is given.
//  4. A run of postings (BillingRun) commits its postings in short batches, and
//     after each commit lets in every station that waits for one of its files
//     (store.h invariant 10) before it begins the next: another station waits
//     about one batch and its commit at most, and when commits are slow the batch
//     is cut short for it.
//  5. The postings work in the program's record buffers of the four files: after
//     one, TRA holds the transaction (status "*"), ACC the account as written.
//  6. A charge records the visit on its patient (when found): PAT:LAST_APPT
//     becomes the charge's date only when that is later than the one recorded.
//  7. A posting reads each of its records once, inside the hold. A transaction
//     record the store cannot read is refused (promise 3) with the store's text.
//  8. PendingWalk gives a run the pending transactions in record order from
//     TRA:S1_KEY without reading their records (the posting reads each one).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/store/store.h"
#include "shared/records/account.h"
#include "shared/records/expense.h"
#include "shared/records/patient.h"
#include "shared/records/transact.h"

namespace kvt {

struct BillResult {
  enum Kind {
    Billed,      // posted and marked "*"
    NotPending,  // billed (or deleted) by another station meanwhile: nothing done
    Refused,     // cannot be posted (promise 3): still pending
    Failed,      // the store failed: nothing of it written
  };
  Kind kind = Billed;
  std::string why;  // Refused and Failed: the reason, for the user
  Status status;    // Failed: the store's result
};

class Posting {
 public:
  // The program's open files. patient null: the visit is not recorded (the
  // payments table bills without it).
  struct Files {
    RecordFile& account;
    RecordFile* patient;
    RecordFile& transact;
    RecordFile& expense;
  };
  explicit Posting(Files files);
  ~Posting();

  // Bills the transaction at record pointer p in a commit of its own.
  BillResult billOne(RecPtr p);

  // A batch of postings in one commit (BillingRun uses them).
  Status begin();
  // Inside a batch: posts p. After Failed the batch must be rolled back.
  BillResult post(RecPtr p);
  Status commit();  // REQUIRES: inBatch()
  void rollback();
  bool inBatch() const;
  // Whether another station waits for a hold of one of the files.
  bool othersWaiting();

  // The reason given for a payment or adjustment above the journal's limit.
  static std::string journalLimitText();
  // The reason given for a transaction whose account does not exist.
  static std::string noAccountText(Decimal<11, 0> acctId);

 private:
  Status readAccount(bool* found);
  Status readPatient(bool* found);

  Files f_;
  Account& ACC;
  Patient* PAT;
  Transact& TRA;
  Expense& EXP;
  std::unique_ptr<Transaction> txn_;
};

// Bills one transaction after another (BILL_ALL, the payments table's F3) in
// batches of one commit each (promise 4):
//  - a batch is committed once it is batchTime old; while another station waits
//    for one of the files, already once its age and the time the last commit
//    took reach waitBudget (but not before it is kMinBatch old): the waiting
//    station then gets its hold after about waitBudget also when the disk is slow;
//  - after a commit, while another station waits, the run waits for it to take
//    its hold, up to yieldTime, and then begins the next batch. A station that
//    waits for something else meanwhile (a third station's hold) costs the run
//    yieldTime at most; a killed one nothing.
// Nobody waiting, the batches are batchTime long and follow each other at once.
class BillingRun {
 public:
  // A waiting station takes its hold within a millisecond or two of a commit.
  static constexpr std::chrono::milliseconds kBatchTime{80}, kYieldTime{25}, kWaitBudget{150}, kMinBatch{20};

  explicit BillingRun(Posting& posting, std::chrono::microseconds batchTime = kBatchTime,
                      std::chrono::microseconds yieldTime = kYieldTime,
                      std::chrono::microseconds waitBudget = kWaitBudget);
  ~BillingRun();  // rolls back a batch still open (the run was abandoned)

  // Posts p, beginning a batch when none is open and committing the batch when it
  // is old enough. On Failed the open batch was rolled back: its postings were
  // not billed, billed() no longer counts them, and the run has stopped.
  BillResult bill(RecPtr p);
  // Commits the last batch. On failure its postings are not billed.
  Status finish();
  // The caller's own reason to end the run early (a failed read of its list).
  void stop(std::string why) { stopped_ = std::move(why); }

  long billed() const { return committed_ + inBatch_; }
  // Commits after which the run found a station waiting and let it in.
  long yielded() const { return yielded_; }
  long refused() const { return refused_; }
  const std::string& firstRefusal() const { return firstRefusal_; }
  // Why the run stopped before its end; empty when it did not.
  const std::string& stopped() const { return stopped_; }

 private:
  using Clock = std::chrono::steady_clock;
  bool batchDone(Clock::time_point now);
  Status commitBatch();
  void letWaitingIn();
  BillResult post(RecPtr p);

  Posting& posting_;
  std::chrono::microseconds batchTime_, yieldTime_, waitBudget_;
  Clock::time_point batchStart_, nextWaitCheck_;
  Clock::duration lastCommit_{};
  long committed_ = 0, inBatch_ = 0, refused_ = 0, yielded_ = 0;
  std::string firstRefusal_, stopped_;
};

// The pending transactions of TRANSACT.DAT in record order, for a run that bills
// them one after another (BILL_ALL). Their pointers come from TRA:S1_KEY (status,
// then record pointer: the blank run of it is the pending records in record
// order), from the key alone, a page at a time; each page is one short read of
// the file, so that another station's commit on it never waits for more than a
// page, and each page starts after the last pointer given, so that:
//  1. every transaction pending when the walk reaches its place is given once,
//     also one added by another station meanwhile (pointers only grow);
//  2. none is given twice, also when its posting was refused and it stays pending;
//  3. one billed or deleted meanwhile is not given, or is given and its posting
//     finds it no longer pending.
// The walk reads TRANSACT.DAT through the given file in whatever state it is (a
// run's open batch included: it then sees the batch's own postings) and touches
// only TRA:STATUS of its buffer.
class PendingWalk {
 public:
  static constexpr std::size_t kPageSize = 4096;

  // tick: called every few thousand entries passed over without being given (a
  // run's display keeps moving); may be empty.
  explicit PendingWalk(RecordFile& transact, std::function<void()> tick = {}, std::size_t pageSize = kPageSize);

  // The next pending transaction after the last one given. False at the end of
  // the pending ones, or when the file could not be read (status()).
  bool next(RecPtr* p);
  // The first failure to read the key; OK when there was none. A key entry the
  // store cannot decode is no failure: it is passed (damaged()).
  const Status& status() const { return status_; }
  // The text of the first key entry that could not be decoded; empty when none.
  const std::string& damaged() const { return damaged_; }
  // How many transactions the walk has found so far.
  std::int64_t found() const { return found_; }

  // The count of pending transactions in the file now (a count of the key, no
  // walk); 0 when it cannot be counted. Reads the first billed transaction into
  // the buffer and makes it the file's current record.
  static std::int64_t pendingNow(RecordFile& transact);

 private:
  bool readPage();

  RecordFile& file_;
  Transact& TRA;
  std::function<void()> tick_;
  std::size_t pageSize_;
  std::vector<RecPtr> page_;
  std::size_t at_ = 0;
  RecPtr last_ = 0;  // the last pointer given
  bool end_ = false;
  std::int64_t found_ = 0;
  Status status_;
  std::string damaged_;
};

}  // namespace kvt
