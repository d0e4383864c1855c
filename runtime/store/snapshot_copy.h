// A copy of several store files as they all stood at one moment, taken while
// other stations go on reading and writing them: a transaction committed across
// files (a posting) is wholly in the copies or wholly not.
//
// Design notes:
//  1. Each source file has a connection of its own (one SQLite connection attaches
//     at most 10 others, and an office has more files). begin() opens a read
//     transaction on each and reads its schema, which takes the file's shared
//     lock, and returns once every lock is held at the same time. From then on no
//     commit to any of the files can complete (in a rollback-journal mode a
//     commit needs the file's exclusive lock), so the files as copied are the
//     files as they stood when the last lock was taken: two-phase locking. Each
//     file is given back as soon as it is copied (the shrinking phase: every
//     lock was taken before the first is given back, so the moment stays the
//     same), and a station that writes only files already copied goes on sooner.
//  2. A lock that is not granted at once (a station inside its commit) makes
//     begin() give every lock back and try again after a short random pause. A
//     station committing across files may hold one of them exclusive and wait
//     for another; waiting for it while holding that other one would stall both
//     until a time-out.
//  3. Bytes are read through each connection's own open file (the VFS's xRead):
//     opening and closing another descriptor of a file would drop every POSIX
//     lock this process has on it, the snapshot's own among them, and other
//     processes could then commit to it before it is copied.
//  4. Copies go to new files (mode 0660; an existing file is never written) with
//     plain writes while the locks are held; end() gives the locks back first and
//     only then forces the copies to disk, so that stations wait for the copying,
//     not for the disk. It forces them a few megabytes at a time: a station's
//     commit forces its own files, and on a journalling file system (ext4) that
//     waits for the data of other files already on its way to the disk; forced
//     in one go, a copy of hundreds of megabytes held such a commit for a second.
//  5. A station's commit to a file waits from begin() until that file is copied,
//     at most until end(): heldFor() says how long that was. The wait counts
//     against the station's busy timeout (store.h).
//  6. Two ways to copy a file: Pages copies the file's bytes (about twice as fast);
//     OnlineBackup copies it with SQLite's online backup API inside the same read
//     transaction (which keeps the transaction, and so the lock, open). A file
//     in WAL mode, which the store never makes, is refused by Pages: its
//     committed pages may lie in the -wal file.
//  7. A copy may be made ahead (precopy(), before begin()), so that the files are
//     held only while it is brought up to date. The copy ahead reads the file
//     while stations go on writing it: a file of up to a few megabytes is copied
//     under a read lock of its own, taken for just that file (so it is whole as of
//     its file change counter), a larger one without a lock (a page may be caught
//     half written). Under the snapshot a small file whose change counter and
//     size are as they were is the copy already: every commit changes the
//     counter, and a commit that died half way is rolled back, byte for byte,
//     before anybody locks the file again. Any other file is compared with its
//     copy over its whole length, 4 KiB at a time, in a few threads over
//     memory maps of both files made ahead; the blocks that differ are written
//     again, the copy cut or extended to the file's size. Whatever the copy
//     ahead caught, the copy is then the file's bytes as of the snapshot. The
//     copy ahead is forced to disk before begin(), so that end() forces only the
//     blocks written again.
//  8. The copy ahead reads through a descriptor of the connection's own (note 3):
//     the one that the connection's opening added for that file. Where it cannot
//     be told, precopy() copies nothing and copyTo() copies the whole file.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/base/status.h"

namespace kvt {

class SnapshotCopy {
 public:
  enum class Method { Pages, OnlineBackup };

  // sources: paths of existing SQLite files (the store's record files).
  explicit SnapshotCopy(std::vector<std::string> sources);
  ~SnapshotCopy();  // gives back a snapshot still held, and removes nothing
  SnapshotCopy(const SnapshotCopy&) = delete;
  SnapshotCopy& operator=(const SnapshotCopy&) = delete;

  // Takes the snapshot (notes 1 and 2), trying for at most `patience`; error 56
  // when the files stayed busy that long, 2 when a source is missing, 46 when one
  // is not an SQLite file.
  Status begin(std::chrono::milliseconds patience = std::chrono::milliseconds(10000));
  bool held() const { return held_; }

  // Before begin(): copies source i, as it stands while stations go on writing it,
  // to the new file destination and forces it to disk (note 7); copyTo(i,
  // destination) then brings it up to date in the snapshot. Opens the sources as
  // begin() does, with the same errors; a copy that cannot be made ahead (note 8)
  // is no error. REQUIRES: not held(), i < the number of sources, no copy ahead
  // of source i yet. A copy ahead that no copyTo() follows stays where it is.
  Status precopy(std::size_t i, const std::string& destination);

  // Copies source i, as of the snapshot, to the new file destination, and gives
  // the file back; with a copy ahead at destination, brings that one up to date
  // (method Pages only). REQUIRES: held(), i < the number of sources, source i not
  // copied yet in this snapshot.
  Status copyTo(std::size_t i, const std::string& destination, Method method = Method::Pages);

  // Gives the snapshot back, then forces every copy made to disk and closes it.
  // A failure to force a copy is returned (the snapshot is given back anyway).
  Status end();

  // How long the last snapshot was held (begin() returning to end() giving it
  // back), how many tries begin() took, and the bytes copied.
  std::chrono::microseconds heldFor() const { return heldFor_; }
  int attempts() const { return attempts_; }
  std::int64_t bytesCopied() const { return bytes_; }
  // Of those, the bytes written while the files were held.
  std::int64_t bytesWhileHeld() const { return heldBytes_; }

  struct Source;

 private:
  void giveBack();
  Status openSources();
  Status catchUp(Source& s, const std::string& destination);

  std::vector<std::unique_ptr<Source>> sources_;
  std::vector<int> copies_;  // descriptors of the copies made, forced and closed by end()
  std::vector<std::string> copyNames_;
  bool held_ = false;
  std::chrono::steady_clock::time_point since_;
  std::chrono::microseconds heldFor_{0};
  int attempts_ = 0;
  std::int64_t bytes_ = 0;
  std::int64_t heldBytes_ = 0;
};

// The backend's soundness check of a store file (its pages, its indexes): OK, or
// error 46 with the first problems found (a copy that is not a sound file).
Status quickCheck(const std::string& path);

// fsync of a file, or of a directory (its entries: new names, renames).
Status syncPath(const std::string& path);

}  // namespace kvt
