// The fault-injecting VFS (see faulty_vfs.h). Every file it opens is a small
// header (our methods) followed by the wrapped VFS's own file object; each method
// counts, decides whether to fail, and otherwise calls the wrapped file's method.
#include "testing/faulty_vfs.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace kvt::testing {

namespace {

// Wraps SQLite's default VFS so that tests can make file calls fail on demand. SQLite opens a file
// through vOpen, which places our header in front of the wrapped file object and installs
// kFileMethods. Reads, writes, syncs and truncates then pass through intercept, which counts the
// call under one mutex and returns either SQLITE_OK or a fault code; the other methods forward
// without counting. A single State serves all open files, so a fault countdown runs across
// databases and journals together. install() has to come before the connections are opened, while
// arm() and disarm() take effect on files already open.
struct State {
  std::mutex mu;
  bool armed = false;
  Fault fault = Fault::IoError;
  unsigned ops = 0;
  bool persistent = true;
  long after = 0;   // calls of the armed kinds still to go through
  long faults = 0;  // calls failed since arm()
  long writes = 0, syncs = 0, truncates = 0, reads = 0;
};

State& state() {
  static State* s = new State;  // never destroyed: files may close at exit
  return *s;
}

// Counts a call of op; SQLITE_OK when it may go through, else the fault's code.
int intercept(FaultOps op) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  // Counted before the decision, so calls that are made to fail are included in calls().
  ++(op == kWrite ? s.writes : op == kSync ? s.syncs : op == kRead ? s.reads : s.truncates);
  if (!s.armed || !(s.ops & op)) return SQLITE_OK;
  // Only calls of the armed kinds reach this countdown. With after = 3, three calls lower it to 0
  // and the fourth fails.
  if (s.after > 0) {
    --s.after;
    return SQLITE_OK;
  }
  // A one-shot fault is spent once faults is 1; the shim stays armed but lets later calls through.
  if (!s.persistent && s.faults > 0) return SQLITE_OK;
  ++s.faults;
  return FaultyVfs::resultCode(s.fault, op);
}

// SQLite allocates szOsFile bytes and sees only the base, which must stay the first member for the
// casts between the two types to hold. The wrapped file object starts directly behind this struct,
// at this + 1.
struct FaultyFile {
  sqlite3_file base;
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<FaultyFile*>(f)->real(); }

int fClose(sqlite3_file* f) {
  sqlite3_file* r = realOf(f);
  // The wrapped file may have no methods if its open failed, and then there is nothing to close.
  int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
  f->pMethods = nullptr;
  return rc;
}
int fRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
  // A failed read returns before the wrapped file is called, so buf is left as it was.
  if (int rc = intercept(kRead); rc != SQLITE_OK) return rc;
  return realOf(f)->pMethods->xRead(realOf(f), buf, n, off);
}
int fWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
  if (int rc = intercept(kWrite); rc != SQLITE_OK) return rc;
  return realOf(f)->pMethods->xWrite(realOf(f), buf, n, off);
}
int fTruncate(sqlite3_file* f, sqlite3_int64 size) {
  if (int rc = intercept(kTruncate); rc != SQLITE_OK) return rc;
  return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int fSync(sqlite3_file* f, int flags) {
  if (int rc = intercept(kSync); rc != SQLITE_OK) return rc;
  return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int fFileSize(sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
int fLock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xLock(realOf(f), level); }
int fUnlock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xUnlock(realOf(f), level); }
int fCheckReservedLock(sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); }
int fFileControl(sqlite3_file* f, int op, void* arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); }
int fSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int fDeviceCharacteristics(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }
// Shared memory (WAL) and memory mapping: passed through when the wrapped file has them.
int fShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** p) {
  sqlite3_file* r = realOf(f);
  // kFileMethods claims version 3 whatever the wrapped file supports, so each shared-memory method
  // has to check the real version before using a pointer that older tables lack.
  return r->pMethods->iVersion >= 2 ? r->pMethods->xShmMap(r, page, size, extend, p) : SQLITE_IOERR_SHMMAP;
}
int fShmLock(sqlite3_file* f, int offset, int n, int flags) {
  sqlite3_file* r = realOf(f);
  return r->pMethods->iVersion >= 2 ? r->pMethods->xShmLock(r, offset, n, flags) : SQLITE_IOERR_SHMLOCK;
}
void fShmBarrier(sqlite3_file* f) {
  sqlite3_file* r = realOf(f);
  if (r->pMethods->iVersion >= 2) r->pMethods->xShmBarrier(r);
}
int fShmUnmap(sqlite3_file* f, int deleteFlag) {
  sqlite3_file* r = realOf(f);
  return r->pMethods->iVersion >= 2 ? r->pMethods->xShmUnmap(r, deleteFlag) : SQLITE_OK;
}
int fFetch(sqlite3_file* f, sqlite3_int64 off, int n, void** pp) {
  sqlite3_file* r = realOf(f);
  // SQLITE_OK with a null pointer tells SQLite that no mapping is available, and it falls back to
  // xRead. Pages it does get through a mapping bypass fRead, so they are neither counted nor
  // failed.
  if (r->pMethods->iVersion >= 3) return r->pMethods->xFetch(r, off, n, pp);
  *pp = nullptr;
  return SQLITE_OK;
}
int fUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
  sqlite3_file* r = realOf(f);
  return r->pMethods->iVersion >= 3 ? r->pMethods->xUnfetch(r, off, p) : SQLITE_OK;
}

