// The keyed record store: every .DAT and .SET record file of the suite is one
// keyed file of that exact name in the current directory, read and written one
// record at a time through the program's record buffer. This header is the whole
// contract; how the records are kept (one SQLite database per file: one table,
// one index per key) is the backend's business (backend.h, runtime/store/sqlite/),
// and nothing of it shows here, so that another backend can stand behind the
// same interface. Nothing above this module uses SQL.
//
// Invariants and contracts:
//  1. Key order is the key's components in order, then the record pointer as the
//     last tie-breaker. Texts compare as blank-padded bytes; case-insensitive keys
//     fold ASCII letters; numbers compare as signed numbers.
//  2. The sequential cursor is a position between two records of one order (a key,
//     or physical record order), kept as the boundary record's key values and
//     pointer, never as an open statement: it survives writes by this and other
//     stations, and the next read sees the file as it is then.
//       set(key)           before the first record of the key
//       setValue(key)      before the first record not below the buffer's key value
//       setRecord(key, p)  before the record p
//       setEnd(key)        after the last record
//       next()             reads the record after the cursor and moves past it
//       previous()         reads the record before the cursor and moves before it
//       skip(n)            moves over n records (n < 0: backwards), reading nothing
//       eof() / bof()      nothing follows / precedes the cursor
//     A record that cannot be decoded (a value that does not fit its field, in
//     any field, key components included) is passed like any other: next() and
//     previous() that meet it give error 46 naming the file and the record, and
//     move past it (before it, going back), so that the next read in the same
//     direction reads the record beyond; the buffer and the current record stay
//     as they were. skip() reads nothing and passes such records without a word.
//     The same holds inside and outside a ReadScope.
//     Direct reads (get, getByKey, getByPointer, getPosition), scanKey() and
//     writes do not move the cursor. Inside a ReadScope consecutive next() (or
//     previous()) and skip() calls the same way cost less than elsewhere (the
//     file cannot change meanwhile); what they read is the same.
//  3. The record last read, found or added is the current record; put() and del()
//     act on it, pointer() names it. Record pointers are never reused.
//  4. Unique keys refuse a duplicate value (error 40) on add() and put().
//  5. hold() starts a write transaction on the file, waiting (busy timeout) while
//     another station holds it; the next add(), put() or del() writes and ends the
//     hold; release() ends it without writing. A write without a hold is a hold and
//     a write in one. A station kept waiting past the timeout gets error 56.
//  6. A Transaction holds several files at once; every write made through them until
//     commit() is committed at once or not at all, also when the process dies.
//     Inside it hold(), release() and the writes of its files neither begin nor end
//     anything.
//  7. A file that is not a store file, or whose table does not match the layout, is
//     refused (errors 46, 47) with a text naming the file, and is never written.
//     Files are created readable and writable by owner and group only. A symbolic
//     link at a file's name is refused (error 46, "is a symbolic link; not
//     written"), by open() and create() alike, and what it points to is neither
//     created nor written.
//  8. States. A file is in one of six states (RecordFile::State):
//       Closed         not open (the start, after close(), after a failed open)
//       Open           open, outside any scope, hold or transaction
//       Reading        inside a ReadScope or a ReadView: one snapshot of the file
//       Held           after hold(), until a write or release()
//       InTransaction  a member of an active Transaction
//       Loading        inside a BulkLoad, until it is finished or abandoned
//     Every entry point checks the state once, on entry, against the states its
//     REQUIRES line allows; a call in another state changes nothing and throws
//     std::logic_error. Closed is a state programs meet (a file missing at start-up)
//     and is allowed everywhere: the calls that need an open file give error 37 on
//     it (records() -1, eof() and bof() true). Only create() requires it. "Any
//     state" is every state but Loading: a loading file takes only its BulkLoad's
//     calls, state(), the accessors and clear(), and close() (which abandons the
//     load).
//  9. Faults of the calling code throw std::logic_error and are never a Status
//     (status.h): a call in a state it does not allow (8), a key of another file
//     or a key index out of range, put(), del() or position() without a current
//     record. Everything the files, the disk and other stations can do is a Status.
// 10. Fair holds. A station whose hold (hold(), a write, Transaction::begin())
//     finds the file held marks itself waiting until it has the hold or gives up;
//     othersWaiting() tells the holder. A long run of writes (a billing run) asks
//     it between its transactions and lets the waiting stations in before it
//     holds the files again. A mark ends with its station's process however that
//     ends, so a killed station never keeps a run waiting for it.
// 11. No two stations wait for each other, whatever order their reads, holds and
//     transactions come in: a station that waits for one file (a read, a hold, a
//     commit) keeps no read snapshot of another. Its read scopes and scans of
//     other files end their snapshots before it waits and take new ones at their
//     next read; their cursors keep their places, and a scanKey() goes on after
//     the entry it visited last, each entry visited once. So a wait is a wait
//     for another station's commit or hold, never a busy timeout run out in a
//     circle. What a station keeps while it waits is its own holds and
//     transactions.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/base/status.h"
#include "runtime/store/layout.h"

