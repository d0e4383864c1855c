// The keyed record store: every .DAT and .SET record file of the suite is one
// SQLite database file of that exact name in the current directory, holding one
// table (rowid = record pointer, one column per field, the memo column) and one
// index per key. Nothing above this module uses SQL.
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
//     Direct reads (get, getByKey, getByPointer, getPosition) and writes do not
//     move the cursor.
//  3. The record last read, found or added is the current record; put() and del()
//     act on it, pointer() names it. Record pointers are never reused.
//  4. Unique keys refuse a duplicate value (error 40) on add() and put().
//  5. hold() starts a write transaction on the file, waiting (busy timeout) while
//     another station holds it; the next add(), put() or del() writes and ends the
//     hold; release() ends it without writing. A write without a hold is a hold and
//     a write in one. A station kept waiting past the timeout gets error 56.
//  6. A Transaction holds several files at once; every write made through them until
//     commit() is committed at once or not at all, also when the process dies
//     (rollback journals, synchronous FULL). Inside it hold(), release() and the
//     writes of its files neither begin nor end anything.
//  7. A file that is not a store file, or whose table does not match the layout, is
//     refused (errors 46, 47) with a text naming the file, and is never written.
//     Files are created readable and writable by owner and group only.
//  8. Every operation's result is also the program-wide last error (status.h).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/layout.h"
#include "runtime/status.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kvt {

using RecPtr = std::int32_t;

class Transaction;

class RecordFile {
 public:
  // buffer: the program's record buffer of the file (a struct described by layout).
  RecordFile(const Layout& layout, void* buffer);
  template <class R>
  explicit RecordFile(R& buffer) : RecordFile(R::layout(), &buffer) {}
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  const Layout& layout() const { return layout_; }
  const std::string& name() const { return layout_.fileName; }
  void* buffer() const { return buffer_; }

  // Files, by the layout's name in the current directory.
  Status open();  // protected files: with the owner password of the platform setting
  Status open(std::string_view ownerPassword);
  Status create();        // a new, empty file; error 52 when one exists
  Status openOrCreate();  // open; create and open when missing (error 2)
  void close();
  bool isOpen() const;

  // Number of records of the file (every key holds every record). -1 on error.
  std::int64_t records();
  // The same, counting no further than atMost: cheap on large files. -1 on error.
  std::int64_t records(std::int64_t atMost);
  void clear();  // the buffer: texts blank, numbers 0

  // Direct reads into the buffer; the cursor does not move.
  // get(key): the first record whose key equals the buffer's key value. A key is
  // named by its KeyId (getByKey takes its index, for code generic over layouts);
  // reads by record pointer have their own name, so that neither is taken for the
  // other.
  template <class R>
  Status get(KeyId<R> k) { return getByKey(keyIndex(k)); }
  Status getByKey(int key);
  Status getByPointer(RecPtr pointer);

  // Sequential reads (invariant 2). The physical order is record-pointer order.
  void set(int key);
  void setValue(int key);
  Status setRecord(int key, RecPtr pointer);
  void setEnd(int key);
  void setPhysical();
  Status setPhysical(RecPtr pointer);
  template <class R> void set(KeyId<R> k) { set(keyIndex(k)); }
  template <class R> void setValue(KeyId<R> k) { setValue(keyIndex(k)); }
  template <class R> Status setRecord(KeyId<R> k, RecPtr p) { return setRecord(keyIndex(k), p); }
  template <class R> void setEnd(KeyId<R> k) { setEnd(keyIndex(k)); }
  Status next();      // error 33 at end of file
  Status previous();  // error 33 at beginning of file
  Status skip(int n);  // error 33 when fewer than |n| records were there to skip
  bool eof();
  bool bof();

  // Writes (invariants 3 to 6).
  Status add();
  Status put();
  Status del();
  RecPtr pointer() const { return current_; }

  // Positions in a key's order, from 1. They cost a count of the records before.
  Status position(int key, std::int64_t* position);  // of the current record
  Status getPosition(int key, std::int64_t position);  // reads the record there
  template <class R> Status position(KeyId<R> k, std::int64_t* pos) { return position(keyIndex(k), pos); }
  template <class R> Status getPosition(KeyId<R> k, std::int64_t pos) { return getPosition(keyIndex(k), pos); }

  Status hold();
  void release();
  bool held() const { return held_; }

  // Consecutive reads inside one scope see one snapshot of the file and cost less
  // (a page fill). A scope must not contain a hold or a write of the same file.
  class ReadScope {
   public:
    explicit ReadScope(RecordFile& f);
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

   private:
    RecordFile* file_;
    bool began_;
  };

  struct Channel;  // a connection and its prepared statements for this file

 private:
  friend class Transaction;
  struct Cursor;

  template <class R>
  int keyIndex(KeyId<R> k) const {
    checkKeyOf(&R::layout());
    return k.index;
  }
  void checkKeyOf(const Layout* l) const;

  Status fail(int code, const std::string& text);
  Status sqlFail(int rc, const char* what);
  Status done(Status s);
  Status openFile(std::string_view password, bool checkPassword);
  Status checkSchema();
  Status checkPassword(std::string_view password);
  Status configure(sqlite3* db, const char* schema);
  sqlite3_stmt* stepStatement(bool forward, int offset);
  Status move(bool forward, int count, bool read);
  bool probe(bool forward);
  Status readRow(sqlite3_stmt* s, int notFound, std::int64_t* ptr);
  Status readPointer(RecPtr pointer, std::int64_t* ptr);
  Status takeRow(std::int64_t ptr);
  Status runWrite(int op);
  sqlite3_stmt* changedUpdate(int* bound);
  void endWrites() { writeTxn_ = imageTxn_ = 0; }
  Status begin(bool immediate);
  Status commit();
  void rollback();

  const Layout& layout_;
  void* buffer_;
  std::string path_;
  std::unique_ptr<Channel> own_;
  Channel* active_ = nullptr;
  std::unique_ptr<Cursor> cursor_;
  std::vector<char> scratch_;
  RecPtr current_ = 0;
  bool held_ = false;
  bool inTxn_ = false;       // own connection has a transaction open (hold or read scope)
  int readScopes_ = 0;
  Transaction* group_ = nullptr;
  // The write transaction (hold or Transaction) this file is in, 0 outside one, and
  // the record as it stands in the file, read or written inside that transaction:
  // put() then writes only the fields that differ from it, so SQLite rewrites only
  // the key indexes that really change.
  std::uint64_t writeTxn_ = 0, imageTxn_ = 0;
  RecPtr imagePtr_ = 0;
  std::vector<char> image_;
};

// Several files held and written together, all or nothing (invariant 6).
class Transaction {
 public:
  Transaction(std::initializer_list<RecordFile*> files);
  ~Transaction();  // rolls back when still active
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  Status begin();  // holds every file, waiting like hold()
  Status commit();
  void rollback();
  bool active() const { return active_; }

  struct Group;  // the connection on which the files are attached together

 private:
  friend class RecordFile;
  void detach();

  std::vector<RecordFile*> files_;
  Group* group_ = nullptr;
  bool active_ = false;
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
