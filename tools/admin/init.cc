// kvt-admin init: creates, in the current directory, every data and settings file
// that is missing, empty. A file that exists is never touched: it is opened to see
// that it is one of ours (a store file of the right layout, LOGO.SET with the
// platform's owner password, COMM.SET a readable regular file), and one that cannot
// be opened is reported and left as it is.
//
// A new INSURCO.DAT gets company 000 "NONE": an account's insurance code 0 then
// means no insurer, as the forms take it once a company with code 0 exists.
//
// With --group NAME the office directory first gets that group and mode 2770
// (office_dir.h), and every file made gets the group: the office's users then
// share every file, also those one of them makes later (journals, wait marks).
// A group that does not exist or is not the user's is refused before anything is
// made.
#include <cstddef>
#include <ostream>
#include <vector>

#include "runtime/store/bytefile.h"
#include "runtime/store/store.h"
#include "shared/records/all.h"
#include "tools/admin/commands.h"
#include "tools/admin/messages.h"
#include "tools/admin/office_dir.h"

namespace kvt::admin {
namespace {

const char kUsage[] = "usage: kvt-admin init [--group NAME]\n";

enum class Outcome { Present, Created, Unusable };

struct Result {
  Outcome outcome;
  Status status;  // why the file is unusable
};

Result ensureByteFile(const Layout& l) {
  ByteFile f;
  Status s = f.open(l.fileName);
  if (s) return {Outcome::Present, s};
  if (!s.isFileNotFound()) return {Outcome::Unusable, s};
  s = f.create(l.fileName);
  return {s ? Outcome::Created : Outcome::Unusable, s};
}

// The first record of a file just created, when its layout has one.
Status addFirstRecords(const Layout& l) {
  if (&l != &InsuranceCo::layout()) return Status::OK();
  InsuranceCo INS;
  RecordFile INSURCO(INS);
  if (Status s = INSURCO.open(); !s) return s;
  INS.CODE = 0;
  INS.NAME = "NONE";
  return INSURCO.add();
}

Result ensureRecordFile(const Layout& l) {
  AnyRecord buffer(l);  // only the store's checks of the file are used
  RecordFile f(l, buffer.data());
  Status s = f.open();
  if (s) return {Outcome::Present, s};
  if (!s.isFileNotFound()) return {Outcome::Unusable, s};
  s = f.create();  // a protected file gets the platform's owner password
  if (s) {
    f.close();
    s = addFirstRecords(l);
  }
  return {s ? Outcome::Created : Outcome::Unusable, s};
}

}  // namespace

int cmdInit(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage << "Creates every missing data and settings file of the current directory, empty.\n"
        << "--group NAME gives the directory the group NAME and mode 2770 (setgid), and the files made the group.\n";
    return 0;
  }
  if (args.empty()) return initOffice("", true, out, err);
  if (args.size() == 2 && args[0] == "--group" && !args[1].empty()) return initOffice(args[1], true, out, err);
  if (args.size() == 2 && args[0] == "--group") {
    err << "kvt-admin: init: --group needs the name of a group; nothing was made\n";
    return 2;
  }
  err << "kvt-admin: init takes no arguments but --group NAME\n" << kUsage;
  return 2;
}

int initOffice(const std::string& group, bool warnings, std::ostream& out, std::ostream& err) {
  gid_t gid = 0;
  const bool grouped = !group.empty();
  std::string why;
  if (grouped && !findOfficeGroup(group, &gid, &why)) {
    err << "kvt-admin: init: " << why << "; nothing was made\n";
    return 2;
  }
  if (grouped && !shareOfficeDirectory(".", gid, &why)) {
    err << "kvt-admin: init: " << why << "; nothing was made\n";
    return 1;
  }
  if (grouped) out << "init: the office directory has the group " << group << " and mode 2770 (setgid)\n";
  if (warnings) {
    if (!grouped) warnUnsharedGroup(".", "init", err);
    warnNetworkDirectory(".", "init", err);
  }
  int created = 0, present = 0, unusable = 0;
  for (const Layout* l : allLayouts()) {
    Result r = l->byteFile ? ensureByteFile(*l) : ensureRecordFile(*l);
    if (r.outcome == Outcome::Created && grouped && !giveFileGroup(l->fileName, gid, &why))
      r = {Outcome::Unusable, Status(kAccessDenied, why)};
    switch (r.outcome) {
      case Outcome::Created:
        ++created;
        out << "init: created " << l->fileName << "\n";
        break;
      case Outcome::Present: ++present; break;
      case Outcome::Unusable:
        ++unusable;
        err << "kvt-admin: init: " << l->fileName << " left as it is: " << failureText(r.status, "") << "\n";
        break;
    }
  }
  out << "init: " << allLayouts().size() << " files: " << created << " created, " << present << " already present";
  if (unusable > 0) out << ", " << unusable << " unusable";
  out << "\n";
  return unusable > 0 ? 1 : 0;
}

}  // namespace kvt::admin
