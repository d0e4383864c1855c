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
// A reader over a stream reads it a chunk at a time: it holds the record being
// read and at most a chunk beyond it, however long the text. A byte-order mark at
// the start of the text is no part of it. Given a decoder, the reader takes UTF-8
// and reads the code-page text the decoder makes of it (code_page_text.h), which
// reports its own problems; the CSV's syntax is ASCII, the same in both.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/admin/code_page_text.h"

namespace kvt::admin {

// The record's text with its CR LF.
std::string csvRecord(const std::vector<std::string>& fields);
// Appends one field as it stands in a record (quoted when it must be); alone: the
// field is the record's only one.
void appendCsvField(std::string& out, std::string_view field, bool alone = false);

struct CsvRow {
  std::vector<std::string> fields;
  int line = 0;  // the physical line the record starts on
};

class CsvReader {
 public:
  // The whole text, which must outlive the reader.
  explicit CsvReader(std::string_view text, Utf8Decoder* decoder = nullptr);
  // Reads in as far as the records need; in (and decoder) must outlive the reader.
  // A stream that fails to read (not its end) is an error at the line reached.
  explicit CsvReader(std::istream& in, Utf8Decoder* decoder = nullptr) : in_(&in), decoder_(decoder), end_(false) {}

  // Reads the next record into row; false at the end of the text or on an error
  // (then failed() is true, error() says what and errorLine() where).
  bool next(CsvRow& row);
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }  // "quote inside an unquoted field"
  int errorLine() const { return errorLine_; }

  static constexpr std::size_t kChunk = std::size_t{64} * 1024;

 private:
  enum class Parse { Record, End, Error, More };  // More: the record goes on past the text read
  Parse parse(CsvRow& row);
  // Keeps the text from pos_ on and appends the next chunk of the stream; at the
  // stream's end (or without a stream) end_ becomes true.
  void refill();
  Parse fail(int line, const std::string& what);

  std::istream* in_ = nullptr;
  Utf8Decoder* decoder_ = nullptr;
  std::string raw_;        // the chunk read, before decoding
  bool started_ = false;   // the start of the stream has been read
  std::string buffer_;     // a stream's text not yet read as records
  std::string_view text_;  // the text at hand: all of it, or buffer_
  bool end_ = true;        // nothing follows text_
  std::size_t pos_ = 0;
  int line_ = 1;
  std::string error_;
  int errorLine_ = 0;
};

}  // namespace kvt::admin
