// The problems an import finds, each by its CSV line (0: the file as a whole) and
// column (0: none), reported in line order, those of one line in the order found.
// However many there are, at most kShown are kept and printed, the first by line,
// then "and N more errors"; the count is of all of them.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace kvt::admin {

class ProblemList {
 public:
  static constexpr std::size_t kShown = 20;

  void add(int line, int column, std::string what);
  bool empty() const { return count_ == 0; }
  long count() const { return count_; }
  // "NAME:LINE:COLUMN: WHAT" per problem kept, then the count of the rest.
  void print(std::ostream& out, const std::string& name);

 private:
  struct Problem {
    int line, column;
    long order;
    std::string what;
  };
  void keepFirst();  // down to the kShown first by line

  std::vector<Problem> kept_;
  long count_ = 0;
};

}  // namespace kvt::admin
