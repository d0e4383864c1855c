// Runs kvt-admin in-process and keeps what it printed; writes the CSV of a file.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/store/layout.h"
#include "tools/admin/commands.h"
#include "tools/admin/csv.h"

namespace kvt::admin {

// The end of a refused import's last line: what to do next.
inline constexpr const char* kNextStep = " (mend what is named above and import the whole file again)\n";

struct Result {
  int rc;
  std::string out, err;
};

inline Result admin(const Args& args) {
  std::ostringstream out, err;
  int rc = run(args, out, err);
  return {rc, out.str(), err.str()};
}

// A CSV of the file of l: the header of every column, then the rows (field name
// -> value; the fields a row does not name are empty).
inline std::string csvOf(const Layout& l, const std::vector<std::map<std::string, std::string>>& rows) {
  std::vector<std::string> names;
  for (const FieldDesc& f : l.fields) names.push_back(f.name);
  if (l.memo) names.push_back(l.memo->name);
  std::string text = csvRecord(names);
  for (const auto& r : rows) {
    std::vector<std::string> values;
    values.reserve(names.size());
    for (const std::string& n : names) values.push_back(r.count(n) ? r.at(n) : "");
    text += csvRecord(values);
  }
  return text;
}

}  // namespace kvt::admin
