// The swap of a restore and its recovery: the office's files are moved aside and
// a backup's files into their place by renames inside the office directory, and
// a record written before the first rename lets the next command or program
// start finish or undo a swap that was cut short (a killed process, a power cut),
// so that the office is always wholly the old one or wholly the new one.
//
// The swap record is the file restore-swap.txt in the office directory:
//   kvt-restore-swap 1
//   aside <directory>     where the office's files go (a directory of the office)
//   from <directory>      where the files that take their place come from
//   out <NAME>            one line per file moved aside
//   in <NAME>             one line per file moved into place
//
// Invariants:
//  1. The record is written whole before the first rename: a new file, forced to
//     disk, renamed to its name, and the office directory forced to disk. The
//     directories it names are inside the office (one file system: renames only),
//     and every in file is already in `from`, forced to disk.
//  2. Phase 1 moves every out file from the office into `aside`; phase 2 moves
//     every in file from `from` into the office. Both directories and the office
//     are forced to disk between the phases, so phase 2 is never on disk without
//     the whole of phase 1, also after a power cut.
//  3. The direction of recovery is read from the directories alone: when an in
//     file is missing from `from`, phase 2 has begun and phase 1 is complete, so
//     recovery finishes (moves the remaining in files into place); otherwise no
//     file has reached the office from `from`, and recovery undoes (moves every
//     out file found in `aside` back). Every moment is covered: before phase 2
//     undo, during it finish; between the phases undo, which is also whole.
//  4. Every step is a rename skipped when its source is gone, and never
//     replaces a file (a name taken in the office stops recovery with an error
//     instead). Undo touches no in file and finish no out file, so the direction
//     seen by a recovery repeated after a kill is the one it had: a recovery
//     killed midway is recovered again.
//  5. The record goes only after the renames it describes are on disk (both
//     directories and the office forced). A swap that must be taken back after it
//     completed (the restored office failed its check) is recorded again the other
//     way round (aside and from exchanged, out and in exchanged) before its first
//     rename back.
//  6. The record is written, read, recovered and removed only under the office
//     lock held exclusive (office_lock.h): no station has a file open meanwhile.
//     recoverAtStart() is what every program start and kvt-admin command on the
//     office runs first.
#pragma once

#include <string>
#include <vector>

#include "runtime/base/status.h"
#include "runtime/store/office_lock.h"

namespace kvt {

inline constexpr const char kSwapRecordName[] = "restore-swap.txt";

struct SwapRecord {
  std::string aside, from;  // directory names inside the office
  std::vector<std::string> out, in;
};

// Whether dir holds a swap record (or something in its place).
bool swapRecordExists(const std::string& dir = ".");

// Writes the record into dir (invariant 1), replacing one that is there. A symbolic
// link at its name, or at its temporary name, is refused and not written.
Status writeSwapRecord(const SwapRecord& r, const std::string& dir = ".");
// Reads dir's record; error 2 when there is none, 46 when it is not a record.
Status readSwapRecord(SwapRecord* r, const std::string& dir = ".");

// Runs the swap the record in dir describes, both phases (invariant 2).
// stopAfter > 0 is a test's fault point: the process ends (_exit) right after
// that many renames. REQUIRES: the office lock exclusive, the record written.
Status runSwap(const SwapRecord& r, const std::string& dir = ".", int stopAfter = 0);

// Removes the record once what it describes is on disk (invariant 5).
Status removeSwapRecord(const std::string& dir = ".");

// Puts back the files a swap moved, wherever it stopped, and removes the record:
// before phase 2 the out files return from `aside`; once phase 2 has begun the
// swap is recorded the other way round and run (invariant 5). Afterwards the
// office is as before the swap, the in files are in `from` again, and `aside` is
// empty. REQUIRES: the office lock exclusive, r the record in dir.
Status takeBackSwap(const SwapRecord& r, const std::string& dir = ".");

enum class SwapRecovery { None, Undone, Finished };

// Recovers the swap recorded in dir, if any (invariants 3 and 4), and removes the
// record; the directory left empty goes too (`from` after finishing), and so does
// `from` after an undo (a copy of files the office never took). *what tells which
// way it went, *report says so in a line for the user. stopAfter as for runSwap.
// REQUIRES: the office lock exclusive.
Status recoverSwap(SwapRecovery* what, std::string* report, const std::string& dir = ".", int stopAfter = 0);

// What a program start or a kvt-admin command does first: takes the office lock
// in `mode`; when the office holds a swap record, takes the lock exclusive
// instead, recovers the swap, and takes it in `mode` again. A refusal (a restore
// running, or a station in the office while the swap is unfinished) leaves
// nothing changed. *report is the recovery's line, empty when there was none.
Status takeOfficeRecovering(OfficeLock& lock, OfficeLock::Mode mode, std::string* report, const std::string& dir = ".",
                            int stopAfter = 0);

}  // namespace kvt
