// kvt-admin backup DEST [--replace]: one copy of every data and settings file of
// the office in the current directory, all as they stood at one moment, taken
// while stations go on working (runtime/store/snapshot_copy.h), into the new directory
// DEST. The steps:
//  1. DEST is refused when it exists, unless --replace is given and DEST is a
//     backup (it holds a manifest) or an empty directory.
//  2. The copy is made in a new directory DEST.partial-XXXXXX beside DEST: the
//     record files copied ahead while the stations work, then brought up to date
//     from one snapshot, COMM.SET (a plain file, written by nobody in a multi-file
//     step) read while the snapshot is held. Every copy is 0660 and forced to
//     disk.
//  3. Each copy is verified (a sound SQLite file that the store opens with its
//     layout) and the books of the copy are checked (kvt-admin check).
//  4. The manifest (backup_files.h) is written last; then the directory is renamed
//     DEST (exchanged with the old DEST under --replace, which then goes).
// A failure at any step removes DEST.partial-XXXXXX and leaves DEST as it was:
// nothing that looks like a whole backup. A check of the copy that finds problems
// is no failure of the backup (the copy is faithful: the office's own books
// disagree); the backup is kept, says so in its manifest, and the exit status is 1.
// So is a check that cannot run on the copy (a record it cannot read): a damaged
// office is when a copy is most wanted; restore takes such a backup only with
// --force. The backup owns DEST.partial-XXXXXX by a lock while it runs
// (leftovers.h); the partial copies of backups that were killed are removed
// first, each said so. Nothing is written at a name where a symbolic link is.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/base/own_file.h"
#include "runtime/store/snapshot_copy.h"
#include "tools/admin/backup_files.h"
#include "tools/admin/commands.h"
#include "tools/admin/leftovers.h"
#include "tools/admin/office_files.h"

namespace kvt::admin {
namespace {

namespace fs = std::filesystem;

const char kUsage[] = "usage: kvt-admin backup DEST [--replace]\n";

const char kHelp[] =
    "Copies every data and settings file of the office in the current directory into the\n"
    "new directory DEST, all as they stood at one moment, while stations go on working\n"
    "(they wait only while copies made ahead are brought up to date: a fraction of a\n"
    "second). The copy is checked, and its manifest BACKUP.TXT is written last. An\n"
    "existing DEST is refused unless --replace is given and DEST is an earlier backup or\n"
    "an empty directory. A failure leaves DEST as it was. kvt-admin restore puts a backup\n"
    "back.\n";

int fail(std::ostream& err, const std::string& why) {
  err << "kvt-admin: backup: " << why << "\n";
  return 1;
}

std::string megabytes(std::int64_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return buf;
}

std::string milliseconds(std::chrono::microseconds us) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f ms", static_cast<double>(us.count()) / 1000.0);
  return buf;
}

// Whether name in DEST's parent is the partial copy of a backup: STEM.partial-XXXXXX
// holding nothing but office files and a manifest (so nothing else is ever taken
// for one).
bool isPartialCopy(const fs::path& parent, const std::string& name) {
  const std::size_t at = name.rfind(".partial-");
  if (at == std::string::npos || at == 0 || !madeFrom(name, name.substr(0, at) + ".partial")) return false;
  std::error_code ec;
  for (fs::directory_iterator it(parent / name, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    const Layout* l = officeLayoutByFileName(entry);
    if (entry != kManifestName && !(l && l->fileName == entry)) return false;
  }
  return !ec;
}

// Renames from to to: to must not exist, or (exchange) must exist and is then
// at from. Falls back to plain renames where the file system has no atomic ones.
int renameDirectory(const std::string& from, const std::string& to, bool exchange) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), exchange ? RENAME_EXCHANGE : RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (!exchange) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  const std::string old = from + ".old";
  if (::rename(to.c_str(), old.c_str()) != 0) return errno;
  if (::rename(from.c_str(), to.c_str()) != 0) {
    int e = errno;
    ::rename(old.c_str(), to.c_str());
    return e;
  }
  return ::rename(old.c_str(), from.c_str()) == 0 ? 0 : errno;
}