namespace kvt {

using RecPtr = std::int32_t;

class Transaction;
class BulkLoad;
class ReadView;

// A key of some file, for code that is not a template over the record type (the
// screen engines): the layout it belongs to and its index there. Any KeyId<R>
// converts to one, carrying R's layout, so that the file can still check that the
// key is one of its own.
class FileKey {
 public:
  template <class R>
  FileKey(KeyId<R> k) : layout_(&R::layout()), index_(k.index) {}  // implicit: a KeyId is a FileKey
  FileKey(const Layout& layout, int index) : layout_(&layout), index_(index) {}

  const Layout& layout() const { return *layout_; }
  int index() const { return index_; }

 private:
  const Layout* layout_;
  int index_;
};

class RecordFile {
 public:
  enum class State : std::uint8_t { Closed, Open, Reading, Held, InTransaction, Loading };  // invariant 8

  // buffer: the program's record buffer of the file (a struct described by layout);
  // it must outlive the file. A new file is Closed.
  RecordFile(const Layout& layout, void* buffer);
  template <class R>
  explicit RecordFile(R& buffer) : RecordFile(R::layout(), &buffer) {}
  ~RecordFile();  // closes the file
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  const Layout& layout() const { return layout_; }
  const std::string& name() const { return layout_.fileName; }
  void* buffer() const { return buffer_; }
  State state() const;
  bool isOpen() const { return state() != State::Closed; }
  bool held() const { return state() == State::Held; }
  void clear();  // the buffer: texts blank, numbers 0

  // Files, by the layout's name in the current directory.
  // Closed -> Open. On a file that is not Closed they do nothing and succeed; after
  // a failure the file stays Closed.
  // REQUIRES: any state.
  Status open();  // protected files: with the owner password of the platform setting
  Status open(std::string_view ownerPassword);
  Status openOrCreate();  // open; create and open when missing (error 2)
  // Open for reading only, also a file (in a directory) this user may not write:
  // every write gives an error (5).
  Status openReadOnly();
  // A new, empty file, left Open; error 52 when one exists.
  // REQUIRES: Closed.
  Status create();
  // -> Closed. Ends the file's scopes, hold, transaction or load without writing
  // (a transaction of several files rolls back as a whole).
  // REQUIRES: any state, also Loading.
  void close();

  // Number of records of the file (every key holds every record), -1 on error; with
  // atMost, counting no further than that: cheap on large files.
  // REQUIRES: any state; Closed gives -1.
  std::int64_t records();
  std::int64_t records(std::int64_t atMost);

  // Keys. A key is named by its KeyId or a FileKey; the calls that take an index
  // are for code generic over layouts (tools). Physical order (setPhysical) is not
  // a key.
  // REQUIRES (every call that takes a key): the key is one of this file's, its
  // index below layout().keys.size().

  // Direct reads into the buffer; the cursor does not move. get(key): the first
  // record whose key equals the buffer's key value. Reads by record pointer have
  // their own name, so that neither is taken for the other.
  // REQUIRES: any state; Closed gives error 37.
  template <class R>
  Status get(KeyId<R> k) {
    return getByKey(keyIndex(k));
  }
  Status get(FileKey k) { return getByKey(keyIndex(k)); }
  Status getByKey(int key);
  Status getByPointer(RecPtr pointer);

