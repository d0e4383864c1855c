// A data file as kvt-admin exports it: the header row and each record as
// column name -> value, for end-to-end tests that read the office back.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "testing/tmux.h"
#include "tools/admin/csv.h"

namespace kvt::testing {

struct Export {
  std::vector<std::string> header;
  std::vector<std::map<std::string, std::string>> rows;

  // The records whose column has the value.
  std::vector<std::map<std::string, std::string>> where(const std::string& column, const std::string& value) const {
    std::vector<std::map<std::string, std::string>> found;
    for (const auto& r : rows)
      if (r.count(column) && r.at(column) == value) found.push_back(r);
    return found;
  }
};

// Exports `file` of the current directory with this build's kvt-admin.
inline Export exportFile(const std::string& file) {
  std::string csv;
  const int status = runCommand(shellQuote(std::string(KVT_BIN_DIR) + "/kvt-admin") + " export " + file, &csv);
  EXPECT_EQ(status, 0) << csv;
  Export e;
  admin::CsvReader reader(csv);
  admin::CsvRow row;
  if (reader.next(row)) e.header = row.fields;
  while (reader.next(row)) {
    std::map<std::string, std::string> values;
    for (std::size_t i = 0; i < e.header.size() && i < row.fields.size(); ++i) values[e.header[i]] = row.fields[i];
    e.rows.push_back(std::move(values));
  }
  EXPECT_FALSE(reader.failed()) << reader.error() << " at line " << reader.errorLine();
  return e;
}

}  // namespace kvt::testing
