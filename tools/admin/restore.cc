// kvt-admin restore SRC [--force]: puts the backup SRC (kvt-admin backup) back
// into the office in the current directory. The steps:
//  1. The office lock is taken exclusive (runtime/office_lock.h): the restore is
//     refused while any program of the suite, or another kvt-admin command, has
//     the office open, and no program starts until the restore has ended.
//  2. SRC's manifest is read, and every file it names must be there with its size.
//     A backup whose check found problems is refused unless --force is given.
//  3. The files are copied into a new directory restore-incoming-XXXXXX inside the
//     office (the same file system, so that step 4 is renames only), 0660 with the
//     owner and group of the files they replace, verified, and checked: the check
//     must find what the backup's own check found.
//  4. Every office file (with any rollback journal beside it, which must never be
//     played into a restored file) is moved into a new directory
//     restore-replaced-XXXXXX, and the incoming files take their names.
//  5. The office is checked again. Only then do the replaced files go. A failure in
//     steps 4 or 5 moves them back; should even that fail, the message says where
//     they are.
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/office_lock.h"
#include "runtime/snapshot_copy.h"
#include "tools/admin/backup_files.h"
#include "tools/admin/commands.h"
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
    "--force is given.\n";

int fail(std::ostream& err, const std::string& why) {
  err << "kvt-admin: restore: " << why << "\n";
  return 1;
}

// A new directory inside the office, removed with what is left in it unless kept.
class WorkDir {
 public:
  ~WorkDir() {
    std::error_code ec;
    if (!path.empty() && !keep) fs::remove_all(path, ec);
  }
  bool make(const fs::path& office, const std::string& prefix) {
    std::string pattern = (office / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return false;
    path = pattern;
    return true;
  }
  std::string path;
  bool keep = false;
};

// Renames done, so that they can be undone in the opposite order.
struct Moves {
  std::vector<std::pair<std::string, std::string>> done;  // from, to
  int move(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return errno;
    done.emplace_back(from, to);
    return 0;
  }
  bool undo() {
    bool ok = true;
    for (auto it = done.rbegin(); it != done.rend(); ++it)
      ok = ::rename(it->second.c_str(), it->first.c_str()) == 0 && ok;
    done.clear();
    return ok;
  }
};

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

  // 1. Nobody else in the office.
  OfficeLock lock;
  if (Status s = lock.take(OfficeLock::Mode::Exclusive); !s)
    return fail(err, "refused: " + s.text() + "; close every program of the suite in " + office.string() +
                         " first, nothing was changed");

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
  if (m.problems > 0 && !force)
    return fail(err, "the backup's check found " + std::to_string(m.problems) + " problems (" + m.check +
                         "); --force restores it all the same; nothing was changed");

  // 3. The incoming files, beside the office's.
  WorkDir incoming;
  if (!incoming.make(office, "restore-incoming"))
    return fail(err, "cannot make a directory in " + office.string() + ": " + std::strerror(errno));
  std::vector<std::string> names;
  bool ownersKept = true;
  for (const auto& [name, bytes] : m.files) {
    names.push_back(name);
    fs::path like = office / name;
    if (!fs::exists(like, ec)) like = office;
    bool kept = true;
    if (Status s = copyNewFile((src / name).string(), incoming.path + "/" + name, like.string(), &kept); !s)
      return fail(err, s.text() + "; nothing was changed");
    ownersKept = ownersKept && kept;
  }
  if (Status s = syncPath(incoming.path); !s) return fail(err, s.text() + "; nothing was changed");
  if (Status s = verifyOfficeFiles(incoming.path, names); !s)
    return fail(err, "the backup is unsound: " + s.text() + "; nothing was changed");
  CheckResult before = checkIn(incoming.path);
  if (before.rc == 2) return fail(err, "the backup's check could not run: " + before.error + "; nothing was changed");
  if (before.problems != m.problems)
    return fail(err, "the backup's files do not give the books it was taken with (" + before.summary + ", but " +
                         m.check + "); nothing was changed");

  // 4. The office's files aside, the incoming ones in.
  WorkDir replaced;
  if (!replaced.make(office, "restore-replaced"))
    return fail(err, "cannot make a directory in " + office.string() + ": " + std::strerror(errno));
  Moves moves;
  auto undo = [&](const std::string& why) {
    if (moves.undo()) return fail(err, why + "; the office's files were put back as they were");
    replaced.keep = true;
    return fail(err, why + "; the office's own files could not all be put back: they are in " + replaced.path);
  };
  for (const Layout* l : officeLayouts()) {
    for (const std::string& name : {l->fileName, l->fileName + "-journal"}) {
      const fs::path p = office / name;
      if (!fs::exists(fs::symlink_status(p, ec))) continue;
      if (int e = moves.move(p.string(), replaced.path + "/" + name); e != 0)
        return undo("cannot move " + p.string() + " aside: " + std::strerror(e));
    }
  }
  for (const std::string& name : names)
    if (int e = moves.move(incoming.path + "/" + name, (office / name).string()); e != 0)
      return undo("cannot put " + name + " in place: " + std::strerror(e));
  if (Status s = syncPath(office.string()); !s) return undo(s.text());

  // 5. The office as restored.
  CheckResult after = checkIn(office.string());
  if (after.rc == 2 || after.problems != m.problems)
    return undo("the restored office does not check as the backup did (" +
                (after.rc == 2 ? after.error : after.summary) + ")");
  moves.done.clear();  // the replaced files go with their directory
  out << "restore: " << names.size() << " files of the backup of " << m.office << " taken " << m.taken
      << " put back into " << office.string() << "\n"
      << "restore: the office's check: " << after.summary << "\n";
  if (!ownersKept)
    err << "kvt-admin: restore: the restored files could not all be given the owner and group of the files they"
           " replace; see that the stations' users can read and write them\n";
  return 0;
}

}  // namespace kvt::admin
