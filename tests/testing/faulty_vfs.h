// A fault-injecting SQLite VFS for tests: it wraps the default VFS of the
// process and passes every call through, and once armed it fails the file calls
// that change the disk (write, sync, truncate) the way a failing or a full disk
// does, after a given number of them; asked to, it fails reads too, the way a
// failing device does.
//
// Usage (the store opens its files with the default VFS, so nothing else changes):
//
//   FaultyVfs& vfs = FaultyVfs::install();  // before the files are opened, e.g. in SetUp
//   ... open the files, set up ...
//   vfs.arm(Fault::DiskFull, 3);            // the 4th write/sync/truncate from now fails
//   ... the operation under test ...
//   EXPECT_GT(vfs.faults(), 0);             // the fault did reach the files
//   vfs.disarm();
//
// or, for the length of a scope:   ArmedFault full(Fault::DiskFull);
//
// Contract:
//  1. install() registers the shim as the process's default VFS, wrapping the
//     VFS that was the default then; later calls return the same object. A
//     connection keeps the VFS it was opened with (ATTACHed files take their
//     connection's), so only connections opened after install() are seen.
//     REQUIRES: install() before the files under test are opened.
//  2. Disarmed, the shim only counts: calls(ops) is the number of calls of the
//     kinds in ops made through it since the last arm() or resetCounts(), on
//     every file (databases and journals alike).
//  3. arm(fault, after, ops, persistent): of the calls of the kinds in ops made
//     from now on, the first `after` go through; the next one fails without
//     touching the file, and so does every later one while persistent (a full
//     disk stays full) — otherwise only that one. Calls of other kinds go through.
//     A failed call returns SQLITE_FULL for Fault::DiskFull, and for Fault::IoError
//     SQLITE_IOERR_WRITE, SQLITE_IOERR_FSYNC or SQLITE_IOERR_TRUNCATE by the call.
//     Reads (kRead) are failed only when ops names them, with SQLITE_IOERR_READ
//     whatever the fault.
//  4. disarm() ends the faults; counts go on. faults() is the number of calls
//     failed since the last arm().
//  5. The object is safe to use from several threads; it is never destroyed.
#pragma once

#include <stdexcept>

namespace kvt::testing {

enum class Fault {
  IoError,   // the device reports an error
  DiskFull,  // no space left
};

// The file calls the shim counts and can fail (a bit set).
enum FaultOps : unsigned {
  kWrite = 1u << 0,
  kSync = 1u << 1,
  kTruncate = 1u << 2,
  kAllFaultOps = kWrite | kSync | kTruncate,
  kRead = 1u << 3,  // not one of kAllFaultOps: named on its own
};

class FaultyVfs {
 public:
  static FaultyVfs& install();
  static bool installed();

  void arm(Fault fault, long after, unsigned ops = kAllFaultOps, bool persistent = true);
  void disarm();
  bool armed() const;

  // Calls of the kinds in ops (FaultOps bits), counted as in contract 2.
  long calls(unsigned ops = kAllFaultOps) const;
  long faults() const;
  void resetCounts();

  // The SQLite result code the shim gives for a failed call of op.
  static int resultCode(Fault fault, FaultOps op);

 private:
  FaultyVfs() = default;
};

// Arms the shim for the life of the object (see arm()).
// REQUIRES: FaultyVfs::install() before the files were opened (contract 1).
class ArmedFault {
 public:
  explicit ArmedFault(Fault fault, long after = 0, unsigned ops = kAllFaultOps, bool persistent = true) {
    if (!FaultyVfs::installed()) throw std::logic_error("FaultyVfs::install() before the files are opened");
    FaultyVfs::install().arm(fault, after, ops, persistent);
  }
  ~ArmedFault() { FaultyVfs::install().disarm(); }
  ArmedFault(const ArmedFault&) = delete;
  ArmedFault& operator=(const ArmedFault&) = delete;
};

}  // namespace kvt::testing
