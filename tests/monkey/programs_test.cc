// The key monkey on every program of the suite: a demo office built by this
// build's kvt-admin, the seeded key stream through the program's screens until
// the key budget is used, and then the office checked by kvt-admin: the books
// agree and every file still opens and reads. A program joins with one row of
// the table below.
//
// KVT_MONKEY_SEED, KVT_MONKEY_KEYS and KVT_MONKEY_HANG_SECONDS change the seed,
// the keys per program and the hang limit (a slower sanitizer build asks for fewer keys).
// The office is made in memory (/dev/shm) when the machine has it, since billing
// syncs the disk on every posting and the monkey posts thousands; KVT_MONKEY_DIR
// names another place. KVT_MONKEY_KEEP=DIR copies the office as the monkey left
// it to DIR (made when missing), and KVT_MONKEY_SHOW=1 prints the last keys and
// the screen also when the run passed: to look into a failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "accounts/accounts.h"
#include "agenda/agenda.h"
#include "agenda/dial.h"
#include "agenda/start.h"
#include "billing/billing.h"
#include "definitions/definitions.h"
#include "doctors/doctors.h"
#include "monkey/billing_work.h"
#include "monkey/monkey.h"
#include "patients/patients.h"
#include "testing/temp_dir.h"
#include "testing/tmux.h"
#include "tools/menu/menu.h"

