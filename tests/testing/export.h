// A data file as kvt-admin exports it: the header row and each record as
// column name -> value, for end-to-end tests that read the office back; and the
// way those tests leave the suite.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/files.h"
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

// An exported decimal ("165.00", "-3.50", "1,234.56") as cents.
inline std::int64_t cents(std::string money) {
  std::erase(money, ',');
  const bool negative = !money.empty() && money[0] == '-';
  const std::string digits = negative ? money.substr(1) : money;
  const auto point = digits.find('.');
  const std::int64_t whole = std::stoll(digits.substr(0, point));
  const std::int64_t frac = point == std::string::npos ? 0 : std::stoll((digits.substr(point + 1) + "00").substr(0, 2));
  return (negative ? -1 : 1) * (whole * 100 + frac);
}

// Leaves KVT_ACC from its account table through the exit menu's "Main menu",
// and the suite's menu with "eXit": the menu's exit status, which its shell
// command wrote to statusFile, is 0.
inline void leaveAccountsToShell(TmuxSession& t, const std::string& statusFile) {
  t.sendKey("F10");
  ASSERT_TRUE(t.waitFor("Main menu .....")) << t.captureText();
  t.sendText("m");
  ASSERT_TRUE(t.waitFor("O F F I C E   P R O G R A M S")) << t.captureText();
  t.sendText("x");
  ASSERT_TRUE(TmuxSession::waitUntil([&] {
    return std::filesystem::exists(statusFile) && std::filesystem::file_size(statusFile) > 0;
  })) << t.captureText();
  EXPECT_EQ(readFile(statusFile), "0\n");
}

}  // namespace kvt::testing
