// CSV text as RFC 4180 describes it, for kvt-admin's import and export.
//
// Writing: records end in CR LF; a field is quoted when it holds a comma, a quote,
// a CR or an LF, its quotes doubled. A record of one empty field is written as ""
// so that it is not an empty line.
// Reading: records end in LF or CR LF (the last one may lack it); quoted fields may
// hold commas, doubled quotes and line breaks; an empty line is no record. A quote
// inside an unquoted field, anything but a comma or a line end after a closing
// quote, and a quote left open at the end are errors. Lines are counted as physical
// lines from 1, so a quoted field that spans lines counts each of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvt::admin {

// The record's text with its CR LF.
std::string csvRecord(const std::vector<std::string>& fields);

struct CsvRow {
  std::vector<std::string> fields;
  int line = 0;  // the physical line the record starts on
};

class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : text_(text) {}

  // Reads the next record into row; false at the end of the text or on an error
  // (then failed() is true, error() says what and errorLine() where).
  bool next(CsvRow& row);
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }  // "quote inside an unquoted field"
  int errorLine() const { return errorLine_; }

 private:
  bool fail(int line, const std::string& what);

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::string error_;
  int errorLine_ = 0;
};

}  // namespace kvt::admin
