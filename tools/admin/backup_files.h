// What kvt-admin backup and restore share: the manifest of a backup, new files
// written whole, and the verification of a directory of office files.
//
// The manifest BACKUP.TXT is written into a backup's directory last, once every
// file is copied, forced to disk and checked. A directory without one is no
// backup (one that failed, or is still being made), and restore refuses it.
// Its lines:
//   kvt-backup 1
//   office <the office directory the backup was taken of>
//   taken <yyyy-mm-dd hh:mm:ss and the UTC offset of the local time>
//   file <NAME> <bytes>        one line per file, NAME an office file (office_files.h)
//   problems <n>               what the check of the copy found; 0: the books agree
//   check <the check's summary line, without its "check: ">
//   check-failed <why>         only when the check could not run (a record it could
//                              not read): the backup then counts 1 problem, and a
//                              restore takes it only with --force
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/base/status.h"

namespace kvt::admin {

inline constexpr const char kManifestName[] = "BACKUP.TXT";

struct Manifest {
  std::string office, taken;
  std::vector<std::pair<std::string, std::int64_t>> files;  // name, bytes
  long problems = 0;
  std::string check;
  std::string checkFailed;  // why the check of the copy could not run; empty when it ran
};

std::string manifestText(const Manifest& m);
// false, with the reason, when the text is not a manifest of this format or names
// a file that is not an office file.
bool parseManifest(std::string_view text, Manifest* m, std::string* why);

// The local time now as the manifest writes it.
std::string localTimeText();

// The number a test sets in the environment variable name for a fault point (the
// process ends after that many steps); 0 when it is not set.
int faultPoint(const char* name);

// "PATH: is a symbolic link; not written": the refusal of every write of
// kvt-admin's own files at a name where a symbolic link is.
Status symlinkRefused(const std::string& path);

// A new file (refused when one exists, and when a symbolic link is there) holding exactly bytes, mode 0660 whatever
// the umask, forced to disk. A file left half written is removed.
Status writeNewFile(const std::string& path, std::string_view bytes);
// The whole of a file.
Status readWholeFile(const std::string& path, std::string* bytes);
// Copies the file from to the new file to (as writeNewFile), giving it the owner
// and group of *like when the process may (a restored file gets those of the file
// it replaces); *kept tells whether it could.
Status copyNewFile(const std::string& from, const std::string& to, const std::string& like, bool* kept);

// The result of kvt-admin check run in a directory.
struct CheckResult {
  int rc = 2;           // cmdCheck's exit status: 0 the books agree, 1 problems, 2 it could not run
  long problems = 0;    // lines reported
  std::string report;   // what it printed
  std::string summary;  // its last line without "check: " ("40 accounts, ...: books agree")
  std::string error;    // rc 2: why
};
CheckResult checkIn(const std::string& dir);

// Whether every record file named in dir is a sound SQLite database (quick_check)
// that the store opens with its layout; the first failure otherwise.
Status verifyOfficeFiles(const std::string& dir, const std::vector<std::string>& names);

}  // namespace kvt::admin