const sqlite3_io_methods kFileMethods = {
    .iVersion = 3,
    .xClose = fClose,
    .xRead = fRead,
    .xWrite = fWrite,
    .xTruncate = fTruncate,
    .xSync = fSync,
    .xFileSize = fFileSize,
    .xLock = fLock,
    .xUnlock = fUnlock,
    .xCheckReservedLock = fCheckReservedLock,
    .xFileControl = fFileControl,
    .xSectorSize = fSectorSize,
    .xDeviceCharacteristics = fDeviceCharacteristics,
    .xShmMap = fShmMap,
    .xShmLock = fShmLock,
    .xShmBarrier = fShmBarrier,
    .xShmUnmap = fShmUnmap,
    .xFetch = fFetch,
    .xUnfetch = fUnfetch,
};

sqlite3_vfs* realVfs(sqlite3_vfs* v) { return static_cast<sqlite3_vfs*>(v->pAppData); }

int vOpen(sqlite3_vfs* v, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  sqlite3_file* r = reinterpret_cast<FaultyFile*>(f)->real();
  // Cleared first, so that a null value after xOpen reliably means the wrapped VFS set up no file.
  r->pMethods = nullptr;
  int rc = realVfs(v)->xOpen(realVfs(v), name, r, flags, outFlags);
  // SQLite relies on pMethods after xOpen, failed or not: ours only over a real file.
  f->pMethods = r->pMethods ? &kFileMethods : nullptr;
  return rc;
}
// Deleting a file is not one of the fault kinds, so it goes through uncounted even while armed.
int vDelete(sqlite3_vfs* v, const char* name, int syncDir) { return realVfs(v)->xDelete(realVfs(v), name, syncDir); }
int vAccess(sqlite3_vfs* v, const char* name, int flags, int* out) {
  return realVfs(v)->xAccess(realVfs(v), name, flags, out);
}
int vFullPathname(sqlite3_vfs* v, const char* name, int n, char* out) {
  return realVfs(v)->xFullPathname(realVfs(v), name, n, out);
}
void* vDlOpen(sqlite3_vfs* v, const char* name) { return realVfs(v)->xDlOpen(realVfs(v), name); }
void vDlError(sqlite3_vfs* v, int n, char* msg) { realVfs(v)->xDlError(realVfs(v), n, msg); }
void (*vDlSym(sqlite3_vfs* v, void* h, const char* sym))(void) { return realVfs(v)->xDlSym(realVfs(v), h, sym); }
void vDlClose(sqlite3_vfs* v, void* h) { realVfs(v)->xDlClose(realVfs(v), h); }
int vRandomness(sqlite3_vfs* v, int n, char* out) { return realVfs(v)->xRandomness(realVfs(v), n, out); }
int vSleep(sqlite3_vfs* v, int us) { return realVfs(v)->xSleep(realVfs(v), us); }
int vCurrentTime(sqlite3_vfs* v, double* t) { return realVfs(v)->xCurrentTime(realVfs(v), t); }
int vGetLastError(sqlite3_vfs* v, int n, char* out) { return realVfs(v)->xGetLastError(realVfs(v), n, out); }
int vCurrentTimeInt64(sqlite3_vfs* v, sqlite3_int64* t) {
  sqlite3_vfs* r = realVfs(v);
  // The integer clock exists only from VFS version 2 and may be null even there. Otherwise the
  // Julian day number is converted to milliseconds, 86400000 to a day, so half a day becomes
  // 43200000.
  if (r->iVersion >= 2 && r->xCurrentTimeInt64) return r->xCurrentTimeInt64(r, t);
  double d = 0;
  int rc = r->xCurrentTime(r, &d);
  *t = static_cast<sqlite3_int64>(d * 86400000.0);
  return rc;
}

}  // namespace

