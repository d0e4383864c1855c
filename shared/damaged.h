// Walks that go on past damaged records. A record the store cannot decode is
// reported by next() and previous() with error 46 while the cursor moves past
// it (store.h invariant 2); the lists and printouts that read many records skip
// such a record, count it, and tell it once they are done:
//  1. readPast() reads the next (or previous) record that can be read, passing
//     the damaged ones on the way into a Damaged count. It returns what the read
//     that ended it gave: OK with a record in the buffer, the end of the file, or
//     a failure that is not a damaged record (the walk cannot go on).
//  2. A Damaged count keeps how many records were passed and the store's text of
//     the first (which names the file and the record).
//  3. A printout that skipped records says how many on row 24 after it printed
//     everything else (tellSkipped), waiting for a key; a list tells the first
//     one's text through its table (browse.h rule 9).
#pragma once

#include <string>

#include "runtime/base/status.h"
#include "runtime/store/store.h"

namespace kvt {

class Damaged {
 public:
  // A result of next() or previous() on f: counts it when f passed a damaged
  // record, and says so.
  bool passed(const RecordFile& f, const Status& st);
  int count() const { return count_; }
  [[nodiscard]] const Status& first() const { return first_; }
  // "N damaged records skipped in FILE" ("1 damaged record ..."); the file is the
  // one named when the first was counted.
  std::string skippedText() const;

 private:
  int count_ = 0;
  Status first_ = Status::OK();
  std::string file_;
};

// Rule 1.
Status readPast(RecordFile& f, Damaged& damaged, bool forward = true);

// Rule 3: "N damaged records skipped in FILE - Press any key" on row 24 until a
// key is pressed; nothing when none was skipped.
void tellSkipped(const Damaged& damaged);

}  // namespace kvt
