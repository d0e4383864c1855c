// Results of runtime operations: an error code and an error text.
//
// Two kinds of failure, two styles:
//  1. Expected failures are a Status. They come from the files, the disk and the
//     other stations, and a correct program meets them: a file not found (2),
//     access denied (5), the end of a key's order (33), a record not found (35), a
//     file not open (37), a duplicate key (40), a file that is not a data file of
//     this system or does not match its layout (46, 47), a wrong owner password
//     (48), a file that already exists (52), a file held by another station past
//     the busy timeout (56), a failing system call (90). The text names the file.
//     Callers ask a Status what it is by its predicates (isNotFound(), isBusy(),
//     ...), never by comparing numbers; code() is the number to show the user.
//  2. Misuse of a runtime interface is a fault of the calling code, not a result:
//     it throws std::logic_error (or aborts where nothing may throw, such as a
//     record layout that is built wrong), and is never a Status the user sees.
//     Misuse is breaking a REQUIRES line of the interface: a key of another file,
//     put() or del() without a current record, a hold or write of a file inside its
//     own read scope, a transaction begun twice, any call in a state its interface
//     does not allow (store.h, "States"). A file that is closed is not misuse: a
//     program meets it when a file was missing at start-up, and calls on it give
//     error 37 (records() gives -1).
//
// A Status is [[nodiscard]]: every result is looked at. Where a failure is truly
// of no consequence the call says so, and why, in the one form of the suite:
//     ignoreStatus(LOGO_SET.open(), "the superbill prints a missing letterhead blank");
#pragma once

#include <string>

namespace kvt {

enum ErrorCode : int {
  kOk = 0,
  kFileNotFound = 2,
  kAccessDenied = 5,
  kEndOfFile = 33,  // next/previous/skip with nothing after/before the cursor
  kRecordNotFound = 35,
  kNotOpen = 37,
  kDuplicateKey = 40,
  kBadFile = 46,         // not a data file of this system, or a record that cannot be read
  kLayoutMismatch = 47,  // a data file whose table does not match the record layout
  kBadPassword = 48,
  kFileExists = 52,
  kFileBusy = 56,  // another station kept the file held past the busy timeout
  kIoError = 90,
};

class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(int code, std::string text) : code_(code), text_(std::move(text)) {}
  static Status OK() { return {}; }

  bool ok() const { return code_ == kOk; }
  explicit operator bool() const { return ok(); }
  // The number shown to the user ("Error 35: ..."); tests of a result use the predicates.
  int code() const { return code_; }
  const std::string& text() const { return text_; }

  bool isFileNotFound() const { return code_ == kFileNotFound; }
  bool isAccessDenied() const { return code_ == kAccessDenied; }
  bool isEndOfFile() const { return code_ == kEndOfFile; }
  bool isNotFound() const { return code_ == kRecordNotFound; }  // a record not found
  bool isNotOpen() const { return code_ == kNotOpen; }
  bool isDuplicateKey() const { return code_ == kDuplicateKey; }
  bool isBadFile() const { return code_ == kBadFile; }
  bool isLayoutMismatch() const { return code_ == kLayoutMismatch; }
  bool isBadPassword() const { return code_ == kBadPassword; }
  bool isFileExists() const { return code_ == kFileExists; }
  bool isBusy() const { return code_ == kFileBusy; }
  bool isIoError() const { return code_ == kIoError; }

 private:
  int code_ = kOk;
  std::string text_;
};

// Drops a Status on purpose; `why` says why its failure does not matter there.
inline void ignoreStatus(const Status& /*dropped*/, const char* /*why*/) {}

// The standard text of an error code ("Record Not Found").
const char* errorName(int code);

}  // namespace kvt