namespace {
// Kept apart from install() so that installed() can be asked without registering anything.
std::atomic<bool> gInstalled{false};
}  // namespace

bool FaultyVfs::installed() { return gInstalled; }

FaultyVfs& FaultyVfs::install() {
  // The initializer runs once, even with concurrent callers. If it throws, the static stays
  // uninitialized and the next call tries again.
  static FaultyVfs* vfs = [] {
    // Looked up before our own registration; afterwards the default would be this shim, and it
    // would wrap itself.
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    if (!real) throw std::runtime_error("faulty VFS: SQLite has no default VFS");
    // Static because SQLite keeps the pointer after registration.
    static sqlite3_vfs v{};
    v.iVersion = 2;
    // Room for both objects: with an 8-byte header and a wrapped size of 120, SQLite allocates 128
    // bytes per file.
    v.szOsFile = static_cast<int>(sizeof(FaultyFile)) + real->szOsFile;
    v.mxPathname = real->mxPathname;
    v.zName = "kvt-faulty";
    v.pAppData = real;
    v.xOpen = vOpen;
    v.xDelete = vDelete;
    v.xAccess = vAccess;
    v.xFullPathname = vFullPathname;
    v.xDlOpen = vDlOpen;
    v.xDlError = vDlError;
    v.xDlSym = vDlSym;
    v.xDlClose = vDlClose;
    v.xRandomness = vRandomness;
    v.xSleep = vSleep;
    v.xCurrentTime = vCurrentTime;
    v.xGetLastError = vGetLastError;
    v.xCurrentTimeInt64 = vCurrentTimeInt64;
    // The 1 makes the shim the default VFS, which is what connections opened without a VFS name
    // use.
    if (sqlite3_vfs_register(&v, 1) != SQLITE_OK) throw std::runtime_error("faulty VFS: cannot register");
    gInstalled = true;
    return new FaultyVfs;
  }();
  return *vfs;
}

void FaultyVfs::arm(Fault fault, long after, unsigned ops, bool persistent) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.armed = true;
  s.fault = fault;
  s.after = after < 0 ? 0 : after;
  // Drops unknown bits. kRead is added to the mask because kAllFaultOps leaves it out.
  s.ops = ops & (kAllFaultOps | kRead);
  s.persistent = persistent;
  // Also what makes a one-shot fault ready to fire again, since intercept tests this count.
  s.faults = 0;
  s.writes = s.syncs = s.truncates = s.reads = 0;
}

void FaultyVfs::disarm() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.armed = false;
}

bool FaultyVfs::armed() const {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.armed;
}

long FaultyVfs::calls(unsigned ops) const {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  // Sums the selected kinds: 5 writes and 2 syncs give 7 for kWrite | kSync.
  return (ops & kWrite ? s.writes : 0) + (ops & kSync ? s.syncs : 0) + (ops & kTruncate ? s.truncates : 0) +
         (ops & kRead ? s.reads : 0);
}

long FaultyVfs::faults() const {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.faults;
}

// Leaves the countdown and faults() alone, so calling it while armed does not shift the call at
// which the fault comes.
void FaultyVfs::resetCounts() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.writes = s.syncs = s.truncates = s.reads = 0;
}

int FaultyVfs::resultCode(Fault fault, FaultOps op) {
  // Tested before the fault kind, because a read does not run out of space: even DiskFull gives a
  // read error here.
  if (op == kRead) return SQLITE_IOERR_READ;
  if (fault == Fault::DiskFull) return SQLITE_FULL;
  switch (op) {
    case kWrite: return SQLITE_IOERR_WRITE;
    case kSync: return SQLITE_IOERR_FSYNC;
    default: return SQLITE_IOERR_TRUNCATE;
  }
}

}  // namespace kvt::testing
