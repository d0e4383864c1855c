// The standard texts of the error codes.
#include "runtime/base/status.h"

namespace kvt {

// Each text is a string literal: the pointer stays valid for the whole run and the caller must not
// free it.
const char* errorName(int code) {
  switch (code) {
    case kOk: return "No Error";
    case kFileNotFound: return "File Not Found";
    case kAccessDenied: return "Access Denied";
    case kEndOfFile: return "Record Not Available";
    case kRecordNotFound: return "Record Not Found";
    case kNotOpen: return "File Not Open";
    case kDuplicateKey: return "Creates Duplicate Key";
    case kBadFile: return "Invalid Data File";
    case kLayoutMismatch: return "Invalid Record Declaration";
    case kBadPassword: return "Invalid Owner Password";
    case kFileExists: return "File Already Exists";
    case kFileBusy: return "File Held By Another Station";
    case kIoError: return "File System Error";
  }
  // Reached by a number without a case, which a plain int allows: 1 ends here, so the result is
  // never null.
  return "Unknown Error";
}

}  // namespace kvt