  // Placing the cursor (invariant 2); it reads nothing. The physical order is
  // record-pointer order. setRecord gives error 35 when p is not a record.
  // REQUIRES: any state (setRecord and setPhysical(p): Closed gives error 37).
  void set(int key);
  void setValue(int key);
  Status setRecord(int key, RecPtr pointer);
  void setEnd(int key);
  void setPhysical();
  Status setPhysical(RecPtr pointer);
  template <class R>
  void set(KeyId<R> k) {
    set(keyIndex(k));
  }
  template <class R>
  void setValue(KeyId<R> k) {
    setValue(keyIndex(k));
  }
  template <class R>
  Status setRecord(KeyId<R> k, RecPtr p) {
    return setRecord(keyIndex(k), p);
  }
  template <class R>
  void setEnd(KeyId<R> k) {
    setEnd(keyIndex(k));
  }
  void set(FileKey k) { set(keyIndex(k)); }
  void setValue(FileKey k) { setValue(keyIndex(k)); }
  Status setRecord(FileKey k, RecPtr p) { return setRecord(keyIndex(k), p); }
  void setEnd(FileKey k) { setEnd(keyIndex(k)); }

  // Sequential reads (invariant 2).
  // REQUIRES: any state; Closed gives error 37 (eof() and bof(): true).
  Status next();       // error 33 at end of file
  Status previous();   // error 33 at beginning of file
  Status skip(int n);  // error 33 when fewer than |n| records were there to skip
  bool eof();
  bool bof();
  // Whether the last next() or previous() gave error 46 for a record it could not
  // decode and moved past (invariant 2): the walk may go on. False after any other
  // result, and for an error 46 that did not move the cursor (a file that is not
  // a store file).
  bool passedDamaged() const;

  // Key-only reads, for filling a memory table: the records of a key in its
  // order from the first one not below the buffer's key value (as setValue()),
  // taken from the key alone without reading the rest of the record. For each
  // record the key's fields are put in the buffer (its other fields keep what
  // they hold) and visit(pointer) is called, a callable taking the RecPtr and
  // returning bool; the scan ends after the last record or when visit returns
  // false. The scan sees one snapshot of the file, as a ReadScope does (an Open
  // file is Reading meanwhile; a visit that waits for another file ends it, and
  // the scan goes on after the entry visited last: invariant 11), and moves
  // neither the cursor nor the current record. A malformed entry (a key field
  // that does not fit the record) is not visited and the scan goes on; it then
  // ends with error 46 naming the first, the buffer as the last visit left it.
  // REQUIRES: any state; Closed gives error 37.
  // REQUIRES: visit neither writes, releases or closes this file nor starts
  // another scan of it (each throws std::logic_error); it may read it.
  template <class R, class Visit>
  Status scanKey(KeyId<R> k, Visit&& visit) {
    return scanKeys(keyIndex(k), &visitThunk<std::remove_reference_t<Visit>>, contextOf(visit));
  }
  template <class Visit>
  Status scanKey(FileKey k, Visit&& visit) {
    return scanKeys(keyIndex(k), &visitThunk<std::remove_reference_t<Visit>>, contextOf(visit));
  }

  // Positions in a key's order, from 1. They cost a count of the records before.
  // A position outside the file is error 35.
  // REQUIRES: any state; Closed gives error 37.
  // REQUIRES (position): a current record.
  Status position(int key, std::int64_t* position);    // of the current record
  Status getPosition(int key, std::int64_t position);  // reads the record there
  template <class R>
  Status position(KeyId<R> k, std::int64_t* pos) {
    return position(keyIndex(k), pos);
  }
  template <class R>
  Status getPosition(KeyId<R> k, std::int64_t pos) {
    return getPosition(keyIndex(k), pos);
  }
  Status position(FileKey k, std::int64_t* pos) { return position(keyIndex(k), pos); }
  Status getPosition(FileKey k, std::int64_t pos) { return getPosition(keyIndex(k), pos); }

  // Writes (invariants 3 to 6). Open: a hold and a write in one, back to Open.
  // Held: the write ends the hold (-> Open), also when it fails. InTransaction:
  // part of the transaction, nothing ends. add() makes the new record current;
  // del() leaves none.
  // REQUIRES: not Reading (no write of a file inside its own ReadScope); Closed
  // gives error 37.
  // REQUIRES (put, del): a current record, pointer() != 0.
  Status add();
  Status put();
  Status del();
  RecPtr pointer() const;  // the current record, 0 when there is none

