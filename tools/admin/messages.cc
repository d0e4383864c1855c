// kvt-admin's words for a failed Status, with the next step (messages.h).
#include "tools/admin/messages.h"

#include <filesystem>
#include <initializer_list>
#include <ostream>

namespace kvt::admin {
namespace {

// The text of s without the store's name of its error code in front ("File Not
// Found: ", or "File System Error: " that some failures of other codes begin with).
std::string subjectOf(const Status& s) {
  const std::string& t = s.text();
  for (int code : {s.code(), static_cast<int>(kIoError)}) {
    const std::string name = std::string(errorName(code)) + ": ";
    if (t.compare(0, name.size(), name) == 0) return t.substr(name.size());
  }
  return t;
}

const char* nextStep(const Status& s) {
  switch (s.code()) {
    case kFileNotFound: return "run kvt-admin in an office directory, or make one here with kvt-admin init";
    case kAccessDenied:
      return "run kvt-admin as a user who may read and write the office's files (ls -l shows their owner and "
             "group)";
    case kFileBusy: return "try again when the other stations have finished with it";
    case kBadFile:
      return "the file is damaged or not a data file of the suite: put back a good copy with kvt-admin restore "
             "from a backup";
    case kLayoutMismatch:
      return "the file's records are not of this version's layout: put back a copy made by this version with "
             "kvt-admin restore from a backup";
    case kBadPassword:
      return "the file is protected by another owner password: set KVT_OWNER_PASSWORD to the office's own, or put "
             "back this office's copy with kvt-admin restore from a backup";
    case kFileExists: return "move the file aside first, or choose another name";
    case kIoError: return "check the disk's free space and the permissions of the office directory, then try again";
    default: return "run kvt-admin check to see the state of the office's files";
  }
}

}  // namespace

std::string failureText(const Status& s, const std::string& dir) {
  // Some failures say already what to do (a restore in progress: "try again when
  // it has finished").
  if (s.text().find("try again") != std::string::npos) return s.text();
  if (s.isFileNotFound()) {
    // "ACCOUNT.DAT (why)": the file name, then what the store adds.
    const std::string subject = subjectOf(s);
    const std::size_t paren = subject.find(" (");
    const std::string file = subject.substr(0, paren);
    const std::string rest = paren == std::string::npos ? "" : subject.substr(paren);
    const std::string where = file.find('/') == std::string::npos && !dir.empty() ? " in " + dir : "";
    return file + " not found" + where + rest + ": " + nextStep(s);
  }
  if (s.isAccessDenied()) {
    const std::string subject = subjectOf(s);
    const bool told = subject.find("ermission denied") != std::string::npos;
    return subject + (told ? "" : ": permission denied") + ": " + nextStep(s);
  }
  return s.text() + ": " + nextStep(s);
}

int failed(std::ostream& err, std::string_view command, const Status& s, const std::string& dir) {
  std::error_code ec;
  const std::string here = dir.empty() ? std::filesystem::current_path(ec).string() : dir;
  err << "kvt-admin: " << command << ": " << failureText(s, ec ? std::string() : here) << "\n";
  return kExitFailure;
}

}  // namespace kvt::admin
