// What the backup, restore and opening-balance tests share: an office's files as
// CSV (to compare an office with its backup), accounts as an import's CSV, the
// directories a failed backup must not leave, and small file systems of a test's
// own (a full one, a read-only one).
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "shared/records/account.h"
#include "testing/files.h"
#include "tools/admin/commands.h"
#include "tools/admin/csv.h"
#include "tools/admin/field_text.h"
#include "tools/admin/office_files.h"
#include "tools/admin_harness.h"

namespace kvt::admin {

namespace fs = std::filesystem;

// Every office file of dir as kvt-admin exports it, by file name.
inline std::map<std::string, std::string> officeExport(const std::string& dir) {
  std::map<std::string, std::string> all;
  const fs::path back = fs::current_path();
  fs::current_path(dir);
  for (const Layout* l : officeLayouts()) {
    if (!fs::exists(l->fileName)) continue;
    Result r = admin({"export", l->fileName});
    all[l->fileName] = r.rc == 0 ? r.out : "export failed: " + r.err;
  }
  fs::current_path(back);
  return all;
}

// The CSV of accounts for kvt-admin import ACCOUNT.DAT.
inline std::string accountsCsv(const std::vector<Account>& accounts) {
  const Layout& l = Account::layout();
  std::vector<std::string> header;
  for (const FieldDesc& f : l.fields) header.push_back(f.name);
  std::string csv = csvRecord(header);
  for (const Account& a : accounts) {
    std::vector<std::string> row;
    for (const FieldDesc& f : l.fields) row.push_back(fieldText(f, &a));
    csv += csvRecord(row);
  }
  return csv;
}

inline Account account(std::int64_t id, const std::string& last, std::int64_t charges, std::int64_t paymentCents) {
  Account a;
  Account::layout().clear(&a);
  a.ACCT_ID = Decimal<11, 0>::fromRaw(id);
  a.LAST = last;
  a.FIRST = "Ann";
  a.CHARGES = Decimal<11, 0>::fromRaw(charges);
  a.PAYMENTS = Decimal<9, 2>::fromRaw(paymentCents);
  return a;
}

// Imports the accounts into ACCOUNT.DAT of the current directory.
inline Result importAccounts(const std::vector<Account>& accounts, const std::string& csvName = "accounts.csv") {
  testing::writeFile(csvName, accountsCsv(accounts));
  return admin({"import", "ACCOUNT.DAT", csvName});
}

// The names in dir (empty when it is missing).
inline std::vector<std::string> entriesOf(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  return names;
}

// A tmpfs of a test's own, mounted in a mount namespace of the test's process
// (so it goes with the process, whatever happens to the test). mount() says why
// when the process may not mount (no privilege, a container that forbids it).
class ScratchMount {
 public:
  ~ScratchMount() {
    if (!dir_.empty()) umount2(dir_.c_str(), MNT_DETACH);
  }
  bool mount(const std::string& dir, int kilobytes, bool readOnly, std::string* why) {
    fs::create_directories(dir);
    if (unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      *why = std::string("no mount namespace of its own: ") + std::strerror(errno);
      return false;
    }
    const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0777";
    if (::mount("tmpfs", dir.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) != 0) {
      *why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return false;
    }
    dir_ = dir;
    return true;
  }

 private:
  std::string dir_;
};

}  // namespace kvt::admin
