// kvt-admin restore SRC [--force]: puts the backup SRC (kvt-admin backup) back
// into the office in the current directory. The steps:
//  1. The office lock is taken exclusive (runtime/store/office_lock.h): the restore is
//     refused while any program of the suite, or another kvt-admin command, has
//     the office open, and no program starts until the restore has ended. A swap
//     that an earlier restore left unfinished is finished or undone first
//     (runtime/store/restore_swap.h), and the working directories that earlier restores
//     left behind are removed (leftovers.h), each said so.
//  2. SRC's manifest is read, and every file it names must be there with its size.
//     A backup whose check found problems, or could not run, is refused unless
//     --force is given.
//  3. The files are copied into a new directory restore-incoming-XXXXXX inside the
//     office (the same file system, so that step 4 is renames only), 0660 with the
//     owner and group of the files they replace, verified, and checked: the check
//     must find what the backup's own check found.
//  4. The swap is recorded (restore-swap.txt), then every office file (with any
//     rollback journal beside it, which must never be played into a restored
//     file) is moved into a new directory restore-replaced-XXXXXX, and the
//     incoming files take their names. Killed at any point, the record lets the
//     next command or program start finish or undo the swap.
//  5. The office is checked again. Only then do the record and the replaced files
//     go. A failure in steps 4 or 5 moves them back; should even that fail, the
//     record stays, the message says where they are, and the next command or
//     program start puts them back.
// Nothing is written at a name where a symbolic link is: an office file that is
// one is refused before anything is changed.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/base/own_file.h"
#include "runtime/store/office_lock.h"
#include "runtime/store/restore_swap.h"
#include "runtime/store/snapshot_copy.h"
#include "tools/admin/backup_files.h"
#include "tools/admin/commands.h"
#include "tools/admin/leftovers.h"
#include "tools/admin/office_files.h"

namespace kvt::admin {
namespace {

namespace fs = std::filesystem;

const char kUsage[] = "usage: kvt-admin restore SRC [--force]\n";

const char kHelp[] =
    "Puts the backup SRC (made by kvt-admin backup) back into the office in the current\n"
    "directory, once no program of the suite has the office open (they are refused while\n"
    "it runs). The office's files are kept aside until the restored office has passed its\n"
    "check, and are then removed. A backup whose check found problems is refused unless\n"
    "--force is given. A restore that was interrupted is finished or undone first.\n";

int fail(std::ostream& err, const std::string& why) {
  err << "kvt-admin: restore: " << why << "\n";
  return 1;
}

// Whether a check's outcome is the one the backup's manifest recorded.
bool checksAsRecorded(const CheckResult& c, const Manifest& m) {
  if (!m.checkFailed.empty()) return c.rc == 2;
  return c.rc != 2 && c.problems == m.problems;
}

}  // namespace

int cmdRestore(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage << kHelp;
    return 0;
  }
  bool force = false;
  std::vector<std::string> words;
  for (const std::string& a : args) {
    if (a == "--force") force = true;
    else words.push_back(a);
  }
  if (words.size() != 1 || words[0].empty()) {
    err << "kvt-admin: restore takes one backup directory SRC\n" << kUsage;
    return 2;
  }
  std::error_code ec;
  const fs::path office = fs::current_path(ec);
  if (ec) return fail(err, "cannot tell the current directory: " + ec.message());
  const fs::path src = fs::absolute(words[0], ec).lexically_normal();
  if (fs::equivalent(src, office, ec)) return fail(err, src.string() + " is the office directory itself");

  // 1. Nobody else in the office; an interrupted swap recovered, leftovers gone.
  OfficeLock lock;
  std::string recovered;
  if (Status s = takeOfficeRecovering(lock, OfficeLock::Mode::Exclusive, &recovered, office.string(),
                                      faultPoint("KVT_TEST_RECOVERY_STOP_AFTER"));
      !s) {
    if (!s.isBusy()) return fail(err, "refused: " + s.text() + "; nothing was changed");
    return fail(err, "refused: " + s.text() + "; close every program of the suite in " + office.string() +
                         " first, nothing was changed");
  }
  if (!recovered.empty()) err << "kvt-admin: restore: " << recovered << "\n";
  removeAbandoned(
      office.string(),
      [](const std::string& n) { return madeFrom(n, "restore-incoming") || madeFrom(n, "restore-replaced"); },
      "restore", err);
  for (const Layout* l : officeLayouts())
    for (const std::string& name : {l->fileName, l->fileName + "-journal"})
      if (isSymbolicLink((office / name).string()))
        return fail(err, symlinkRefused((office / name).string()).text() + "; nothing was changed");

