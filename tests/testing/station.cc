// A small station program for the multi-process store tests. Each command works on
// the files of the current directory:
//   hold-account ACCT_ID MS     holds the account, rewrites it after MS milliseconds
//   hold-wait ACCT_ID           holds the account and prints the milliseconds waited
//   increment ACCT_ID N         N times: hold, re-read, add 1 to CHARGES, rewrite;
//                               prints the longest wait for a hold in ms
//   post-forever                posts transactions to ACCOUNT.DAT and TRANSACT.DAT,
//                               each atomic, until killed
//   hold-often ACCT_ID N MS     N times: hold (waiting MS at most), re-read, rewrite
//                               ACC:ZIP4, pause 10 ms; prints "done" after the last
//   load-accounts N             bulk-loads N accounts into the empty ACCOUNT.DAT,
//                               prints "loaded" and waits, unfinished, until killed
// It prints "ready" once its files are open, so that a test can time its signals.
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "runtime/store/store.h"
#include "shared/records/account.h"
#include "shared/records/transact.h"

using namespace kvt;

namespace {

int fail(const Status& s) {
  std::fprintf(stderr, "station: %s\n", s.text().c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string cmd = argv[1];
  Account ACC;
  RecordFile ACCOUNT(ACC);
  if (Status s = ACCOUNT.open(); !s) return fail(s);

  if (cmd == "hold-account" || cmd == "hold-wait") {
    if (argc < 3) return 2;
    ACC.ACCT_ID = std::atoll(argv[2]);
    std::printf("ready\n");
    std::fflush(stdout);
    auto t0 = std::chrono::steady_clock::now();
    if (Status s = ACCOUNT.hold(); !s) return fail(s);
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    if (Status s = ACCOUNT.get(ACC_ACCT_KEY); !s) return fail(s);
    if (cmd == "hold-account") {
      std::printf("held\n");
      std::fflush(stdout);
      std::this_thread::sleep_for(std::chrono::milliseconds(argc > 3 ? std::atoi(argv[3]) : 500));
      ACC.EMPLOYMENT = "CHANGED BY CHILD";
    } else {
      std::printf("%lld\n", static_cast<long long>(waited.count()));
      ACC.EMPLOYMENT = "CHILD AFTER WAIT";
    }
    if (Status s = ACCOUNT.put(); !s) return fail(s);
    return 0;
  }

  if (cmd == "increment") {
    if (argc < 4) return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    long longest = 0;
    for (int i = 0, n = std::atoi(argv[3]); i < n; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      if (Status s = ACCOUNT.hold(); !s) return fail(s);
      longest = std::max<long>(
          longest,
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
      ACC.ACCT_ID = std::atoll(argv[2]);
      if (Status s = ACCOUNT.get(ACC_ACCT_KEY); !s) return fail(s);
      ACC.CHARGES += Decimal<11, 0>(1);
      if (Status s = ACCOUNT.put(); !s) return fail(s);
    }
    std::printf("%ld\n", longest);
    return 0;
  }

  if (cmd == "hold-often") {
    if (argc < 5) return 2;
    store::setBusyTimeoutMs(std::atoi(argv[4]));
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = 0, n = std::atoi(argv[3]); i < n; ++i) {
      if (Status s = ACCOUNT.hold(); !s) return fail(s);
      ACC.ACCT_ID = std::atoll(argv[2]);
      if (Status s = ACCOUNT.get(ACC_ACCT_KEY); !s) return fail(s);
      ACC.ZIP4 = i;
      if (Status s = ACCOUNT.put(); !s) return fail(s);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf("done\n");
    return 0;
  }

  if (cmd == "load-accounts") {
    if (argc < 3) return 2;
    BulkLoad load(ACCOUNT);
    if (Status s = load.begin(); !s) return fail(s);
    if (!load.loading()) return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = 1, n = std::atoi(argv[2]); i <= n; ++i) {
      ACCOUNT.clear();
      ACC.ACCT_ID = i;
      if (Status s = load.add(); !s) return fail(s);
    }
    std::printf("loaded\n");
    std::fflush(stdout);
    for (;;) pause();
  }

  if (cmd == "post-forever") {
    Transact TRA;
    RecordFile TRANSACT(TRA);
    if (Status s = TRANSACT.open(); !s) return fail(s);
    std::printf("ready\n");
    std::fflush(stdout);
    for (Long n = static_cast<Long>(TRANSACT.records()) + 1;; ++n) {
      Transaction tx({&ACCOUNT, &TRANSACT});
      if (Status s = tx.begin(); !s) return fail(s);
      ACC.ACCT_ID = 1;
      if (Status s = ACCOUNT.get(ACC_ACCT_KEY); !s) return fail(s);
      ACC.CHARGES += Decimal<11, 0>(1);
      if (Status s = ACCOUNT.put(); !s) return fail(s);
      TRANSACT.clear();
      TRA.ACCT_ID = 1;
      TRA.PAT_ID = 10;
      TRA.DATE = n;
      TRA.TYPE = "C";
      TRA.STATUS = "*";
      TRA.AMOUNT = 1;
      if (Status s = TRANSACT.add(); !s) return fail(s);
      if (Status s = tx.commit(); !s) return fail(s);
    }
  }
  return 2;
}