  // Open -> Held, waiting while another station holds the file (error 56 past the
  // busy timeout; the file stays Open). Held or InTransaction: nothing changes.
  // REQUIRES: not Reading; Closed gives error 37.
  Status hold();
  // Held -> Open, nothing written. In any other state nothing changes.
  // REQUIRES: any state.
  void release();
  // Whether another station waits for a hold of this file now (invariant 10):
  // another RecordFile on it, in this process or another, whose hold is retrying.
  // Never this file's own waiting. Reads nothing, waits for nothing.
  // REQUIRES: any state; Closed gives false.
  bool othersWaiting();

  // Consecutive reads inside one scope cost less (a page fill) and see one
  // snapshot of the file, until the process waits for another file: then the
  // snapshot ends before the wait, and the next read takes a new one and sees the
  // file as it is then, from where the cursor stands (invariant 11). Open ->
  // Reading until the outermost of nested scopes ends. On a Held file or one in a
  // transaction the reads see that transaction already, and the scope changes
  // nothing; nor does it on a Closed file.
  // REQUIRES: any state.
  class ReadScope {
   public:
    explicit ReadScope(RecordFile& f);
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

   private:
    RecordFile* file_;
    bool counted_;  // one of the scopes that keep the file Reading
  };

 private:
  friend class Transaction;
  friend class ReadView;
  friend class BulkLoad;
  struct Impl;  // the backend: connection, statements, cursor, write bookkeeping

  template <class R>
  int keyIndex(KeyId<R> k) const {
    return checkedKey(&R::layout(), k.index);
  }
  int keyIndex(FileKey k) const { return checkedKey(&k.layout(), k.index()); }
  int checkedKey(const Layout* l, int index) const {
    if (l != &layout_ || index < 0 || static_cast<std::size_t>(index) >= layout_.keys.size()) [[unlikely]]
      foreignKey(l, index);
    return index;
  }
  [[noreturn]] void foreignKey(const Layout* l, int index) const;  // throws std::logic_error
  template <class Visit>
  static bool visitThunk(void* visit, RecPtr pointer) {
    return (*static_cast<Visit*>(visit))(pointer);
  }
  template <class Visit>
  static void* contextOf(Visit& visit) {
    return const_cast<void*>(static_cast<const void*>(&visit));
  }
  Status scanKeys(int key, bool (*visit)(void*, RecPtr), void* context);

  const Layout& layout_;
  void* buffer_;
  std::unique_ptr<Impl> impl_;
};

// One read snapshot across several files at once, for a walk that checks rules
// between them (kvt-admin check): a transaction committed across them (a posting)
// is seen in all of them or in none, and nothing another station commits
// meanwhile changes what the view reads, until it ends.
//  1. begin() takes the snapshot of every file as of one moment, waiting for no
//     station: when one of the files is inside another station's commit it lets
//     go of all of them and tries again after a short pause, for at most
//     patience (error 56 past it). Other stations read, hold and write on
//     meanwhile; a commit to one of the files waits until the view ends (a wait
//     that counts against that station's busy timeout): a view is for a walk of
//     the files, never for a wait for the user.
//  2. While active the files are Reading (no write of them: invariant 8), every
//     read of them sees the snapshot, and ReadScopes inside change nothing. The
//     reads cost what they cost inside a ReadScope. end(), the destructor or the
//     close() of one of the files ends the view for all of them; they are Open
//     again (the closed one Closed).
//  3. REQUIRES: while active, this station holds, writes and commits no other
//     file: that could wait for a station that waits for the view (invariant 11
//     is kept by taking no other file's hold until the view ends).
//  4. A store whose backend has no such views gives unsupported() after begin():
//     the caller copies the files instead (snapshot_copy.h). With SQLite the
//     view is one connection with the files attached, one read transaction
//     across them, whose shared locks are all taken before any read
//     (sqlite/read_view.cc); a database server's backend gives it as one
//     transaction of repeatable reads.
class ReadView {
 public:
  ReadView(std::initializer_list<RecordFile*> files);
  explicit ReadView(const std::vector<RecordFile*>& files);
  ~ReadView();  // ends an active view
  ReadView(const ReadView&) = delete;
  ReadView& operator=(const ReadView&) = delete;

