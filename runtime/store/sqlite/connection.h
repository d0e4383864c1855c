// SQLite connections of the store: a file's own connection or its part of a
// transaction's (a Channel), the statements prepared on it, the busy handler
// with its fair waits, the thread's list of read snapshots to let go of while
// it waits, and the mapping of SQLite results to the store's errors.
//
// Design notes:
//  1. Each open file has its own connection (its "own channel"). A Transaction over
//     several files uses one more connection on which exactly those files are
//     attached (sqlite/transaction.cc); while it is active their operations go
//     through that connection, so that BEGIN IMMEDIATE locks all of them and one
//     commit (a super-journal across rollback journals, synchronous FULL) writes
//     all of them or none.
//  2. Every write runs inside BEGIN IMMEDIATE; reads never upgrade to writes. The
//     busy handler sleeps a short random time and gives up after the busy timeout
//     (error 56). Why no two stations wait for each other: note 10.
//  8. Fair holds. A hold that meets another station's hold marks itself waiting on
//     its files (wait_mark.h) from its first retry until its BEGIN IMMEDIATE
//     returns, won or given up. A long run of writes asks othersWaiting() between
//     its transactions and lets the waiting stations in; the marks are kernel
//     locks, so a killed station leaves none. Reads never mark themselves: a
//     reader waits for a commit at most.
// 10. No circle of waits. With rollback journals a connection waits in three
//     places: a read for a commit's PENDING or EXCLUSIVE lock on the file, a hold
//     (BEGIN IMMEDIATE) for another's RESERVED lock, a commit for the SHARED locks
//     of the file's readers. While it waits it keeps every lock the process holds
//     on other files, and each file is a connection of its own: a billing table
//     keeping its SHARED lock on TRANSACT.DAT (a read scope) waited to read
//     ACCOUNT.DAT, which a posting's commit held EXCLUSIVE while it waited for
//     that very SHARED lock to go, until the busy timeout ended one of them.
//     a. Whenever a connection waits (the busy handler, in any of the three
//        places), its station (the thread: a program has one) first ends its
//        read snapshot of every other file: each Reading file whose read
//        transaction has taken its SHARED lock resets the statements stepping
//        on it (a walk, a scan), commits, and begins again at once; a deferred
//        BEGIN takes no lock until the next read. A waiting station so keeps no
//        SHARED lock but those under its own write transactions (a hold, a
//        Transaction).
//     b. A commit waits only for SHARED locks of its own files. No other station
//        has a write transaction there (the committer holds RESERVED), so they
//        are readers', and by (a) a reader keeps one only while it does not
//        wait: it reads on and lets go.
//     c. A read waits only for a commit (b: that ends). A hold waits for the
//        RESERVED lock of a station that is reading (RESERVED does not stop
//        reads), committing (b), or itself waiting for a hold; a Transaction
//        takes its files in one order, by name, so holds waiting for holds form
//        no circle. (Two holds taken one after the other outside a Transaction
//        would not be ordered: the suite holds several files only through a
//        Transaction.)
//     d. So every chain of waits ends at a station that waits for nothing.
//        What a ReadScope promises is then one snapshot while the process waits
//        for no other file (store.h invariant 11). After a wait the scope reads
//        the file as it is then: a walk's next step starts again from the
//        cursor's values (note 6: the cursor is values), a scanKey() from the
//        entry it visited last, passing it and the entries before it again.
// (Notes 3, 6 and 7 are in sqlite/sql_text.h, 4 in sqlite/row_codec.h, 5 in
// store.cc, 9 in sqlite/bulk_load.cc.)
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "runtime/base/status.h"
#include "runtime/store/layout.h"
#include "runtime/store/wait_mark.h"

namespace kvt::sqlite {

// The busy handler's state, one per connection. While the connection begins a
// hold (forHold), the first time it finds the files held it marks itself waiting
// on each of its files (design note 8); Channel::beginHold() withdraws the marks.
struct BusyState {
  std::chrono::steady_clock::time_point start;
  std::minstd_rand rng{static_cast<unsigned>(getpid()) ^
                       static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
  bool forHold = false;
  std::vector<WaitMark*> marks;  // of the files on the connection
};

// A Reading file in its thread's list (design note 10): its connection's busy
// state, and how to end its read snapshot.
struct ReadingLink {
  ReadingLink* next = nullptr;
  void* file = nullptr;
  const BusyState* busy = nullptr;
  bool (*letGo)(void* file) = nullptr;
};

// The thread's list of Reading files: linked in while Reading.
void startReading(ReadingLink* link);
void stopReading(ReadingLink* link);

// Transaction control, prepared once per connection: each hold, write and read
// scope runs two of these, and parsing them every time would cost more than a read.
enum class Txn { Begin, BeginImmediate, Commit, Rollback };

// A file's statements on one connection: its own, or its part of a transaction's.
struct Channel {
  sqlite3* db = nullptr;
  sqlite3_stmt* txn[4] = {};
  bool ownsDb = false;  // the file's own connection; a transaction's belongs to its group
  BusyState busy;
  std::string schema;                // "main" on the own connection, "fN" in a transaction's
  std::vector<sqlite3_stmt*> stmts;  // by statement and order (sql_text.h)
  // UPDATE statements of the changed fields, by the set of fields (memo last).
  std::map<std::vector<bool>, sqlite3_stmt*> updates;

  Channel() = default;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  ~Channel();

  int run(Txn t);
  // BEGIN IMMEDIATE, marked waiting while it waits (design note 8); connection
  // is the busy handler state of the connection it runs on.
  int beginHold(BusyState& connection);
  // A statement prepared to be kept (SQLITE_PREPARE_PERSISTENT); null on failure.
  sqlite3_stmt* prepare(const std::string& sql);
};

// A connection to an existing file, with the busy handler; on failure the
// SQLite code and its text.
Status openConnection(const std::string& path, sqlite3** db, BusyState* busy, bool readOnly = false);
// The journal, sync and cache settings of a file on a connection (its schema).
int configure(sqlite3* db, const std::string& schema);
int execSql(sqlite3* db, const std::string& sql);

// The store's error for an SQLite result code rc of an operation `what` on a
// file; the text is the connection's message (db may be null).
Status sqlError(const Layout& layout, sqlite3* db, int rc, const char* what);

inline constexpr int kCacheKiB = 32768;     // each file's page cache (configure())
inline constexpr int kScanCacheKiB = 1024;  // the cache of a scanKey() (a ring)

// Resets a statement when it goes out of scope.
struct StmtReset {
  sqlite3_stmt* s;
  ~StmtReset() { sqlite3_reset(s); }
};

}  // namespace kvt::sqlite
