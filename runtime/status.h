// Results of runtime operations: an error code and an error text. The codes the
// programs test by number are 2 (file not found), 35 (record not found) and 40
// (duplicate key); the others are the runtime's own and come with a text that
// names the file. The last result of any store operation is also kept program-wide
// (errorCode(), errorText()), as the programs' procedures read it.
#pragma once

#include <string>

namespace kvt {

enum ErrorCode : int {
  kOk = 0,
  kFileNotFound = 2,
  kAccessDenied = 5,
  kEndOfFile = 33,       // next/previous with nothing after/before the cursor
  kRecordNotFound = 35,
  kNotOpen = 37,
  kDuplicateKey = 40,
  kBadFile = 46,         // not a data file of this system, or a record that cannot be read
  kLayoutMismatch = 47,  // a data file whose table does not match the record layout
  kBadPassword = 48,
  kFileExists = 52,
  kFileBusy = 56,        // another station kept the file held past the busy timeout
  kNoRecord = 57,        // rewrite or delete without a current record
  kIoError = 90,
};

class Status {
 public:
  Status() = default;
  Status(int code, std::string text) : code_(code), text_(std::move(text)) {}
  static Status OK() { return {}; }

  bool ok() const { return code_ == kOk; }
  explicit operator bool() const { return ok(); }
  int code() const { return code_; }
  const std::string& text() const { return text_; }

 private:
  int code_ = kOk;
  std::string text_;
};

// The standard text of an error code ("Record Not Found").
const char* errorName(int code);

// Program-wide last result of a store operation.
int errorCode();
const std::string& errorText();
void setLastError(const Status& s);

}  // namespace kvt
