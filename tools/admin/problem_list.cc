// An import's problems, the first few kept in line order.
#include "tools/admin/problem_list.h"

#include <algorithm>

namespace kvt::admin {

// Gathers an import's problems in whatever order they come and trims the list from time to time,
// so that memory stays bounded while count_ still includes the ones dropped.
void ProblemList::keepFirst() {
  std::sort(kept_.begin(), kept_.end(),
            [](const Problem& a, const Problem& b) { return a.line != b.line ? a.line < b.line : a.order < b.order; });
  if (kept_.size() > kShown) kept_.resize(kShown);
}

void ProblemList::add(int line, int column, std::string what) {
  kept_.push_back({line, column, count_++, std::move(what)});
  // Trimming waits for 160 problems (8 * 20) and leaves 20, so add() sorts at most once in 140
  // calls.
  if (kept_.size() >= 8 * kShown) keepFirst();
}

void ProblemList::print(std::ostream& out, const std::string& name) {
  keepFirst();
  for (const Problem& p : kept_) {
    out << name;
    if (p.line > 0) out << ":" << p.line;
    if (p.line > 0 && p.column > 0) out << ":" << p.column;
    out << ": " << p.what << "\n";
  }
  const long more = count_ - static_cast<long>(kept_.size());
  if (more > 0) out << "and " << more << (more == 1 ? " more error\n" : " more errors\n");
}

}  // namespace kvt::admin