namespace kvt::monkey {

// gtest names a case by its parameter.
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

namespace {

// One row per program: its name, start-up, home procedure, the files it may
// hold open, and (billing) the work put back before each run.
const std::vector<Program>& programs() {
  static const std::vector<Program> table = {
      {"KVT_ACC",
       acc::openFiles,
       acc::ACCT_TBL,
       {&acc::ACCOUNT_DAT, &acc::PATIENT_DAT, &acc::TRANSACT_DAT, &acc::EXPENSE_DAT, &acc::DOCTOR_DAT,
        &acc::INSURCO_DAT, &acc::INV_MSG_DAT, &acc::LOGO_SET, &acc::PRINT_SET}},
      {"KVT_BIL",
       bil::openFiles,
       bil::BILL_TBL,
       {&bil::ACCOUNT_DAT, &bil::PATIENT_DAT, &bil::TRANSACT_DAT, &bil::EXPENSE_DAT},
       prepareBillingRun},
      {"KVT_DEF",
       def::openFiles,
       def::DEF_MNU,
       {&def::PROCED_DAT, &def::DIAGNOS_DAT, &def::MEDICAT_DAT, &def::DEFINES_DAT, &def::SBILL_DAT, &def::LOGO_SET,
        &def::PRINT_SET}},
      {"KVT_MNU", nullptr, menu::MAIN_MNU, {}},
      {"KVT_DOC", doc::openFiles, doc::DOC_TBL, {&doc::DOCTOR_DAT, &doc::TRANSACT_DAT, &doc::EXPENSE_DAT}},
      {"KVT_AGD",
       [] {
         // The monkey dials no real serial device: every port names a device
         // that is not there, which COMM1 tells on row 24.
         for (const char* port : {"KVT_COM1", "KVT_COM2", "KVT_COM3", "KVT_COM4"})
           setenv(port, "/nonexistent/kvt-monkey-port", 1);
         agd::COMM_SET.close();
         return agd::openFiles();
       },
       agd::AGENDA,
       {&agd::AGENDA_DAT}},
      {"KVT_PAT",
       pat::openFiles,
       pat::PAT_TBL,
       {&pat::PATIENT_DAT, &pat::ACCOUNT_DAT, &pat::TRANSACT_DAT, &pat::EXPENSE_DAT, &pat::DOCTOR_DAT,
        &pat::INSURCO_DAT, &pat::PROCED_DAT, &pat::DIAGNOS_DAT, &pat::DEFINES_DAT, &pat::SBILL_DAT}},
  };
  return table;
}

// Where the office is made.
std::string officeParent() {
  if (const char* dir = std::getenv("KVT_MONKEY_DIR"); dir && *dir) return dir;
  if (std::filesystem::is_directory("/dev/shm") && access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path().string();
}

// Copies the office to KVT_MONKEY_KEEP when it is set.
void keepOffice(const std::string& office, const std::string& program) {
  const char* keep = std::getenv("KVT_MONKEY_KEEP");
  if (!keep || !*keep) return;
  namespace fs = std::filesystem;
  const fs::path to = fs::path(keep) / program;
  std::error_code ec;
  fs::create_directories(to, ec);
  fs::copy(office, to, fs::copy_options::overwrite_existing | fs::copy_options::recursive, ec);
  std::cout << program << ": office kept in " << to.string() << (ec ? " (copy failed: " + ec.message() + ")" : "")
            << std::endl;
}

// The office's data and settings files.
std::vector<std::string> officeFiles(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string ext = e.path().extension().string();
    if (ext == ".DAT" || ext == ".SET") files.push_back(e.path().filename().string());
  }
  return files;
}

// The doctor numbers that transactions or journal entries of the office name
// and DOCTOR.DAT does not hold, one text each ("" when each is there).
std::string doctorsNamedButMissing() {
  Doctor DOC;
  Transact TRA;
  Expense EXP;
  RecordFile doctors(DOC), transactions(TRA), journal(EXP);
  for (RecordFile* f : {&doctors, &transactions, &journal})
    if (Status st = f->openReadOnly(); !st) return st.text();
  std::set<int> numbers;
  for (doctors.setPhysical(); doctors.next();) numbers.insert(DOC.REC_ID);
  std::string missing;
  for (transactions.setPhysical(); transactions.next();)
    if (!numbers.count(TRA.DOC_ID)) missing += "a transaction names doctor " + std::to_string(TRA.DOC_ID) + "\n";
  for (journal.setPhysical(); journal.next();)
    if (!numbers.count(EXP.DOC_ID)) missing += "a journal entry names doctor " + std::to_string(EXP.DOC_ID) + "\n";
  return missing;
}

class ProgramMonkey : public ::testing::TestWithParam<Program> {};

TEST_P(ProgramMonkey, TakesTheKeysAndLeavesBooksThatAgree) {
  const Program& program = GetParam();
  testing::TempDir dir(officeParent());
  std::string made;
  ASSERT_EQ(testing::runAdmin(std::string("demo . --today ") + kDemoDay, &made), 0) << made;

  Options options = optionsFromEnvironment();
  options.office = dir.path();
  options.printer = dir.file("monkey-printer.out");
  const Outcome outcome = run(program, options);
  keepOffice(dir.path(), program.name);
  if (const char* show = std::getenv("KVT_MONKEY_SHOW"); show && *show == '1')
    std::cout << outcome.describe(program, options);
  std::cout << program.name << ": " << outcome.summary() << "; office in " << dir.path() << std::endl;
  ASSERT_TRUE(outcome.ok()) << outcome.describe(program, options);
  EXPECT_EQ(outcome.keys, options.keys);

  std::string report;
  EXPECT_EQ(testing::runAdmin("check", &report), 0) << program.name << ": the books no longer agree after the monkey:\n"
                                                    << report << reproduceHint(program, options, outcome);
  // The doctors program deletes and renumbers doctors only while nothing names them.
  if (program.name == "KVT_DOC") {
    EXPECT_EQ(doctorsNamedButMissing(), "") << reproduceHint(program, options, outcome);
  }
  for (const std::string& file : officeFiles(dir.path())) {
    std::string csv;
    EXPECT_EQ(testing::runAdmin("export " + file, &csv), 0)
        << program.name << ": " << file << " no longer reads after the monkey:\n"
        << csv.substr(0, 2000) << reproduceHint(program, options, outcome);
  }
}

INSTANTIATE_TEST_SUITE_P(Suite, ProgramMonkey, ::testing::ValuesIn(programs()),
                         [](const ::testing::TestParamInfo<Program>& info) { return info.param.name; });

}  // namespace
}  // namespace kvt::monkey