  // Error 37 when one of the files is Closed; then none of them changes state.
  // REQUIRES: not active; every file Open or Closed.
  Status begin(std::chrono::milliseconds patience = std::chrono::milliseconds(10000));
  // The files read on their own again. Nothing when not active.
  void end();
  bool active() const;
  // Whether the last begin() failed because the backend has no such views.
  bool unsupported() const;

 private:
  friend class RecordFile;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Several files held and written together, all or nothing (invariant 6).
class Transaction {
 public:
  Transaction(std::initializer_list<RecordFile*> files);
  ~Transaction();  // rolls back when still active
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Holds every file, waiting like hold(): Open -> InTransaction for all of them.
  // Error 37 when one of them is Closed, 56 past the busy timeout; then none of
  // them changes state.
  // REQUIRES: not active; every file Open or Closed (none Reading, Held or in a
  // transaction).
  Status begin();
  // Writes everything at once; on a failure nothing is written. Either way the
  // transaction ends and its files are Open again.
  // REQUIRES: active.
  Status commit();
  // Ends an active transaction without writing; otherwise nothing happens.
  // REQUIRES: nothing.
  void rollback();
  bool active() const;

 private:
  friend class RecordFile;
  struct Impl;  // the connection on which the files are attached together
  void detach();

  std::unique_ptr<Impl> impl_;
};

// Loading many records into an empty file at once (kvt-admin import). The
// records go in without the key indexes, which are built once at the end: far
// faster than keeping every index up to date record by record.
//  1. begin() holds the file, waiting like hold(). When the file holds records it
//     releases it again and loading() is false: those are to be added the
//     ordinary way. Otherwise the file is Loading until finish() or abandon().
//  2. add() writes the file's buffer as a new record and makes it current (the
//     file's pointer()). It checks no key. The records of a load get consecutive
//     pointers, counting up from the first one's.
//  3. finish() builds every key index and commits: all records of the load are
//     in the file at once. When a unique key holds a value more than once it
//     writes nothing and gives error 40, and duplicates() names, for each unique
//     key in the layout's order, every record whose key value a record with a
//     lower pointer has, with the lowest of those, in pointer order. finish(false)
//     checks the unique keys alike but writes nothing either way (a caller that
//     found other faults in its records still learns their duplicates).
//  4. All or nothing: until finish() succeeds nothing of the load is seen by
//     another station, and after abandon(), a failure, close() or the death of
//     the process the file is as it was before begin().
class BulkLoad {
 public:
  struct Duplicate {
    int key;        // index into the layout's keys
    RecPtr record;  // a record whose value an earlier one has
    RecPtr first;   // the record with the lowest pointer of that value
  };

  explicit BulkLoad(RecordFile& file) : file_(file) {}
  ~BulkLoad();  // abandons a load not finished
  BulkLoad(const BulkLoad&) = delete;
  BulkLoad& operator=(const BulkLoad&) = delete;

  // Error 37 on a Closed file, 56 past the busy timeout (the file stays Open).
  // REQUIRES: not begun before; the file Open or Closed.
  Status begin();
  // Whether this load's file is Loading (begun on an empty file, not ended).
  bool loading() const;
  // REQUIRES: loading().
  Status add();
  // Ends the load either way; the file is Open again. REQUIRES: loading().
  Status finish(bool keep = true);
  // Ends a load without writing; otherwise nothing happens. REQUIRES: nothing.
  void abandon();
  const std::vector<Duplicate>& duplicates() const { return duplicates_; }

 private:
  RecordFile& file_;
  bool begun_ = false;
  std::vector<Duplicate> duplicates_;
};

namespace store {
// How long a station waits for another station's hold before error 56.
void setBusyTimeoutMs(int ms);
int busyTimeoutMs();
// The owner password of protected files: the platform setting KVT_OWNER_PASSWORD,
// or the suite's delivered default. Never shown or logged.
std::string ownerPassword();
}  // namespace store

}  // namespace kvt
