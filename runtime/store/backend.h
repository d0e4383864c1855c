// The store's internal backend interface: everything that depends on how the
// records are kept sits behind it, and store.cc (the public calls of store.h,
// their state checks, the program's buffer, the cursor's boundary values, the
// write transactions' record images) is written once above it. One backend
// exists, SQLite (runtime/store/sqlite/: one database per file); another (a
// database server) can stand behind the same classes. Nothing here names a type
// of a backend: operations are in terms of the layout, a key number (an order:
// -1 is physical, record-pointer order), key values in a record buffer, a record
// pointer and a cursor position.
//
// Calls are per public operation, never per record: the walks of a read scope
// and the entries of a scanKey() step inside the backend (design notes 6 and 7,
// sqlite/sql_text.h). Rows are decoded into a record the caller gives (`into`),
// checked against the layout (design note 4, sqlite/row_codec.h); the caller
// moves them into the program's buffer.
//
// Errors are Statuses made by failure() below, naming the file (store.h
// invariants 7 and 9); a backend reports a call it cannot serve as one too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/base/status.h"
#include "runtime/store/layout.h"
#include "runtime/store/store.h"

namespace kvt::backend {

// The text of a store error of a file: "<name of code>: <file>[ (<text>)]".
Status failure(const Layout& layout, int code, const std::string& text);

// A boundary record's key values as the file holds them, kept when the record
// does not decode (its values may not fit the layout's fields). Made by the
// backend; the cursor only owns and drops it.
class StoredKey {
 public:
  virtual ~StoredKey() = default;
};

// The sequential cursor (store.h invariant 2): a position between two records of
// one order, as values.
struct Cursor {
  enum Where : std::uint8_t { Start, End, After, Before };
  int order = -1;
  Where where = Start;
  std::vector<char> rec;  // key values of the boundary record
  std::int64_t ptr = 0;
  // The boundary's own values when it is a record that does not decode; they
  // are compared with in place of rec's until the cursor moves on or is placed.
  std::unique_ptr<StoredKey> raw;

  bool atEnd(bool forward) const { return forward ? where == End : where == Start; }
  void dropRaw() {
    if (raw) [[unlikely]]
      raw.reset();
  }
};

// What one step of the cursor met.
enum class Stepped : std::uint8_t {
  Row,      // a record, decoded into `into`, with its pointer
  Damaged,  // a record that does not decode: its pointer, the cursor's raw values set, error 46 in *error
  End,      // no record there
  AtEnd,    // the cursor stands at that end of the order: nothing was read
  Failed,   // the error in *error
};

enum class Write : std::uint8_t { Insert, Update, Delete };

class Transaction;
class ReadView;

// One record file. Opened and closed by RecordFile (store.cc), which checks every
// call's state before it comes here (store.h invariant 8; design note 5).
class File {
 public:
  virtual ~File() = default;

  // The file of the layout's name in the current directory: refused when a
  // symbolic link or not a store file of this layout (store.h invariant 7);
  // with withPassword the owner password of a protected file is checked.
  virtual Status open(std::string_view password, bool withPassword, bool readOnly) = 0;
  // A new, empty file (error 52 when the name is taken), made and closed: the
  // caller opens it.
  virtual Status create() = 0;
  // Ends the file's read scope, hold and load without writing, and every
  // transaction connection it is part of (the caller has rolled back an active
  // one); the file is closed.
  virtual void close() = 0;

  // Record counts; -1 on error.
  virtual std::int64_t count() = 0;
  virtual std::int64_t countUpTo(std::int64_t atMost) = 0;

  // Direct reads into `into`, the pointer read in *ptr. readByKey: the first
  // record whose key `key` equals the values in keyValues; readAtPosition: the
  // record at position pos (from 1) of the key's order. Error 35 without one.
  virtual Status readByKey(int key, const void* keyValues, void* into, std::int64_t* ptr) = 0;
  virtual Status readByPointer(RecPtr pointer, void* into, std::int64_t* ptr) = 0;
  virtual Status readAtPosition(int key, std::int64_t pos, void* into, std::int64_t* ptr) = 0;
  // The number of records before the record of key values rec and pointer ptr in
  // the key's order.
  virtual Status countBefore(int key, const void* rec, std::int64_t ptr, std::int64_t* before) = 0;

  // The cursor's next step: `count` records forward or back, the last one read
  // (read) or only passed (a skip). inScope: the file is inside its read scope
  // and nothing can change it, so the steps may go on one statement (a walk).
  // The caller moves the cursor on what comes back.
  virtual Stepped step(Cursor& c, bool forward, int count, bool read, bool inScope, void* into, std::int64_t* ptr,
                       Status* error) = 0;
  // Whether a record follows (precedes) the cursor; an error reads as none.
  virtual bool probe(const Cursor& c, bool forward, bool inScope) = 0;
  // The cursor was placed: a walk of the read scope ends.
  virtual void endWalk() = 0;
  // store.h scanKey(): the entries of a key from the value in buffer on, their
  // fields put in buffer, visit called for each (design note 7).
  virtual Status scanKey(int key, void* buffer, bool (*visit)(void*, RecPtr), void* context) = 0;

