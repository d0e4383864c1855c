// The fault-injecting VFS on its own: a file opened through the default VFS and
// written, synced and truncated call by call, so that which call fails is exact.
#include "testing/faulty_vfs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace kvt::testing {
namespace {

// A file opened with the default VFS's own methods, as SQLite's pager does it.
class RawFile {
 public:
  // The buffer size is rounded up to whole max_align_t units: with 16-byte units, an szOsFile of
  // 130 gives (130 + 15) / 16 = 9 units, or 144 bytes.
  explicit RawFile(const std::string& path)
      : vfs_(sqlite3_vfs_find(nullptr)),
        mem_((vfs_->szOsFile + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MAIN_DB;
    rc_ = vfs_->xOpen(vfs_, path.c_str(), file(), flags, &flags);
  }
  ~RawFile() {
    // A failed open leaves no methods, and then there is nothing to close.
    if (file()->pMethods) file()->pMethods->xClose(file());
  }
  int openResult() const { return rc_; }
  int call(FaultOps op) {
    static const char kBytes[512] = {};
    switch (op) {
      // Each write covers the same 512 bytes at offset 0, so repeated writes leave the file at 512
      // bytes.
      case kWrite: return file()->pMethods->xWrite(file(), kBytes, sizeof kBytes, 0);
      case kSync: return file()->pMethods->xSync(file(), SQLITE_SYNC_NORMAL);
      default: return file()->pMethods->xTruncate(file(), 0);
    }
  }

 private:
  sqlite3_file* file() { return reinterpret_cast<sqlite3_file*>(mem_.data()); }
  // Declared before mem_, whose size is computed from it; members are initialized in this order.
  sqlite3_vfs* vfs_;
  // Units of max_align_t rather than bytes, so the file object placed here is suitably aligned.
  std::vector<std::max_align_t> mem_;
  int rc_;
};

TEST(FaultyVfs, IsTheDefaultAndFailsTheCallsItIsArmedFor) {
  FaultyVfs& vfs = FaultyVfs::install();
  EXPECT_TRUE(FaultyVfs::installed());
  EXPECT_EQ(&vfs, &FaultyVfs::install());
  EXPECT_STREQ(sqlite3_vfs_find(nullptr)->zName, "kvt-faulty");
  TempDir dir;
  RawFile f(dir.file("raw"));
  ASSERT_EQ(f.openResult(), SQLITE_OK);

  const int ok = SQLITE_OK, full = SQLITE_FULL;
  const int wErr = SQLITE_IOERR_WRITE, sErr = SQLITE_IOERR_FSYNC, tErr = SQLITE_IOERR_TRUNCATE;
  // results[i] is the code expected from calls[i]. In the full-disk case after = 1 and only writes
  // are armed: the first write uses up the allowance, the truncate and syncs pass, and the last
  // two writes fail.
  struct Case {
    const char* name;
    Fault fault;
    long after;
    unsigned ops;
    bool persistent;
    std::vector<FaultOps> calls;
    std::vector<int> results;
  } const cases[] = {
      {"at once, every kind", Fault::IoError, 0, kAllFaultOps, true, {kWrite, kSync, kTruncate}, {wErr, sErr, tErr}},
      {"after two calls", Fault::IoError, 2, kAllFaultOps, true, {kSync, kWrite, kWrite, kSync}, {ok, ok, wErr, sErr}},
      {"once", Fault::IoError, 1, kAllFaultOps, false, {kWrite, kWrite, kWrite}, {ok, wErr, ok}},
      {"full disk on writes only",
       Fault::DiskFull,
       1,
       kWrite,
       true,
       {kSync, kWrite, kTruncate, kSync, kWrite, kWrite},
       {ok, ok, ok, ok, full, full}},
      {"syncs only", Fault::IoError, 0, kSync, true, {kWrite, kSync, kTruncate}, {ok, sErr, ok}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one file and one shim; arming resets the counts and the faults, so each case
    // starts from zero.
    vfs.arm(c.fault, c.after, c.ops, c.persistent);
    EXPECT_TRUE(vfs.armed());
    std::vector<int> results;
    for (FaultOps op : c.calls) results.push_back(f.call(op));
    EXPECT_EQ(results, c.results);
    long failed = 0;
    for (int rc : results) failed += rc != SQLITE_OK;
    EXPECT_EQ(vfs.faults(), failed);
    // Failed calls are counted as well as those let through.
    EXPECT_EQ(vfs.calls(), static_cast<long>(c.calls.size()));
    vfs.disarm();
    EXPECT_FALSE(vfs.armed());
    EXPECT_EQ(f.call(c.calls.back()), SQLITE_OK);  // disarmed: it goes through again
  }

  // Disarmed, it counts by kind.
  vfs.resetCounts();
  for (FaultOps op : {kWrite, kWrite, kSync, kTruncate, kWrite}) ASSERT_EQ(f.call(op), SQLITE_OK);
  EXPECT_EQ(vfs.calls(kWrite), 3);
  EXPECT_EQ(vfs.calls(kSync | kTruncate), 2);
  EXPECT_EQ(vfs.calls(), 5);
}

TEST(FaultyVfs, AFailedCallLeavesTheFileAsItWas) {
  FaultyVfs::install();
  TempDir dir;
  RawFile f(dir.file("raw"));
  ASSERT_EQ(f.openResult(), SQLITE_OK);
  {
    ArmedFault full(Fault::DiskFull);
    EXPECT_EQ(f.call(kWrite), SQLITE_FULL);
    // Opening created the file empty, so a size of 0 shows that none of the 512 bytes were
    // written.
    EXPECT_EQ(std::filesystem::file_size(dir.file("raw")), 0u);
  }
  EXPECT_EQ(f.call(kWrite), SQLITE_OK);  // the scope disarmed it
  EXPECT_EQ(std::filesystem::file_size(dir.file("raw")), 512u);
  {
    // The file now holds 512 bytes, so a truncate to 0 that got through would show in its size.
    ArmedFault broken(Fault::IoError, 0, kTruncate);
    EXPECT_EQ(f.call(kTruncate), SQLITE_IOERR_TRUNCATE);
    EXPECT_EQ(std::filesystem::file_size(dir.file("raw")), 512u);
  }
}

}  // namespace
}  // namespace kvt::testing
