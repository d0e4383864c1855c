// CSV records: what the reader makes of RFC 4180 text, where it reports malformed
// text, and that the writer's text reads back as the same fields.
#include "tools/admin/csv.h"

#include <gtest/gtest.h>

#include <sstream>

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
      {"line breaks inside quotes count as lines",
       "\"one\r\ntwo\nthree\",x\r\nnext,y\r\n",
       {{"one\r\ntwo\nthree", "x"}, {"next", "y"}},
       {1, 4}},
      {"empty lines hold no record but count", "a\r\n\r\n\nb\r\n", {{"a"}, {"b"}}, {1, 4}},
      {"bare CR is data", "a\rb,c\r\n", {{"a\rb", "c"}}, {1}},
      {"blanks are kept", " a , b \r\n", {{" a ", " b "}}, {1}},
      {"empty text", "", {}, {}},
      {"quote in unquoted field", "a,b\r\nc,d\"e\r\n", {{"a", "b"}}, {1}, 2, "quote inside an unquoted field"},
      {"text after closing quote", "\"a\"b,c\r\n", {}, {}, 1, "text after the closing quote of a field"},
      {"quote never closed reports its opening line",
       "a\r\n\"b,c\r\nd\r\ne\r\n",
       {{"a"}},
       {1},
       2,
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

// A stream is read a chunk at a time; wherever a chunk ends (inside a quoted
// field, between a doubled quote's halves, between CR and LF, after a trailing
// comma), the records, their lines and the error are those of the whole text.
TEST(CsvTest, AStreamReadsAsTheWholeTextWhereverItsChunksEnd) {
  const std::string shapes[] = {
      "plain,fields,here\r\n",
      "\"quoted, with comma\",\"and \"\"doubled\"\" quotes\"\r\n",
      "\"a field\r\nover\nthree lines\",x\n",
      "bare\rcr,trailing,\r\n",
      "\r\n\n",  // empty lines
      "last,\"\"\n",
  };
  const std::string tails[] = {"", "no line end", "a,b\r\n\"never closed\r\n", "c,d\"e\r\n"};
  for (const std::string& tail : tails) {
    std::size_t cycle = 0;
    for (const std::string& s : shapes) cycle += s.size();
    for (std::size_t shift = 0; shift < cycle; ++shift) {  // a chunk's end at every place of the shapes
      std::string text = std::string(shift, 'p') + "\r\n";
      while (text.size() < 3 * CsvReader::kChunk)
        for (const std::string& s : shapes) text += s;
      text += tail;
      SCOPED_TRACE("shift " + std::to_string(shift) + ", tail \"" + show(tail) + "\"");
      CsvReader whole(text);
      std::istringstream in(text);
      CsvReader stream(in);
      CsvRow a, b;
      long records = 0;
      for (;;) {
        const bool more = whole.next(a);
        ASSERT_EQ(stream.next(b), more) << "after " << records << " records";
        if (!more) break;
        ASSERT_EQ(b.fields, a.fields) << "record " << records;
        ASSERT_EQ(b.line, a.line) << "record " << records;
        ++records;
      }
      EXPECT_EQ(stream.failed(), whole.failed());
      EXPECT_EQ(stream.error(), whole.error());
      EXPECT_EQ(stream.errorLine(), whole.errorLine());
      EXPECT_GT(records, 5000);
    }
  }
}

}  // namespace
}  // namespace kvt::admin
