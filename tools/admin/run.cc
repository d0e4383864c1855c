// kvt-admin's dispatcher and usage text.
#include <ostream>

#include "runtime/store/office_lock.h"
#include "runtime/store/restore_swap.h"
#include "tools/admin/backup_files.h"
#include "tools/admin/commands.h"
#include "tools/admin/messages.h"

namespace kvt::admin {
namespace {

const char kUsage[] =
    "usage: kvt-admin init [--group NAME]\n"
    "       kvt-admin import [--bytes] [--check] FILE CSV\n"
    "       kvt-admin export [--bytes | --bom] FILE [CSV]\n"
    "       kvt-admin check\n"
    "       kvt-admin demo DIR [--today YYYY-MM-DD] [--group NAME]\n"
    "       kvt-admin backup DEST [--replace]\n"
    "       kvt-admin restore SRC [--force]\n"
    "       kvt-admin help | --help | --version\n"
    "Works on the data and settings files of the current directory; COMMAND --help tells more.\n"
    "Exit status: 0 done, 1 failed, 2 called wrong.\n";

}  // namespace

int run(const Args& argv, std::ostream& out, std::ostream& err) {
  if (argv.empty()) {
    err << kUsage;
    return 2;
  }
  const std::string& cmd = argv[0];
  Args rest(argv.begin() + 1, argv.end());
  // A command on the office of the current directory holds the office lock shared
  // while it runs (office_lock.h), so that none runs in the middle of a restore,
  // and first finishes or undoes a restore's swap that was interrupted
  // (restore_swap.h; restore does both itself, holding the lock exclusive).
  OfficeLock office;
  if (cmd == "init" || cmd == "import" || cmd == "export" || cmd == "check" || cmd == "backup") {
    std::string recovered;
    if (Status s = takeOfficeRecovering(office, OfficeLock::Mode::Shared, &recovered, ".",
                                        faultPoint("KVT_TEST_RECOVERY_STOP_AFTER"));
        !s)
      return failed(err, cmd, s);
    if (!recovered.empty()) err << "kvt-admin: " << cmd << ": " << recovered << "\n";
  }
  if (cmd == "init") return cmdInit(rest, out, err);
  if (cmd == "import") return cmdImport(rest, out, err);
  if (cmd == "export") return cmdExport(rest, out, err);
  if (cmd == "check") return cmdCheck(rest, out, err);
  if (cmd == "demo") return cmdDemo(rest, out, err);
  if (cmd == "backup") return cmdBackup(rest, out, err);
  if (cmd == "restore") return cmdRestore(rest, out, err);
  if (cmd == "help" || cmd == "--help" || cmd == "-h") {
    out << kUsage;
    return 0;
  }
  err << "kvt-admin: unknown command '" << cmd << "'\n" << kUsage;
  return 2;
}

}  // namespace kvt::admin