struct OfficeFile {
  const Layout* layout;
  std::string source, copy;
};

}  // namespace

int cmdBackup(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage << kHelp;
    return 0;
  }
  bool replace = false;
  std::vector<std::string> words;
  for (const std::string& a : args) {
    if (a == "--replace") replace = true;
    else words.push_back(a);
  }
  if (words.size() != 1 || words[0].empty()) {
    err << "kvt-admin: backup takes one directory DEST\n" << kUsage;
    return 2;
  }
  const auto started = std::chrono::steady_clock::now();
  std::error_code ec;
  const fs::path office = fs::current_path(ec);
  if (ec) return fail(err, "cannot tell the current directory: " + ec.message());
  std::string destText = fs::absolute(words[0], ec).lexically_normal().string();
  while (destText.size() > 1 && destText.back() == '/') destText.pop_back();
  const fs::path dest = destText;
  const fs::path parent = dest.parent_path();

  // 1. DEST.
  if (fs::equivalent(dest, office, ec) || dest == office || office.string().rfind(dest.string() + "/", 0) == 0)
    return fail(err, dest.string() + " is the office directory or holds it");
  if (isSymbolicLink(dest.string())) return fail(err, symlinkRefused(dest.string()).text());
  if (fs::exists(fs::symlink_status(dest, ec))) {
    if (!replace) return fail(err, dest.string() + " exists; --replace replaces an earlier backup");
    bool isBackup = fs::is_regular_file(dest / kManifestName, ec);
    if (!fs::is_directory(dest, ec) || fs::is_symlink(dest, ec) || (!isBackup && !fs::is_empty(dest, ec)))
      return fail(err, dest.string() + " is neither a backup nor an empty directory; it is not replaced");
  }
  if (!fs::is_directory(parent, ec))
    return fail(err, "cannot make " + dest.string() + ": " + parent.string() + " is not a directory");

  // The files of the office.
  std::vector<OfficeFile> files;
  for (const Layout* l : officeLayouts()) {
    const fs::path p = office / l->fileName;
    if (fs::is_regular_file(p, ec)) files.push_back({l, p.string(), ""});
  }
  bool books = false;
  for (const OfficeFile& f : files) books = books || f.layout->fileName == "ACCOUNT.DAT";
  if (!books) return fail(err, "no office in " + office.string() + " (it has no ACCOUNT.DAT)");

  // The partial copies of backups that did not finish.
  removeAbandoned(
      parent.string(), [&](const std::string& n) { return isPartialCopy(parent, n); }, "backup", err);

  // 2. The copy, in a directory of its own, removed unless the backup gets through.
  OwnedDir partialDir;
  if (Status s = partialDir.make(dest.string() + ".partial"); !s)
    return fail(err, "cannot make a directory in " + parent.string() + ": " + s.text());
  const std::string partialPath = partialDir.path();
  std::vector<std::string> sources;
  std::vector<std::size_t> recordFiles;
  for (std::size_t i = 0; i < files.size(); ++i) {
    files[i].copy = partialPath + "/" + files[i].layout->fileName;
    if (!files[i].layout->byteFile) {
      sources.push_back(files[i].source);
      recordFiles.push_back(i);
    }
  }
  SnapshotCopy snapshot(sources);
  // Copied ahead while the stations work, so that the snapshot holds the files
  // only while the copies are brought up to date.
  for (std::size_t k = 0; k < recordFiles.size(); ++k)
    if (Status s = snapshot.precopy(k, files[recordFiles[k]].copy); !s) return fail(err, s.text());
  if (Status s = snapshot.begin(); !s) return fail(err, s.text());
  const std::string taken = localTimeText();
  Status copied;
  for (std::size_t k = 0; copied && k < recordFiles.size(); ++k)
    copied = snapshot.copyTo(k, files[recordFiles[k]].copy);
  // The plain files: read while the snapshot is held, written after it.
  std::vector<std::pair<std::size_t, std::string>> plain;
  for (std::size_t i = 0; copied && i < files.size(); ++i) {
    if (!files[i].layout->byteFile) continue;
    std::string bytes, again;
    // Twice alike: a station rewriting the settings meanwhile is not caught half way.
    for (int tries = 0; copied && tries < 5; ++tries) {
      copied = readWholeFile(files[i].source, &bytes);
      if (copied) copied = readWholeFile(files[i].source, &again);
      if (copied && bytes == again) break;
    }
    plain.emplace_back(i, bytes);
  }
  Status ended = snapshot.end();
  if (!copied) return fail(err, copied.text());
  if (!ended) return fail(err, ended.text());
  for (const auto& [i, bytes] : plain)
    if (Status s = writeNewFile(files[i].copy, bytes); !s) return fail(err, s.text());

  // 3. Verification and the check.
  Manifest m;
  m.office = office.string();
  m.taken = taken;
  std::vector<std::string> names;
  for (const OfficeFile& f : files) {
    names.push_back(f.layout->fileName);
    m.files.emplace_back(f.layout->fileName, static_cast<std::int64_t>(fs::file_size(f.copy, ec)));
  }
  if (Status s = verifyOfficeFiles(partialPath, names); !s) return fail(err, "the copy is unsound: " + s.text());
  CheckResult check = checkIn(partialPath);
  if (check.rc == 2) {
    // Kept all the same, marked (backup_files.h): the one problem is that it cannot be checked.
    std::string why = check.error;
    for (char& c : why)
      if (c == '\n') c = ' ';
    if (why.rfind("kvt-admin: check: ", 0) == 0) why.erase(0, 18);
    m.checkFailed = why.empty() ? "no reason given" : why;
    m.problems = 1;
    m.check = "the check could not run";
  } else {
    m.problems = check.problems;
    m.check = check.summary;
  }

  // 4. The manifest last, then the name.
  if (Status s = writeNewFile(partialPath + "/" + kManifestName, manifestText(m)); !s) return fail(err, s.text());
  if (Status s = syncPath(partialPath); !s) return fail(err, s.text());
  const bool exchange = fs::exists(fs::symlink_status(dest, ec));
  if (int e = renameDirectory(partialPath, dest.string(), exchange); e != 0)
    return fail(err, "cannot rename " + partialPath + " to " + dest.string() + ": " + std::strerror(e));
  partialDir.keep();  // it is DEST now
  if (exchange) {
    fs::remove_all(partialPath, ec);  // the earlier backup, now under the partial name
    if (ec) err << "kvt-admin: backup: the replaced backup is left in " << partialPath << ": " << ec.message() << "\n";
  }
  if (Status s = syncPath(parent.string()); !s) return fail(err, s.text());

  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  out << "backup: " << files.size() << " files (" << megabytes(snapshot.bytesCopied()) << ") of " << office.string()
      << " as of " << taken << " in " << dest.string() << "\n"
      << "backup: stations were held off for " << milliseconds(snapshot.heldFor()) << "; the backup took "
      << milliseconds(took) << "\n"
      << "backup: the copy's check: " << (check.rc == 2 ? "could not run: " + m.checkFailed : check.summary) << "\n";
  if (check.rc == 2) {
    err << "kvt-admin: backup: " << dest.string() << " is complete, but its check could not run (" << m.checkFailed
        << "): the office's own files are damaged (kvt-admin check in the office says where); kvt-admin restore"
           " takes this backup back only with --force\n";
    return 1;
  }
  if (check.problems > 0) {
    out << check.report;
    err << "kvt-admin: backup: " << dest.string() << " is complete, but its check found " << check.problems
        << (check.problems == 1 ? " problem" : " problems")
        << ": the office's own books disagree (kvt-admin check in the office lists them)\n";
    return 1;
  }
  return 0;
}

}  // namespace kvt::admin
