// kvt-admin demo DIR [--today YYYY-MM-DD]: makes a demo office in DIR (created with
// its parents when missing): the files of init, filled with the office of
// demo_data.h as of today (the clock's, or the day --today names), and then
// checked. DIR, when made, is for the owner and the group only. DIR must not hold any data or settings file yet, so an
// office in use is never mixed with demo records. The working directory is DIR while the office is made and is put back
// afterwards.
//
// With --group NAME (refused, with nothing made, for a group that does not exist
// or is not the user's) the directories made get that group, DIR gets it with mode
// 2770 (setgid), and so does every file of the office (init --group). Without it,
// a DIR that existed and is writable by its group without the setgid bit is warned
// about; the directories demo makes itself are the user's.
#include <cctype>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/base/clock.h"
#include "runtime/base/date.h"
#include "tools/admin/commands.h"
#include "tools/admin/demo_agenda.h"
#include "tools/admin/demo_data.h"
#include "tools/admin/demo_definitions.h"
#include "tools/admin/office_dir.h"
#include "tools/admin/working_dir.h"

namespace kvt::admin {
namespace {

namespace fs = std::filesystem;

const char kUsage[] = "usage: kvt-admin demo DIR [--today YYYY-MM-DD] [--group NAME]\n";

// A data or settings file by its extension, in any letter case.
bool isOfficeFile(const fs::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".DAT" || ext == ".SET";
}

int fail(std::ostream& err, int code, const std::string& why) {
  err << "kvt-admin: demo: " << why << "\n";
  return code;
}

}  // namespace

int cmdDemo(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage
        << "Makes a demo office (doctors, accounts, patients, a year of transactions up to yesterday) in DIR.\n"
        << "--today dates the office as if made on that day.\n"
        << "--group NAME gives DIR the group NAME and mode 2770 (setgid), and the office's files the group.\n";
    return 0;
  }
  std::string dirArg, group;
  std::optional<Date> today;
  bool grouped = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--today") {
      if (today || i + 1 == args.size()) {
        err << "kvt-admin: demo: --today takes one date\n" << kUsage;
        return 2;
      }
      today = parseIsoDate(args[++i]);
      if (!today || *today < demoFirstDay() || *today > demoLastDay()) {
        err << "kvt-admin: demo: --today '" << args[i] << "' is no date from " << isoDate(demoFirstDay()) << " to "
            << isoDate(demoLastDay()) << "\n"
            << kUsage;
        return 2;
      }
    } else if (args[i] == "--group") {
      if (grouped || i + 1 == args.size()) {
        err << "kvt-admin: demo: --group takes one group name\n" << kUsage;
        return 2;
      }
      group = args[++i];
      grouped = true;
    } else if (dirArg.empty() && !args[i].empty()) {
      dirArg = args[i];
    } else {
      err << "kvt-admin: demo takes one directory\n" << kUsage;
      return 2;
    }
  }
  if (dirArg.empty()) {
    err << "kvt-admin: demo takes one directory\n" << kUsage;
    return 2;
  }
  if (!today) {
    today = clock::today();
    if (*today < demoFirstDay() || *today > demoLastDay())
      return fail(err, 2, "today's date " + isoDate(*today) + " is outside the days a demo can be made for");
  }
  gid_t gid = 0;
  std::string why;
  if (grouped && !findOfficeGroup(group, &gid, &why)) return fail(err, 2, why + "; nothing was made");
  const fs::path dir = dirArg;
  std::error_code ec;
  // The directories made for the office are the owner's and the group's only,
  // whatever the umask, as the office's files are.
  std::vector<fs::path> made;
  for (fs::path p = dir; !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
    made.push_back(p);
    if (p == p.parent_path()) break;
  }
  fs::create_directories(dir, ec);
  if (ec) return fail(err, 1, "cannot create " + dir.string() + ": " + ec.message());
  for (const fs::path& p : made) {
    fs::permissions(p, fs::perms(0770), fs::perm_options::replace, ec);
    if (ec) return fail(err, 1, "cannot set the permissions of " + p.string() + ": " + ec.message());
    // The group's users must reach DIR through the directories made for it.
    if (grouped && p != dir && !giveFileGroup(p.string(), gid, &why)) return fail(err, 1, why);
  }
  if (!fs::is_directory(dir, ec)) return fail(err, 1, dir.string() + " is not a directory");
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (isOfficeFile(it->path()))
      return fail(err, 1,
                  dir.string() + " already holds " + it->path().filename().string() +
                      "; a demo office needs a directory without data or settings files");
  }
  if (ec) return fail(err, 1, "cannot read " + dir.string() + ": " + ec.message());
  if (grouped && !shareOfficeDirectory(dir.string(), gid, &why)) return fail(err, 1, why);
  if (!grouped && made.empty()) warnUnsharedGroup(dir.string(), "demo", err);
  warnNetworkDirectory(dir.string(), "demo", err);
  const fs::path where = fs::absolute(dir, ec).lexically_normal();

  WorkingDirectory inside(dir, ec);
  if (ec) return fail(err, 1, "cannot enter " + dir.string() + ": " + ec.message());
  std::ostringstream initOut;
  if (initOffice(group, false, initOut, err) != 0)
    return fail(err, 1, "could not create the files of " + where.string());

  DemoCounts n;
  try {
    if (Status s = fillDemoOffice(*today, &n); !s) return fail(err, 1, s.text());
    if (Status s = fillDemoDefinitions(out); !s) return fail(err, 1, s.text());
  } catch (const DecimalRangeError& e) {
    return fail(err, 1, std::string("a demo amount out of range: ") + e.what());
  }
  if (Status s = fillDemoAgenda(out); !s) return fail(err, 1, s.text());
  // The office must pass its own check; a failure here is a fault of the demo data.
  std::ostringstream report;
  if (cmdCheck({}, report, err) != 0) {
    err << report.str();
    return fail(err, 1, "the demo office's books do not agree (see above)");
  }
  out << "demo: office in " << where.string() << "\n";
  if (grouped) out << "demo: the office has the group " << group << ", its directory mode 2770 (setgid)\n";
  out << "demo: " << n.doctors << " doctors, " << n.companies << " insurance companies besides 000 NONE, " << n.messages
      << " invoice messages, " << n.accounts << " accounts, " << n.patients << " patients, " << n.transactions
      << " transactions, " << n.journalEntries << " journal entries up to " << isoDate(demoBaseDate(*today)) << "\n"
      << report.str();
  return 0;
}

}  // namespace kvt::admin
