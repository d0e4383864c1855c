// Walks that go on past damaged records (damaged.h).
#include "shared/damaged.h"

#include "shared/look.h"

namespace kvt {

bool Damaged::passed(const RecordFile& f, const Status& st) {
  // A bad-file status alone is not enough: unless f also moved past the record, readPast() could
  // repeat the same failing read forever.
  if (st.ok() || !st.isBadFile() || !f.passedDamaged()) return false;
  // Later calls only raise the count, so one count used across two files names just the first.
  if (count_++ == 0) {
    first_ = st;
    file_ = f.name();
  }
  return true;
}

std::string Damaged::skippedText() const {
  return std::to_string(count_) + (count_ == 1 ? " damaged record" : " damaged records") + " skipped in " + file_;
}

Status readPast(RecordFile& f, Damaged& damaged, bool forward) {
  for (;;) {
    Status st = forward ? f.next() : f.previous();
    // passed() is also false for OK, which ends the loop on a readable record.
    if (!damaged.passed(f, st)) return st;
  }
}

void tellSkipped(const Damaged& damaged) {
  if (damaged.count() > 0) look::notice(damaged.skippedText() + " - Press any key");
}

}  // namespace kvt
