// The billing monkey's office between runs: renewed when full, pending work put back.
#include "monkey/billing_work.h"

#include <filesystem>
#include <vector>

#include "monkey/monkey.h"
#include "runtime/base/clock.h"
#include "runtime/screen/chain.h"
#include "runtime/store/store.h"
#include "shared/records/patient.h"
#include "shared/records/transact.h"
#include "testing/temp_dir.h"
#include "testing/tmux.h"

namespace kvt::monkey {
namespace {

constexpr int kDaysBack = 730;

std::string admin(const std::string& args, std::string* out) {
  const int rc = testing::runCommand(testing::shellQuote(programFolder() + "/kvt-admin") + " " + args + " 2>&1", out);
  return rc == 0 ? "" : "kvt-admin " + args + " failed (" + std::to_string(rc) + "):\n" + *out;
}

// Checks the books of the office and makes the demo office in its place.
std::string renewOffice() {
  std::string out;
  if (std::string failed = admin("check", &out); !failed.empty())
    return "the books no longer agree (checked before the office was made again): " + failed;
  namespace fs = std::filesystem;
  std::vector<fs::path> old;
  for (const auto& e : fs::directory_iterator(".")) {
    const std::string name = e.path().filename().string();
    if (name.ends_with(".DAT") || name.ends_with(".SET") || name.ends_with("-journal")) old.push_back(e.path());
  }
  for (const fs::path& p : old) fs::remove(p);
  return admin(std::string("demo . --today ") + kDemoDay, &out);
}

bool anyPending(RecordFile& transactions, Transact& tra) {
  transactions.clear();
  transactions.setValue(TRA_S1_KEY);  // blank status sorts first
  return transactions.next() && tra.STATUS.blank();
}

// Adds the transaction with the first transaction number (1-9) that is free for
// its patient, date and type (none free: left out). False when the store
// refused it for another reason.
bool addWithFreeNumber(RecordFile& transactions, Transact& tra) {
  for (int n = 1; n <= 9; ++n) {
    tra.TRAN = Byte(n);
    const Status st = transactions.add();
    if (st) return true;
    if (st.code() != kDuplicateKey) return false;
  }
  return true;
}

std::string addPendingWork(RecordFile& transactions, Transact& tra) {
  Patient pat;
  RecordFile patients(pat);
  if (Status st = patients.open(); !st) return "PATIENT.DAT: " + st.text();
  // The file's size stands for how much came before: it picks the day (some
  // days back, so that a patient's transaction numbers of one day are not used
  // up) and how many patients get work.
  const std::int64_t size = transactions.records();
  const Date day = clock::today() - Date(size % kDaysBack);
  const int count = size / 2 % 5 == 0 ? kManyPendingPatients : kFewPendingPatients;
  patients.setPhysical();
  for (int i = 0; i < count && patients.next(); ++i) {
    for (const char* type : {"C", "P"}) {
      transactions.clear();
      tra.PAT_ID = pat.PAT_ID;
      tra.ACCT_ID = pat.ACCT_ID;
      tra.DOC_ID = Byte(1 + i % 3);
      tra.DATE = day;
      tra.TYPE = type;
      tra.STATUS = " ";
      const int dollars = type[0] == 'C' ? 40 + 15 * (i % 7) : 10 + 5 * (i % 5);
      tra.AMOUNT = Decimal<9, 2>::fromRaw(dollars * 100 + (i % 4) * 25);
      tra.DESCR = type[0] == 'C' ? "Office visit" : "Payment at the desk";
      if (!addWithFreeNumber(transactions, tra)) return "TRANSACT.DAT: a pending transaction could not be added";
    }
  }
  return "";
}

}  // namespace

std::string prepareBillingRun() {
  Transact tra;
  {
    RecordFile transactions(tra);
    if (Status st = transactions.open(); !st) return "TRANSACT.DAT: " + st.text();
    if (transactions.records() <= kFullTransactions) {
      if (anyPending(transactions, tra)) return "";
      return addPendingWork(transactions, tra);
    }
  }
  if (std::string failed = renewOffice(); !failed.empty()) return failed;
  return "";  // the demo office has pending work of its own
}

}  // namespace kvt::monkey