  // 2. The backup.
  std::string text, why;
  Manifest m;
  if (Status s = readWholeFile((src / kManifestName).string(), &text); !s)
    return fail(err, src.string() + " is not a backup: " + s.text());
  if (!parseManifest(text, &m, &why))
    return fail(err, src.string() + " is not a backup: its " + kManifestName + ": " + why);
  for (const auto& [name, bytes] : m.files) {
    const fs::path p = src / name;
    std::uintmax_t size = fs::file_size(p, ec);
    if (ec) return fail(err, "the backup lacks " + name + ": " + ec.message() + "; nothing was changed");
    if (static_cast<std::int64_t>(size) != bytes)
      return fail(err, "the backup's " + name + " holds " + std::to_string(size) + " bytes, its manifest says " +
                           std::to_string(bytes) + "; nothing was changed");
  }
  if (!m.checkFailed.empty() && !force)
    return fail(err, "the backup's check could not run (" + m.checkFailed +
                         "); --force restores it all the same; nothing was changed");
  if (m.problems > 0 && !force)
    return fail(err, "the backup's check found " + std::to_string(m.problems) + " problems (" + m.check +
                         "); --force restores it all the same; nothing was changed");

  // 3. The incoming files, beside the office's.
  OwnedDir incoming;
  if (Status s = incoming.make((office / "restore-incoming").string()); !s) return fail(err, s.text());
  std::vector<std::string> names;
  bool ownersKept = true;
  for (const auto& [name, bytes] : m.files) {
    names.push_back(name);
    fs::path like = office / name;
    if (!fs::exists(like, ec)) like = office;
    bool kept = true;
    if (Status s = copyNewFile((src / name).string(), incoming.path() + "/" + name, like.string(), &kept); !s)
      return fail(err, s.text() + "; nothing was changed");
    ownersKept = ownersKept && kept;
  }
  if (Status s = syncPath(incoming.path()); !s) return fail(err, s.text() + "; nothing was changed");
  if (Status s = verifyOfficeFiles(incoming.path(), names); !s)
    return fail(err, "the backup is unsound: " + s.text() + "; nothing was changed");
  CheckResult before = checkIn(incoming.path());
  if (before.rc == 2 && m.checkFailed.empty())
    return fail(err, "the backup's check could not run: " + before.error + "; nothing was changed");
  if (!checksAsRecorded(before, m))
    return fail(err, "the backup's files do not give the books it was taken with (" +
                         (before.rc == 2 ? "the check could not run" : before.summary) + ", but " + m.check +
                         "); nothing was changed");

  // 4. The swap, recorded first: the office's files aside, the incoming ones in.
  OwnedDir replaced;
  if (Status s = replaced.make((office / "restore-replaced").string()); !s) return fail(err, s.text());
  SwapRecord record;
  record.aside = fs::path(replaced.path()).filename().string();
  record.from = fs::path(incoming.path()).filename().string();
  record.in = names;
  for (const Layout* l : officeLayouts())
    for (const std::string& name : {l->fileName, l->fileName + "-journal"})
      if (fs::exists(fs::symlink_status(office / name, ec))) record.out.push_back(name);
  if (Status s = writeSwapRecord(record, office.string()); !s) return fail(err, s.text() + "; nothing was changed");
  // From here on the record, not these objects, says what becomes of the two.
  incoming.keep();
  replaced.keep();
  auto takeBack = [&](const std::string& why) {
    if (Status s = takeBackSwap(record, office.string()); !s)
      return fail(err, why + "; the office's own files could not all be put back (" + s.text() +
                           "): " + kSwapRecordName + " in " + office.string() + " says where they are (in " +
                           replaced.path() + "), and the next kvt-admin command or program start puts them back");
    incoming.remove();
    replaced.remove();
    return fail(err, why + "; the office's files were put back as they were");
  };
  if (Status s = runSwap(record, office.string(), faultPoint("KVT_TEST_RESTORE_STOP_AFTER")); !s)
    return takeBack(s.text());

  // 5. The office as restored.
  CheckResult after = checkIn(office.string());
  if (!checksAsRecorded(after, m))
    return takeBack("the restored office does not check as the backup did (" +
                    (after.rc == 2 ? after.error : after.summary) + ")");
  if (Status s = removeSwapRecord(office.string()); !s)
    return fail(err, s.text() + "; the backup is in place, the replaced files are in " + replaced.path());
  replaced.remove();
  incoming.remove();
  out << "restore: " << names.size() << " files of the backup of " << m.office << " taken " << m.taken
      << " put back into " << office.string() << "\n"
      << "restore: the office's check: " << (after.rc == 2 ? "could not run: " + after.error : after.summary) << "\n";
  if (!ownersKept)
    err << "kvt-admin: restore: the restored files could not all be given the owner and group of the files they"
           " replace; see that the stations' users can read and write them\n";
  return 0;
}

}  // namespace kvt::admin
