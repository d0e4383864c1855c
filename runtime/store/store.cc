// The keyed record store (see store.h for the contracts): the public calls,
// written once above the backend interface (backend.h). How the records are
// kept, SQLite's connections, statements, walks, holds and transactions, is the
// backend's (runtime/store/sqlite/).
//
// Design notes (1 to 4 and 6 to 10 are with the backend: 1, 2, 8 and 10 in
// sqlite/connection.h, 3, 6 and 7 in sqlite/sql_text.h, 4 in
// sqlite/row_codec.h, 9 in sqlite/bulk_load.cc):
//  5. The public calls of RecordFile do two things: the state check (Impl::enter,
//     one compare against the states the call allows, store.h invariant 8) and
//     the work, one call of the backend for each operation, never one per
//     record. Above the backend are the state, the program's buffer (rows come
//     decoded into a scratch record and are moved to the buffer only when they
//     are good), the cursor's boundary values, the current record and the
//     record images of a write transaction. The state is one field, changed only
//     where the file changes state: open and close, a read scope's first begin
//     and last end, hold, release and the write that ends a hold, a
//     Transaction's begin and end, and a bulk load's begin and end.
#include "runtime/store/store.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "runtime/store/backend.h"

namespace kvt {

namespace backend {

Status failure(const Layout& layout, int code, const std::string& text) {
  return Status(code, std::string(errorName(code)) + ": " + layout.fileName + (text.empty() ? "" : " (" + text + ")"));
}

}  // namespace backend

namespace {

int gBusyTimeoutMs = 10000;
std::uint64_t gWriteTxns = 0;  // numbers the write transactions of the process
const char kDefaultOwnerPassword[] = "PLOVIKR";

using Cursor = backend::Cursor;
using State = RecordFile::State;
using States = unsigned;  // a set of states, one bit each

constexpr States in(State s) { return 1u << static_cast<unsigned>(s); }
template <class... More>
constexpr States in(State s, More... more) {
  return in(s) | in(more...);
}

constexpr States kAnyState = in(State::Closed, State::Open, State::Reading, State::Held, State::InTransaction);
// close() alone also takes a loading file.
constexpr States kEveryState = kAnyState | in(State::Loading);
// Holds and writes: never inside the file's own read scope.
constexpr States kNotReading = kAnyState & ~in(State::Reading);

const char* stateName(State s) {
  switch (s) {
    case State::Closed: return "closed";
    case State::Open: return "open";
    case State::Reading: return "reading (inside a ReadScope)";
    case State::Held: return "held";
    case State::InTransaction: return "in a transaction";
    case State::Loading: return "loading (inside a BulkLoad)";
  }
  return "in an unknown state";
}

std::string stateNames(States set) {
  std::string s;
  for (State st : {State::Closed, State::Open, State::Reading, State::Held, State::InTransaction, State::Loading})
    if (set & in(st)) s += (s.empty() ? "" : ", ") + std::string(stateName(st));
  return s;
}

}  // namespace

struct RecordFile::Impl {
  Impl(const Layout& l, void* b) : layout(l), buffer(b), file(backend::newFile(l)), scratch(l.structSize) {
    cursor.rec.resize(l.structSize);
  }

  // The state check of an entry point (store.h invariant 8): a call in a state it
  // does not allow throws. Returns whether the file is open; a closed file is
  // allowed everywhere but create() and gives error 37.
  bool enter(States allowed, const char* op) const {
    if (!(allowed & in(state))) [[unlikely]]
      wrongState(allowed, op);
    return state != State::Closed;
  }
  [[noreturn, gnu::cold, gnu::noinline]] void wrongState(States allowed, const char* op) const {
    misuse(std::string(op) + " while the file is " + stateName(state) + " (allowed: " + stateNames(allowed) + ")");
  }
  [[noreturn, gnu::cold]] void misuse(const std::string& what) const {
    throw std::logic_error(layout.fileName + ": " + what);
  }
  void noScan(const char* op) const {
    if (scanning) [[unlikely]]
      misuse(std::string(op) + " inside a scanKey() of the same file");
  }