  // A read scope's snapshot, from its first begin to its last end.
  virtual Status beginRead() = 0;
  virtual void endRead() = 0;

  // A hold: a write transaction of the file alone, waiting (fairly: design note
  // 8, sqlite/connection.h) while another station holds it; commit() rolls back
  // what it cannot commit; rollback() ends a hold or read without writing.
  virtual Status hold() = 0;
  virtual Status commit() = 0;
  virtual void rollback() = 0;
  virtual bool othersWaiting() = 0;
  // One write inside a hold or a transaction. Update: changed, when not null,
  // names the fields (the memo last) that differ from the record as it stands
  // in the file; only those are written. Insert: the new pointer in *added.
  virtual Status write(Write w, const void* buffer, RecPtr current, const std::vector<bool>* changed,
                       RecPtr* added) = 0;

  // Bulk loads (store.h BulkLoad; design note 9, sqlite/bulk_load.cc). begin:
  // a hold; *loading false (and the hold ended) when the file holds records.
  // finish: the indexes built and committed when keep and no unique key holds a
  // duplicate; either way the load has ended.
  virtual Status loadBegin(bool* loading) = 0;
  virtual Status loadAdd(const void* buffer, RecPtr* added) = 0;
  virtual Status loadFinish(bool keep, std::vector<BulkLoad::Duplicate>* duplicates) = 0;

  // The transaction over exactly these files (this one first, each once, in
  // locking order), made on first use and kept until one of them closes; null
  // with the error when it cannot be made.
  virtual Transaction* transaction(const std::vector<File*>& files, Status* error) = 0;
  // A read view over exactly these files (this one first, each once; store.h
  // ReadView), made for one use; null with the error when it cannot be made,
  // null with an OK status from a backend that has no such views.
  virtual std::unique_ptr<ReadView> readView(const std::vector<File*>& files, Status* error) = 0;
};

// One read snapshot across several files (store.h ReadView).
class ReadView {
 public:
  virtual ~ReadView() = default;
  // Takes the snapshot of every file, as of one moment, waiting for no station,
  // trying again for at most patienceMs (error 56 past it); from then on their
  // reads go through the view.
  virtual Status begin(int patienceMs) = 0;
  // Gives the snapshot back; the files read on their own again. Nothing when
  // not begun.
  virtual void end() = 0;
};

// Several files held and written together, all or nothing (store.h invariant 6;
// design note 1, sqlite/connection.h; sqlite/transaction.cc).
class Transaction {
 public:
  virtual ~Transaction() = default;
  // Holds every file; from then on their reads and writes go through the
  // transaction.
  virtual Status begin() = 0;
  // Commits; on success the files are their own again. A failure leaves the
  // transaction to roll back.
  virtual Status commit() = 0;
  // Ends the transaction without writing (nothing when none is open); the files
  // are their own again.
  virtual void rollback() = 0;
};

// The backend of a file of this layout (closed).
std::unique_ptr<File> newFile(const Layout& layout);

// The snapshot copy's reading side (snapshot_copy.h): one connection per source
// file, whose read lock is taken without waiting and whose bytes are read
// through the connection's own open file (notes 1 to 3 there).
class SnapshotSource {
 public:
  enum class Lock : std::uint8_t { Taken, Busy, Failed };
  virtual ~SnapshotSource() = default;
  // Opens the connection (read and write: a hot journal left by a station that
  // died inside its commit is rolled back when the lock is taken, and that
  // writes the file).
  virtual Status open() = 0;
  // Begins a read transaction and takes the shared lock at once, without
  // waiting. Busy: a station's commit stands in the way; Failed: the reason in
  // *why, *notAStoreFile when the file is no database at all.
  virtual Lock lock(std::string* why, bool* notAStoreFile) = 0;
  // Ends the read transaction (the lock goes); nothing when there is none.
  virtual void giveBack() = 0;
  // Inside lock(): the file's bytes, read through the connection's own open
  // file in chunks of at most `chunk` bytes, each handed to sink(context, data,
  // n); a sink's error ends the copy and is returned. *size: the bytes read.
  virtual Status readBytes(std::size_t chunk, Status (*sink)(void* context, const char* data, std::size_t n),
                           void* context, std::int64_t* size) = 0;
  // Inside lock(): a copy by the online backup into the new, empty file at
  // destination (which the caller removes on a failure).
  virtual Status backupTo(const std::string& destination) = 0;
};

std::unique_ptr<SnapshotSource> newSnapshotSource(const std::string& path);

// The problems an integrity check of the file at path finds (at most three),
// "; " between them; empty when it is sound.
std::string soundnessProblems(const std::string& path);

}  // namespace kvt::backend
