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
//     would leave its range) is refused whole, stays pending, and the reason is
//     given.
//  4. A run of postings (BillingRun) commits its postings in short batches, and
//     after each commit lets in every station that waits for one of its files
//     (store.h invariant 10) before it begins the next: another station waits
//     about one batch and its commit at most, and when commits are slow the batch
//     is cut short for it.
//  5. The postings work in the program's record buffers of the four files: after
//     one, TRA holds the transaction (status "*"), ACC the account as written.
//  6. A charge records the visit on its patient (when found): PAT:LAST_APPT
//     becomes the charge's date only when that is later than the one recorded.
#pragma once

#include <chrono>
#include <memory>
#include <string>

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

}  // namespace kvt
