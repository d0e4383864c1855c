// CSV records: what the reader makes of RFC 4180 text, where it reports malformed
// text, and that the writer's text reads back as the same fields.
#include "tools/admin/csv.h"

#include <gtest/gtest.h>

namespace kvt::admin {
namespace {

using Fields = std::vector<std::string>;

struct ReadCase {
  const char* name;
  std::string text;
  std::vector<Fields> rows;  // expected records
  std::vector<int> lines;    // the line each starts on
  int errorLine = 0;         // > 0: the text is malformed there
  std::string error = {};
};

std::string show(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

TEST(CsvTest, ReadsRecordsAndReportsMalformedTextWithItsLine) {
  const std::vector<ReadCase> cases = {
      {"plain CRLF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"plain LF, no final line end", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"empty fields", ",x,\r\n,,\r\n", {{"", "x", ""}, {"", "", ""}}, {1, 2}},
      {"trailing comma at end of text", "a,", {{"a", ""}}, {1}},
      {"quoted comma and doubled quote", "\"a,b\",\"say \"\"hi\"\"\"\r\n", {{"a,b", "say \"hi\""}}, {1}},
      {"quoted empty field", "\"\",x\r\n", {{"", "x"}}, {1}},
      {"line breaks inside quotes count as lines", "\"one\r\ntwo\nthree\",x\r\nnext,y\r\n",
       {{"one\r\ntwo\nthree", "x"}, {"next", "y"}}, {1, 4}},
      {"empty lines hold no record but count", "a\r\n\r\n\nb\r\n", {{"a"}, {"b"}}, {1, 4}},
      {"bare CR is data", "a\rb,c\r\n", {{"a\rb", "c"}}, {1}},
      {"blanks are kept", " a , b \r\n", {{" a ", " b "}}, {1}},
      {"empty text", "", {}, {}},
      {"quote in unquoted field", "a,b\r\nc,d\"e\r\n", {{"a", "b"}}, {1}, 2, "quote inside an unquoted field"},
      {"text after closing quote", "\"a\"b,c\r\n", {}, {}, 1, "text after the closing quote of a field"},
      {"quote never closed reports its opening line", "a\r\n\"b,c\r\nd\r\ne\r\n", {{"a"}}, {1}, 2,
       "quoted field not closed"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    CsvReader reader(c.text);
    std::vector<Fields> rows;
    std::vector<int> lines;
    CsvRow row;
    while (reader.next(row)) {
      rows.push_back(row.fields);
      lines.push_back(row.line);
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(reader.failed(), c.errorLine > 0);
    EXPECT_EQ(reader.errorLine(), c.errorLine);
    EXPECT_EQ(reader.error(), c.error);
    EXPECT_FALSE(reader.next(row)) << "a reader stays at its end or error";
  }
}

TEST(CsvTest, WritesCrlfRecordsQuotingOnlyWhatNeedsIt) {
  const std::vector<std::pair<Fields, std::string>> cases = {
      {{"a", "b c", ""}, "a,b c,\r\n"},
      {{"x,y", "q\"q", "l\nm", "cr\r"}, "\"x,y\",\"q\"\"q\",\"l\nm\",\"cr\r\"\r\n"},
      {{""}, "\"\"\r\n"},  // not an empty line, which would be no record
      {{"", ""}, ",\r\n"},
      {{"\\x01 tail "}, "\\x01 tail \r\n"},
  };
  for (const auto& [fields, text] : cases) {
    SCOPED_TRACE(show(text));
    EXPECT_EQ(csvRecord(fields), text);
    CsvReader reader(text);
    CsvRow row;
    ASSERT_TRUE(reader.next(row));
    EXPECT_EQ(row.fields, fields);
    EXPECT_FALSE(reader.next(row));
    EXPECT_FALSE(reader.failed());
  }
}

}  // namespace
}  // namespace kvt::admin