  Status fail(int code, const std::string& text) const { return backend::failure(layout, code, text); }
  Status notOpen() const { return fail(kNotOpen, ""); }

  Status openFile(std::string_view password, bool withPassword, bool readOnly = false);
  Status create();
  void close() noexcept;

  Status takeRow(std::int64_t ptr);
  Status getByPointer(RecPtr pointer);
  Status setRecord(int key, RecPtr pointer);
  // Every move of the cursor but a step of its own ends the read scope's walk.
  void place(int order, Cursor::Where where) {
    file->endWalk();
    cursor.dropRaw();
    cursor.order = order;
    cursor.where = where;
  }
  Status move(bool forward, int count, bool read);
  Status position(int key, std::int64_t* pos);

  Status hold();
  void release();
  Status runWrite(backend::Write w);
  void endWrites() { writeTxn = imageTxn = 0; }
  void loadEnd() {
    state = State::Open;
    loader = nullptr;
  }

  const Layout& layout;
  void* buffer;
  std::unique_ptr<backend::File> file;
  State state = State::Closed;
  const BulkLoad* loader = nullptr;  // while Loading
  Transaction* txn = nullptr;        // while InTransaction
  ReadView* view = nullptr;          // while Reading in an active ReadView
  Cursor cursor;
  bool passed = false;        // the last next() or previous() passed a record it could not decode
  int scanning = 0;           // a scanKey() runs: its visitor must not write, close or scan again
  std::vector<char> scratch;  // a row as read, before it reaches the buffer
  RecPtr current = 0;
  int readScopes = 0;  // the scopes that keep the file Reading
  // The write transaction (hold or Transaction) this file is in, 0 outside one, and
  // the record as it stands in the file, read or written inside that transaction:
  // put() then writes only the fields that differ from it, so the backend rewrites
  // only the key indexes that really change.
  std::uint64_t writeTxn = 0, imageTxn = 0;
  RecPtr imagePtr = 0;
  std::vector<char> image;
};

// ---------------------------------------------------------------------------------
// Opening, creating, closing.

Status RecordFile::Impl::openFile(std::string_view password, bool withPassword, bool readOnly) {
  if (state != State::Closed) return Status::OK();
  if (layout.byteFile) return fail(kBadFile, "a byte file, not a record file");
  Status s = file->open(password, withPassword, readOnly);
  if (!s) return s;
  place(-1, Cursor::Start);
  current = 0;
  state = State::Open;
  return Status::OK();
}

Status RecordFile::Impl::create() {
  if (layout.byteFile) return fail(kBadFile, "a byte file, not a record file");
  Status s = file->create();
  if (!s) return s;
  return openFile({}, false);
}

void RecordFile::Impl::close() noexcept {
  if (state == State::Closed) return;
  // A transaction or a read view this file takes part in ends here, for all its
  // files.
  if (txn) txn->rollback();
  if (view) view->end();
  // A hold, a read scope or a load ends without writing.
  file->close();
  endWrites();
  loader = nullptr;
  state = State::Closed;
  readScopes = 0;
  current = 0;
  cursor.where = Cursor::Start;
}

// ---------------------------------------------------------------------------------
// Reads.

// The scratch record becomes the buffer and the current record.
Status RecordFile::Impl::takeRow(std::int64_t ptr) {
  std::memcpy(buffer, scratch.data(), layout.structSize);
  current = static_cast<RecPtr>(ptr);
  if (writeTxn) {
    image = scratch;
    imageTxn = writeTxn;
    imagePtr = current;
  }
  return Status::OK();
}

Status RecordFile::Impl::getByPointer(RecPtr pointer) {
  std::int64_t ptr;
  Status st = file->readByPointer(pointer, scratch.data(), &ptr);
  return st ? takeRow(ptr) : st;
}

Status RecordFile::Impl::setRecord(int key, RecPtr pointer) {
  std::int64_t ptr;
  Status st = file->readByPointer(pointer, scratch.data(), &ptr);
  if (!st) return st;
  std::memcpy(cursor.rec.data(), scratch.data(), layout.structSize);
  place(key, Cursor::Before);
  cursor.ptr = ptr;
  return Status::OK();
}

// One step of the cursor: `count` records forward or back. With `read` the record
// reached goes to the buffer and becomes current; otherwise (skip) only the
// cursor moves. Without a record there the cursor stays for a read, and goes to
// the end (or start) for a skip. A record that does not decode is passed (store.h
// invariant 2): the cursor moves past it, the buffer stays.
Status RecordFile::Impl::move(bool forward, int count, bool read) {
  std::int64_t ptr = 0;
  Status error;
  switch (file->step(cursor, forward, count, read, state == State::Reading, scratch.data(), &ptr, &error)) {
    case backend::Stepped::Row:
      cursor.dropRaw();
      std::memcpy(cursor.rec.data(), scratch.data(), layout.structSize);
      cursor.ptr = ptr;
      cursor.where = forward ? Cursor::After : Cursor::Before;
      return read ? takeRow(ptr) : Status::OK();
    case backend::Stepped::Damaged:
      cursor.ptr = ptr;
      cursor.where = forward ? Cursor::After : Cursor::Before;
      if (!read) return Status::OK();
      passed = true;
      return error;
    case backend::Stepped::End:
      if (!read) cursor.where = forward ? Cursor::End : Cursor::Start;
      return fail(kEndOfFile, "no more records");
    case backend::Stepped::AtEnd: return fail(kEndOfFile, forward ? "end of file" : "beginning of file");
    case backend::Stepped::Failed: break;
  }
  return error;
}

Status RecordFile::Impl::position(int key, std::int64_t* pos) {
  std::int64_t ptr;
  Status st = file->readByPointer(current, scratch.data(), &ptr);
  if (!st) return st;
  std::int64_t before = 0;
  st = file->countBefore(key, scratch.data(), ptr, &before);
  if (!st) return st;
  *pos = before + 1;
  return Status::OK();
}

// ---------------------------------------------------------------------------------
// Holds and writes.

Status RecordFile::Impl::hold() {
  if (state != State::Open) return Status::OK();  // Held, or in a transaction
  Status s = file->hold();
  if (!s) return s;
  state = State::Held;
  writeTxn = ++gWriteTxns;
  return Status::OK();
}

void RecordFile::Impl::release() {
  if (state != State::Held) return;
  file->rollback();
  state = State::Open;
  endWrites();
}

// A write in state Open (a hold and a write in one), Held (ends the hold) or
// InTransaction (neither begins nor ends anything).
Status RecordFile::Impl::runWrite(backend::Write w) {
  const bool own = state != State::InTransaction;
  if (state == State::Open) {
    Status s = file->hold();
    if (!s) return s;
  }
  // put() inside a write transaction that read or wrote this record: only the
  // fields that differ from the record as it stands in the file.
  std::vector<bool> changed;
  const bool diff = w == backend::Write::Update && writeTxn && imageTxn == writeTxn && imagePtr == current;
  if (diff) {
    const std::size_t n = layout.fields.size();
    changed.resize(n + (layout.memo ? 1 : 0));
    for (std::size_t i = 0; i < n; ++i) {
      const FieldDesc& f = layout.fields[i];
      changed[i] =
          f.isText() ? f.getText(buffer) != f.getText(image.data()) : f.getInt(buffer) != f.getInt(image.data());
    }
    if (layout.memo) changed[n] = layout.memo->getText(buffer) != layout.memo->getText(image.data());
  }
  RecPtr added = 0;
  Status result = file->write(w, buffer, current, diff ? &changed : nullptr, &added);
  if (result && w == backend::Write::Insert) current = added;
  // The record now stands in the file as the buffer holds it (for the next put of
  // the same transaction).
  if (result && w != backend::Write::Delete && writeTxn) {
    image.assign(static_cast<const char*>(buffer), static_cast<const char*>(buffer) + layout.structSize);
    imageTxn = writeTxn;
    imagePtr = current;
  }
  if (own) {
    if (result) result = file->commit();  // rolls back when it fails
    else file->rollback();
    state = State::Open;
    endWrites();
  }
  if (result && w == backend::Write::Delete) current = 0;
  return result;
}

// ---------------------------------------------------------------------------------
// Bulk loads (store.h BulkLoad; design note 9, sqlite/bulk_load.cc).

BulkLoad::~BulkLoad() { abandon(); }

Status BulkLoad::begin() {
  RecordFile::Impl& m = *file_.impl_;
  if (begun_) m.misuse("BulkLoad::begin() of a load begun before");
  if (!m.enter(in(State::Closed, State::Open), "BulkLoad::begin()")) return m.notOpen();
  begun_ = true;
  duplicates_.clear();
  bool loading = false;
  Status s = m.file->loadBegin(&loading);
  if (loading) {
    m.state = State::Loading;
    m.loader = this;
  }
  return s;
}

bool BulkLoad::loading() const { return file_.impl_->loader == this && file_.impl_->state == State::Loading; }

Status BulkLoad::add() {
  RecordFile::Impl& m = *file_.impl_;
  m.enter(in(State::Loading), "BulkLoad::add()");
  if (m.loader != this) m.misuse("BulkLoad::add() of another load");
  RecPtr added = 0;
  Status s = m.file->loadAdd(m.buffer, &added);
  if (s) m.current = added;
  return s;
}

Status BulkLoad::finish(bool keep) {
  RecordFile::Impl& m = *file_.impl_;
  m.enter(in(State::Loading), "BulkLoad::finish()");
  if (m.loader != this) m.misuse("BulkLoad::finish() of another load");
  Status s = m.file->loadFinish(keep, &duplicates_);  // ends the load either way
  m.loadEnd();
  return s;
}

void BulkLoad::abandon() {
  if (!loading()) return;
  file_.impl_->file->rollback();
  file_.impl_->loadEnd();
}

// ---------------------------------------------------------------------------------
// The public calls: the state check, then the work.

RecordFile::RecordFile(const Layout& layout, void* buffer)
    : layout_(layout), buffer_(buffer), impl_(std::make_unique<Impl>(layout, buffer)) {}

// Closing at destruction skips close()'s checks of misuse: no scan of the file
// can be running while the file itself goes.
RecordFile::~RecordFile() { impl_->close(); }

RecordFile::State RecordFile::state() const { return impl_->state; }

RecPtr RecordFile::pointer() const { return impl_->current; }

void RecordFile::foreignKey(const Layout* l, int index) const {
  if (l != &layout_) throw std::logic_error("a key of " + l->fileName + " used on " + layout_.fileName);
  throw std::logic_error(layout_.fileName + ": key index " + std::to_string(index) + " out of range (" +
                         std::to_string(layout_.keys.size()) + " keys)");
}

Status RecordFile::open() {
  impl_->enter(kAnyState, "open()");
  return impl_->openFile(store::ownerPassword(), true);
}

Status RecordFile::open(std::string_view password) {
  impl_->enter(kAnyState, "open()");
  return impl_->openFile(password, true);
}

Status RecordFile::openReadOnly() {
  impl_->enter(kAnyState, "openReadOnly()");
  return impl_->openFile(store::ownerPassword(), true, true);
}

Status RecordFile::create() {
  impl_->enter(in(State::Closed), "create()");
  return impl_->create();
}

Status RecordFile::openOrCreate() {
  Status s = open();
  if (s.isFileNotFound()) s = create();
  return s;
}

void RecordFile::close() {
  impl_->enter(kEveryState, "close()");
  impl_->noScan("close()");
  impl_->close();
}

std::int64_t RecordFile::records() {
  if (!impl_->enter(kAnyState, "records()")) return -1;
  return impl_->file->count();
}

std::int64_t RecordFile::records(std::int64_t atMost) {
  if (!impl_->enter(kAnyState, "records()")) return -1;
  return impl_->file->countUpTo(atMost);
}

void RecordFile::clear() { layout_.clear(buffer_); }

Status RecordFile::getByKey(int key) {
  checkedKey(&layout_, key);
  if (!impl_->enter(kAnyState, "getByKey()")) return impl_->notOpen();
  std::int64_t ptr;
  Status st = impl_->file->readByKey(key, buffer_, impl_->scratch.data(), &ptr);
  return st ? impl_->takeRow(ptr) : st;
}

Status RecordFile::getByPointer(RecPtr pointer) {
  if (!impl_->enter(kAnyState, "getByPointer()")) return impl_->notOpen();
  return impl_->getByPointer(pointer);
}

void RecordFile::set(int key) {
  checkedKey(&layout_, key);
  impl_->enter(kAnyState, "set()");
  impl_->place(key, Cursor::Start);
}

void RecordFile::setValue(int key) {
  checkedKey(&layout_, key);
  impl_->enter(kAnyState, "setValue()");
  impl_->place(key, Cursor::Before);
  std::memcpy(impl_->cursor.rec.data(), buffer_, layout_.structSize);
  impl_->cursor.ptr = INT64_MIN;
}

void RecordFile::setEnd(int key) {
  checkedKey(&layout_, key);
  impl_->enter(kAnyState, "setEnd()");
  impl_->place(key, Cursor::End);
}

void RecordFile::setPhysical() {
  impl_->enter(kAnyState, "setPhysical()");
  impl_->place(-1, Cursor::Start);
}

Status RecordFile::setRecord(int key, RecPtr pointer) {
  checkedKey(&layout_, key);
  if (!impl_->enter(kAnyState, "setRecord()")) return impl_->notOpen();
  return impl_->setRecord(key, pointer);
}

Status RecordFile::setPhysical(RecPtr pointer) {
  if (!impl_->enter(kAnyState, "setPhysical()")) return impl_->notOpen();
  return impl_->setRecord(-1, pointer);
}

Status RecordFile::next() {
  impl_->passed = false;
  if (!impl_->enter(kAnyState, "next()")) return impl_->notOpen();
  return impl_->move(true, 1, true);
}

Status RecordFile::previous() {
  impl_->passed = false;
  if (!impl_->enter(kAnyState, "previous()")) return impl_->notOpen();
  return impl_->move(false, 1, true);
}

bool RecordFile::passedDamaged() const { return impl_->passed; }

Status RecordFile::skip(int n) {
  if (!impl_->enter(kAnyState, "skip()")) return impl_->notOpen();
  if (n == 0) return Status::OK();
  return impl_->move(n > 0, n > 0 ? n : -n, false);
}

Status RecordFile::scanKeys(int key, bool (*visit)(void*, RecPtr), void* context) {
  checkedKey(&layout_, key);
  if (!impl_->enter(kAnyState, "scanKey()")) return impl_->notOpen();
  impl_->noScan("scanKey()");
  ReadScope scope(*this);  // one snapshot; in state Open it makes the file Reading
  struct Scanning {
    int& n;
    explicit Scanning(int& count) : n(count) { ++n; }
    ~Scanning() { --n; }
  } scanning(impl_->scanning);
  return impl_->file->scanKey(key, buffer_, visit, context);
}

bool RecordFile::eof() {
  return !impl_->enter(kAnyState, "eof()") || !impl_->file->probe(impl_->cursor, true, state() == State::Reading);
}
bool RecordFile::bof() {
  return !impl_->enter(kAnyState, "bof()") || !impl_->file->probe(impl_->cursor, false, state() == State::Reading);
}

Status RecordFile::position(int key, std::int64_t* pos) {
  checkedKey(&layout_, key);
  if (!impl_->enter(kAnyState, "position()")) return impl_->notOpen();
  if (impl_->current == 0) impl_->misuse("position() without a current record");
  return impl_->position(key, pos);
}

Status RecordFile::getPosition(int key, std::int64_t pos) {
  checkedKey(&layout_, key);
  if (!impl_->enter(kAnyState, "getPosition()")) return impl_->notOpen();
  if (pos < 1 || pos > INT32_MAX) return impl_->fail(kRecordNotFound, "");
  std::int64_t ptr;
  Status st = impl_->file->readAtPosition(key, pos, impl_->scratch.data(), &ptr);
  return st ? impl_->takeRow(ptr) : st;
}

Status RecordFile::hold() {
  if (!impl_->enter(kNotReading, "hold()")) return impl_->notOpen();
  return impl_->hold();
}

void RecordFile::release() {
  impl_->enter(kAnyState, "release()");
  impl_->noScan("release()");
  impl_->release();
}

bool RecordFile::othersWaiting() {
  if (!impl_->enter(kAnyState, "othersWaiting()")) return false;
  return impl_->file->othersWaiting();
}

Status RecordFile::add() {
  if (!impl_->enter(kNotReading, "add()")) return impl_->notOpen();
  impl_->noScan("add()");
  return impl_->runWrite(backend::Write::Insert);
}

Status RecordFile::put() {
  if (!impl_->enter(kNotReading, "put()")) return impl_->notOpen();
  impl_->noScan("put()");
  if (impl_->current == 0) impl_->misuse("put() without a current record");
  return impl_->runWrite(backend::Write::Update);
}

Status RecordFile::del() {
  if (!impl_->enter(kNotReading, "del()")) return impl_->notOpen();
  impl_->noScan("del()");
  if (impl_->current == 0) impl_->misuse("del() without a current record");
  return impl_->runWrite(backend::Write::Delete);
}

// Open: the first scope begins a read transaction and makes the file Reading;
// Reading: one more scope. Elsewhere the scope changes nothing.
RecordFile::ReadScope::ReadScope(RecordFile& f) : file_(&f), counted_(false) {
  Impl& m = *f.impl_;
  m.enter(kAnyState, "ReadScope");
  // A scope whose read transaction cannot begin leaves the file Open: each read
  // then sees the file as it is, and reports what fails itself.
  if (m.state == State::Open && m.file->beginRead().ok()) {
    m.state = State::Reading;
    m.readScopes = 0;
  }
  if (m.state == State::Reading) {
    ++m.readScopes;
    counted_ = true;
  }
}

RecordFile::ReadScope::~ReadScope() {
  Impl& m = *file_->impl_;
  // The file may have been closed (and opened again) inside the scope.
  if (!counted_ || m.state != State::Reading || m.readScopes == 0) return;
  if (--m.readScopes == 0) {
    m.file->endRead();
    m.state = State::Open;
  }
}

// ---------------------------------------------------------------------------------
// Transactions over several files.

struct Transaction::Impl {
  std::vector<RecordFile*> files;         // in locking order, each once
  backend::Transaction* group = nullptr;  // the backend's, while active
  bool active = false;
};

Transaction::Transaction(std::initializer_list<RecordFile*> files) : impl_(std::make_unique<Impl>()) {
  std::vector<RecordFile*>& f = impl_->files;
  f.assign(files);
  // Every process locks the files of a transaction in one order, by file name:
  // in the order of the objects in memory, two programs could each hold a file
  // that the other waits for, until the busy timeout.
  std::sort(f.begin(), f.end(),
            [](RecordFile* a, RecordFile* b) { return a->name() != b->name() ? a->name() < b->name() : a < b; });
  f.erase(std::unique(f.begin(), f.end()), f.end());
}

Transaction::~Transaction() {
  if (impl_->active) rollback();
}

bool Transaction::active() const { return impl_->active; }

namespace {
[[noreturn]] void transactionMisuse(const std::vector<RecordFile*>& files, const char* what) {
  std::string names;
  for (const RecordFile* f : files) names += (names.empty() ? "" : ", ") + f->name();
  throw std::logic_error(names + ": " + what);
}
}  // namespace

Status Transaction::begin() {
  Impl& t = *impl_;
  if (t.active) transactionMisuse(t.files, "Transaction::begin() of an active transaction");
  for (RecordFile* f : t.files)
    if (!f->impl_->enter(in(State::Closed, State::Open), "Transaction::begin()")) return f->impl_->notOpen();
  std::vector<backend::File*> files;
  for (RecordFile* f : t.files) files.push_back(f->impl_->file.get());
  Status s;
  t.group = t.files[0]->impl_->file->transaction(files, &s);
  if (!t.group) return s;
  s = t.group->begin();
  if (!s) return s;
  const std::uint64_t txn = ++gWriteTxns;
  for (RecordFile* f : t.files) {
    RecordFile::Impl& m = *f->impl_;
    m.state = State::InTransaction;
    m.writeTxn = txn;
    m.txn = this;
  }
  t.active = true;
  return Status::OK();
}

void Transaction::detach() {
  for (RecordFile* f : impl_->files) {
    RecordFile::Impl& m = *f->impl_;
    if (m.state == State::InTransaction) m.state = State::Open;
    m.txn = nullptr;
    m.endWrites();
  }
  impl_->active = false;
}

Status Transaction::commit() {
  Impl& t = *impl_;
  if (!t.active) transactionMisuse(t.files, "Transaction::commit() without an active transaction");
  Status s = t.group->commit();
  if (!s) {
    rollback();
    return s;
  }
  detach();
  return Status::OK();
}

void Transaction::rollback() {
  if (!impl_->active) return;
  impl_->group->rollback();
  detach();
}

// ---------------------------------------------------------------------------------
// Read views across several files.

struct ReadView::Impl {
  std::vector<RecordFile*> files;  // each once
  std::unique_ptr<backend::ReadView> view;
  bool active = false;
  bool unsupported = false;
};

ReadView::ReadView(std::initializer_list<RecordFile*> files) : ReadView(std::vector<RecordFile*>(files)) {}

ReadView::ReadView(const std::vector<RecordFile*>& files) : impl_(std::make_unique<Impl>()) {
  std::vector<RecordFile*>& f = impl_->files;
  for (RecordFile* file : files)
    if (std::find(f.begin(), f.end(), file) == f.end()) f.push_back(file);
}

ReadView::~ReadView() { end(); }

bool ReadView::active() const { return impl_->active; }
bool ReadView::unsupported() const { return impl_->unsupported; }

Status ReadView::begin(std::chrono::milliseconds patience) {
  Impl& v = *impl_;
  v.unsupported = false;
  if (v.active) throw std::logic_error("ReadView::begin() of an active view");
  if (v.files.empty()) return Status::OK();
  for (RecordFile* f : v.files)
    if (!f->impl_->enter(in(State::Closed, State::Open), "ReadView::begin()")) return f->impl_->notOpen();
  std::vector<backend::File*> files;
  for (RecordFile* f : v.files) files.push_back(f->impl_->file.get());
  Status s;
  v.view = v.files[0]->impl_->file->readView(files, &s);
  if (!v.view) {
    v.unsupported = s.ok();
    return s.ok() ? Status(kIoError, "File System Error: this store takes no read view across files") : s;
  }
  s = v.view->begin(static_cast<int>(patience.count()));
  if (!s) {
    v.view.reset();
    return s;
  }
  for (RecordFile* f : v.files) {
    RecordFile::Impl& m = *f->impl_;
    m.file->endWalk();
    m.state = State::Reading;
    m.readScopes = 1;  // the view's own: scopes inside it never end it
    m.view = this;
  }
  v.active = true;
  return Status::OK();
}

void ReadView::end() {
  Impl& v = *impl_;
  if (!v.active) return;
  v.active = false;
  for (RecordFile* f : v.files) {
    RecordFile::Impl& m = *f->impl_;
    if (m.view != this) continue;
    m.view = nullptr;
    if (m.state == State::Reading) m.state = State::Open;
    m.readScopes = 0;
  }
  v.view->end();
  v.view.reset();
}

namespace store {

void setBusyTimeoutMs(int ms) { gBusyTimeoutMs = ms; }
int busyTimeoutMs() { return gBusyTimeoutMs; }

std::string ownerPassword() {
  const char* v = std::getenv("KVT_OWNER_PASSWORD");
  return v && *v ? v : kDefaultOwnerPassword;
}

}  // namespace store

}  // namespace kvt
