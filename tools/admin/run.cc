// kvt-admin's dispatcher and usage text.
#include <ostream>

#include "tools/admin/commands.h"

namespace kvt::admin {
namespace {

const char kUsage[] =
    "usage: kvt-admin init\n"
    "       kvt-admin import FILE CSV\n"
    "       kvt-admin export FILE [CSV]\n"
    "       kvt-admin check\n"
    "       kvt-admin demo DIR\n"
    "Works on the data and settings files of the current directory.\n";

}  // namespace

int run(const Args& argv, std::ostream& out, std::ostream& err) {
  if (argv.empty()) {
    err << kUsage;
    return 2;
  }
  const std::string& cmd = argv[0];
  Args rest(argv.begin() + 1, argv.end());
  if (cmd == "init") return cmdInit(rest, out, err);
  if (cmd == "import") return cmdImport(rest, out, err);
  if (cmd == "export") return cmdExport(rest, out, err);
  if (cmd == "check") return cmdCheck(rest, out, err);
  if (cmd == "demo") return cmdDemo(rest, out, err);
  if (cmd == "help" || cmd == "--help" || cmd == "-h") {
    out << kUsage;
    return 0;
  }
  err << "kvt-admin: unknown command '" << cmd << "'\n" << kUsage;
  return 2;
}

}  // namespace kvt::admin
