// kvt-admin init, demo and check on real files: init creates what is missing and
// never touches what exists; the demo office is what it promises and passes its
// check; each kind of broken book makes check name the record concerned.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "runtime/store/bytefile.h"
#include "runtime/store/store.h"
#include "shared/records/all.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "tools/admin/commands.h"
#include "tools/admin_harness.h"

namespace kvt::admin {
namespace {

namespace fs = std::filesystem;
using kvt::testing::lineWith;
using kvt::testing::readFile;
using kvt::testing::TempDir;
using kvt::testing::writeFile;

// Every record of a file in record order, with its pointer.
template <class R>
std::vector<std::pair<RecPtr, R>> records(RecordFile& f, R& buffer) {
  // The buffer must be the record that f was constructed over: each next() fills it, and the pair
  // keeps a copy. The caller's buffer is overwritten by the walk, so a caller that wants one of
  // the records loaded has to fetch it again by its pointer. An empty file gives an empty vector.
  std::vector<std::pair<RecPtr, R>> all;
  // Starts the walk from the beginning in record order, which lets the same open file be listed
  // again after an earlier walk ran to its end.
  f.setPhysical();
  while (f.next()) all.emplace_back(f.pointer(), buffer);
  return all;
}

// ---------------------------------------------------------------------------------
// init

struct FileState {
  std::string bytes;
  // The time shows a rewrite that puts back the same bytes, which comparing contents alone would
  // miss.
  fs::file_time_type modified;
  bool operator==(const FileState&) const = default;
};

// Takes a snapshot of the files in the current directory, keyed by name. A file that does not
// exist has no entry, so the size of the map is the number of office files present; a directory
// bearing an office file's name counts too.
std::map<std::string, FileState> officeFiles() {
  std::map<std::string, FileState> files;
  for (const Layout* l : allLayouts())
    if (fs::exists(l->fileName)) files[l->fileName] = {readFile(l->fileName), fs::last_write_time(l->fileName)};
  return files;
}

TEST(AdminInitTest, CreatesEveryMissingFileOnceAndThenTouchesNothing) {
  TempDir dir;
  Result first = admin({"init"});
  ASSERT_EQ(first.rc, 0) << first.err;
  for (const Layout* l : allLayouts()) {
    EXPECT_NE(lineWith(first.out, {"init: created " + l->fileName}), "") << first.out;
    // Layouts marked byteFile have no record table: they are opened as plain bytes and must be
    // zero bytes long. The others are opened through a buffer made from the layout at run time, so
    // one loop covers every record type.
    if (l->byteFile) {
      ByteFile f;
      EXPECT_TRUE(f.open(l->fileName)) << l->fileName;
      EXPECT_EQ(fs::file_size(l->fileName), 0u) << l->fileName;
    } else {
      AnyRecord buf(*l);
      RecordFile f(*l, buf.data());
      Status s = f.open();  // LOGO.SET with the platform's owner password
      EXPECT_TRUE(s) << s.text();
      // Every file is empty but INSURCO.DAT, which holds company 000 "NONE".
      EXPECT_EQ(f.records(), l == &InsuranceCo::layout() ? 1 : 0) << l->fileName;
    }
  }
  {
    InsuranceCo INS;
    RecordFile INSURCO(INS);
    ASSERT_TRUE(INSURCO.open());
    // The key field is set in the buffer first, because get() looks up the record by the key
    // values it finds there.
    INS.CODE = 0;
    ASSERT_TRUE(INSURCO.get(INS_CODE_KEY));
    EXPECT_EQ(INS.NAME.trimmed(), "NONE");
  }
  // Taken after the checks above have opened and closed the files, so a difference found later can
  // only come from the second init.
  auto before = officeFiles();
  ASSERT_EQ(before.size(), allLayouts().size());

  Result second = admin({"init"});
  EXPECT_EQ(second.rc, 0) << second.err;
  // lineWith() gives an empty string when no line holds all the given parts, so equality with ""
  // means that nothing was reported as created.
  EXPECT_EQ(lineWith(second.out, {"init: created"}), "") << second.out;
  EXPECT_TRUE(officeFiles() == before) << "a second init changed a file";
}

// An office's insurance companies, exported, go back into a new office that init
// gave company 000 NONE: the row equal to it field for field is taken as there
// already; a code 0 of another name is still a duplicate, and nothing is kept.
TEST(AdminInitTest, ExportedCompaniesGoBackIntoANewOfficeBesideItsCompanyNone) {
  TempDir dir;
  ASSERT_EQ(admin({"init"}).rc, 0);
  Result out = admin({"export", "INSURCO.DAT", "I.CSV"});
  ASSERT_EQ(out.rc, 0) << out.err;
  const std::string exported = readFile("I.CSV");
  // The export is a heading line and the single row of company 000; this keeps the row with its
  // line end, so it can be edited and appended to a CSV as a whole line.
  const std::string none = exported.substr(exported.find('\n') + 1);
  ASSERT_EQ(none.rfind("0,NONE,", 0), 0u) << exported;
  std::string other = none;
  // Replaces the six characters "0,NONE" and leaves the comma after them, so the remaining columns
  // keep their places. The CSV then holds a heading, the unchanged row of code 0 and a new row of
  // code 7.
  other.replace(0, 6, "7,ACME HEALTH");
  writeFile("I.CSV", exported + other);

  // A new INSURCO.DAT again holds only company 000, so of the two rows one is there already and
  // one is added, which makes two records.
  fs::remove("INSURCO.DAT");
  ASSERT_EQ(admin({"init"}).rc, 0);
  Result in = admin({"import", "INSURCO.DAT", "I.CSV"});
  EXPECT_EQ(in.rc, 0) << in.err;
  EXPECT_NE(in.err.find("1 record added from I.CSV; 1 row was there already"), std::string::npos) << in.err;
  {
    InsuranceCo INS;
    RecordFile INSURCO(INS);
    ASSERT_TRUE(INSURCO.open());
    EXPECT_EQ(INSURCO.records(), 2);
  }

  std::string renamed = none;
  renamed.replace(0, 6, "0,NOBODY");
  writeFile("J.CSV", exported.substr(0, exported.find('\n') + 1) + renamed);
  const std::string before = readFile("INSURCO.DAT");
  Result dup = admin({"import", "INSURCO.DAT", "J.CSV"});
  EXPECT_EQ(dup.rc, 1);
  EXPECT_NE(dup.err.find("J.CSV:2: CODE_KEY: duplicate of record"), std::string::npos) << dup.err;
  EXPECT_EQ(readFile("INSURCO.DAT"), before);
}

TEST(AdminInitTest, AFileThatCannotBeOpenedIsReportedAndLeftAsItIs) {
  struct Case {
    const char* what;
    const char* file;
    // Puts the bad file into the current directory, which is a fresh temporary one for each case;
    // it must run before init does.
    std::function<void()> make;
  } cases[] = {
      {"a text file in place of a data file", "ACCOUNT.DAT",
       [] { std::ofstream("ACCOUNT.DAT", std::ios::binary) << "ACCT_ID,LAST\n123,SMITH\n"; }},
      {"another data file's table", "PATIENT.DAT",
       [] {
         Account ACC;
         RecordFile ACCOUNT(ACC);
         ASSERT_TRUE(ACCOUNT.create());
         // Closed before the rename, so that what init meets as PATIENT.DAT is a complete, valid
         // data file whose only fault is its layout.
         ACCOUNT.close();
         fs::rename("ACCOUNT.DAT", "PATIENT.DAT");
       }},
      {"a letterhead of another owner password", "LOGO.SET",
       [] {
         // The password is in the environment only while the file is created. It is taken out
         // again before init runs, so init tries to open the file with a different one.
         setenv("KVT_OWNER_PASSWORD", "another-word", 1);
         LogoSet LOGO;
         RecordFile LOGOSET(LOGO);
         ASSERT_TRUE(LOGOSET.create());
         unsetenv("KVT_OWNER_PASSWORD");
       }},
      {"a directory in place of the modem settings", "COMM.SET", [] { fs::create_directory("COMM.SET"); }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    c.make();
    // The directory case has no bytes to compare; for it the test only checks that the directory
    // is still there.
    std::string bytes = fs::is_regular_file(c.file) ? readFile(c.file) : "";
    Result r = admin({"init"});
    EXPECT_EQ(r.rc, 1) << c.what;
    EXPECT_NE(lineWith(r.err, {c.file, "left as it is"}), "") << c.what << ": " << r.err;
    if (fs::is_regular_file(c.file)) EXPECT_EQ(readFile(c.file), bytes) << c.what;
    else EXPECT_TRUE(fs::is_directory(c.file)) << c.what;
    // The bad file is counted as well, so the full number means that init went on past it and
    // created all the others, although it returned 1.
    EXPECT_EQ(officeFiles().size(), allLayouts().size()) << c.what << ": the other files are created";
  }
}

// ---------------------------------------------------------------------------------
// demo

// The four money files of the office in the current directory.
struct Books {
  // The records stand before the RecordFile members because members are constructed in the order
  // of declaration, and each RecordFile is bound to its record when it is constructed.
  Account ACC;
  Patient PAT;
  Transact TRA;
  Expense EXP;
  RecordFile ACCOUNT{ACC}, PATIENT{PAT}, TRANSACT{TRA}, EXPENSE{EXP};
  // Opens the files of the directory that is current at this moment, so change directory first.
  // EXPECT is used because googletest's ASSERT macros cannot return from a constructor; a failed
  // open is reported and construction goes on.
  Books() {
    for (RecordFile* f : {&ACCOUNT, &PATIENT, &TRANSACT, &EXPENSE}) {
      Status s = f->open();
      EXPECT_TRUE(s) << s.text();
    }
  }
};

TEST(AdminDemoTest, MakesAnOfficeThatPassesItsCheck) {
  TempDir dir;
  Result r = admin({"demo", "offices/main"});
  ASSERT_EQ(r.rc, 0) << r.err;
  // canonical() gives the absolute path with symbolic links resolved, and throws when the
  // directory is not there.
  const std::string where = fs::canonical("offices/main").string();
  EXPECT_NE(lineWith(r.out, {where}), "") << r.out;
  EXPECT_EQ(fs::current_path(), fs::path(dir.path())) << "the working directory is put back";

  // File names are relative from here on, so the check and every open below work on the demo
  // office.
  fs::current_path("offices/main");
  Result check = admin({"check"});
  EXPECT_EQ(check.rc, 0) << check.out << check.err;
  EXPECT_NE(lineWith(check.out, {"books agree"}), "") << check.out;
  // The check read copies of the files, and left none of them behind.
  for (const fs::directory_entry& e : fs::directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().rfind(".kvt-check-", 0), std::string::npos) << e.path();

  Books b;
  Doctor DOC;
  RecordFile DOCTOR(DOC);
  ASSERT_TRUE(DOCTOR.open());
  std::set<int> doctors;
  for (auto& [p, d] : records(DOCTOR, DOC)) doctors.insert(d.REC_ID);
  EXPECT_EQ(doctors, (std::set<int>{1, 2, 3}));
  InsuranceCo INS;
  RecordFile INSURCO(INS);
  ASSERT_TRUE(INSURCO.open());
  EXPECT_GE(INSURCO.records(), 5);
  EXPECT_LE(INSURCO.records(), 7);
  INS.CODE = 0;
  ASSERT_TRUE(INSURCO.get(INS_CODE_KEY));  // code 0 means no insurer
  EXPECT_EQ(INS.NAME.trimmed(), "NONE");
  InvoiceMsg MSG;
  RecordFile INV_MSG(MSG);
  ASSERT_TRUE(INV_MSG.open());
  auto messages = records(INV_MSG, MSG);
  EXPECT_GE(messages.size(), 3u);
  for (auto& [p, m] : messages) EXPECT_FALSE(Str<72>(m.MESSAGE.view().substr(0, 72)).blank()) << m.MSG.view();

  auto accounts = records(b.ACCOUNT, b.ACC);
  EXPECT_GE(accounts.size(), 35u);
  EXPECT_LE(accounts.size(), 45u);
  auto patients = records(b.PATIENT, b.PAT);
  EXPECT_GE(patients.size(), accounts.size());

  // Pending and billed transactions of every type; each patient's last visit is
  // its last billed charge, and a next appointment lies after every charge.
  std::map<std::pair<char, bool>, int> kinds;
  // Both maps are keyed by the raw patient number. Reading a patient who has no entry inserts a
  // default Date, and the comparisons with the patient records below rely on that.
  std::map<std::int64_t, Date> lastBilledVisit, lastVisit;
  for (auto& [p, t] : records(b.TRANSACT, b.TRA)) {
    bool billed = t.STATUS == "*";
    ++kinds[{t.TYPE[0], billed}];
    if (t.TYPE == "C") {
      Date& last = lastVisit[t.PAT_ID.raw()];
      // The latest date is kept by comparison, so the result does not depend on the order in which
      // the transactions are stored.
      last = std::max(last, t.DATE);
      if (billed) lastBilledVisit[t.PAT_ID.raw()] = std::max(lastBilledVisit[t.PAT_ID.raw()], t.DATE);
    }
  }
  // All six pairs of type and state must occur. The extra parentheses around the map lookup keep
  // the comma inside its braces from splitting the macro's arguments.
  for (char type : {'C', 'P', 'A'})
    for (bool billed : {false, true})
      EXPECT_GT((kinds[{type, billed}]), 0) << type << (billed ? " billed" : " pending");
  for (auto& [p, pat] : patients) {
    // A patient without a billed charge must have the default Date as last visit, since the lookup
    // then yields just that.
    EXPECT_EQ(pat.LAST_APPT, lastBilledVisit[pat.PAT_ID.raw()]) << pat.FIRST.view();
    // A date of 0 means that no appointment is set, so there is nothing to compare with the
    // charges.
    if (pat.APPT_DATE != 0) {
      EXPECT_GT(pat.APPT_DATE, lastVisit[pat.PAT_ID.raw()]) << pat.FIRST.view();
    }
  }

  // The settings: letterhead, ESC/P control strings, modem settings.
  LogoSet LOGO;
  RecordFile LOGOSET(LOGO);
  ASSERT_TRUE(LOGOSET.open());
  ASSERT_TRUE(LOGOSET.getByPointer(1));
  for (const auto* line : {&LOGO.LOGO1, &LOGO.LOGO2, &LOGO.LOGO3, &LOGO.LOGO4}) EXPECT_FALSE(line->blank());
  PrintSet PRN;
  RecordFile PRINTSET(PRN);
  ASSERT_TRUE(PRINTSET.open());
  ASSERT_TRUE(PRINTSET.getByPointer(1));
  // The literal is in two pieces because E is a hexadecimal digit: written together, "\x1BE" would
  // be read as one escape. The length 5 is given (ESC, E and three zero bytes) because a
  // string_view made without it would stop at the first zero byte.
  EXPECT_EQ(PRN.CODEGRP.BOLDON.view(), std::string_view("\x1B"
                                                        "E\0\0\0",
                                                        5));
  EXPECT_EQ(PRN.CODEGRP.CPI17.view(), std::string_view("\x0F\0\0\0\0", 5));
  // No split is needed here, since r is not a hexadecimal digit and ends the escape: ESC, r, 5 and
  // two zero bytes make up the five.
  EXPECT_EQ(PRN.CODEGRP.RED.view(), std::string_view("\x1Br5\0\0", 5));
  CommSet COMM;
  ByteFile comm;
  ASSERT_TRUE(comm.open("COMM.SET"));
  ASSERT_TRUE(comm.readRecord(CommSet::layout(), &COMM));
  EXPECT_EQ(COMM.BAUD_RATE.view(), "02400");
  EXPECT_EQ(COMM.COM_PORT.view(), "1");
}

TEST(AdminDemoTest, IsTheSameOfficeEveryTime) {
  TempDir dir;
  // Made for one day: the demo's dates follow the day it is made.
  ASSERT_EQ(admin({"demo", "one", "--today", "2027-03-01"}).rc, 0);
  ASSERT_EQ(admin({"demo", "two", "--today", "2027-03-01"}).rc, 0);
  // Collects the stored image of each record from the four money files, in record order, so two
  // offices are compared by their records and not by the bytes of their data files. It enters a
  // directory given relative to the current one and leaves by "..", so it can be called for one
  // office after the other.
  auto contents = [](const char* where) {
    fs::current_path(where);
    std::vector<std::vector<std::uint8_t>> images;
    {
      // The inner block ends the open files before the directory is left.
      Books b;
      for (auto& [p, r] : records(b.ACCOUNT, b.ACC)) images.push_back(Account::layout().image(&r));
      for (auto& [p, r] : records(b.PATIENT, b.PAT)) images.push_back(Patient::layout().image(&r));
      for (auto& [p, r] : records(b.TRANSACT, b.TRA)) images.push_back(Transact::layout().image(&r));
      for (auto& [p, r] : records(b.EXPENSE, b.EXP)) images.push_back(Expense::layout().image(&r));
    }
    fs::current_path("..");
    return images;
  };
  EXPECT_EQ(contents("one"), contents("two"));
}

TEST(AdminDemoTest, RefusesADirectoryWithOfficeFilesAndWrongCalls) {
  TempDir dir;
  fs::create_directory("busy");
  // The name is in lower case on purpose of the test: demo must recognise an office file whatever
  // the case of its name, leave it unchanged and create nothing beside it.
  std::ofstream("busy/account.dat") << "x";
  Result r = admin({"demo", "busy"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(lineWith(r.err, {"account.dat"}), "") << r.err;
  EXPECT_EQ(readFile("busy/account.dat"), "x");
  EXPECT_FALSE(fs::exists("busy/PATIENT.DAT"));

  // Too few and too many arguments both count as wrong calls and return 2 with a usage line,
  // unlike the 1 returned above when a proper call is refused.
  for (const Args& args : {Args{"demo"}, Args{"demo", "a", "b"}, Args{"init", "x"}, Args{"check", "x"}}) {
    Result w = admin(args);
    EXPECT_EQ(w.rc, 2) << args.size();
    EXPECT_NE(lineWith(w.err, {"usage: kvt-admin " + args[0]}), "") << w.err;
  }
}

// ---------------------------------------------------------------------------------
// check

TEST(AdminCheckTest, AMissingOrForeignFileStopsTheCheck) {
  TempDir dir;
  Result missing = admin({"check"});
  EXPECT_EQ(missing.rc, 1);
  EXPECT_NE(lineWith(missing.err, {"ACCOUNT.DAT"}), "") << missing.err;

  // Starts from a complete office and then replaces one file, so TRANSACT.DAT is the only obstacle
  // the second check can meet.
  ASSERT_EQ(admin({"init"}).rc, 0);
  fs::remove("TRANSACT.DAT");
  std::ofstream("TRANSACT.DAT") << "not a data file";
  Result foreign = admin({"check"});
  EXPECT_EQ(foreign.rc, 1);
  EXPECT_NE(lineWith(foreign.err, {"TRANSACT.DAT"}), "") << foreign.err;
  EXPECT_EQ(foreign.out, "") << "nothing is reported before every file is open";
}

// One way to break a fresh demo office. The changes go through the store, so the files stay
// readable and only their contents disagree.
struct Corruption {
  const char* what;
  // Breaks the office and returns what the report line must name ("FILE record N").
  std::function<std::string(Books&)> apply;
  const char* problem;  // also on that line
};

std::string at(const char* file, RecPtr p) { return std::string(file) + " record " + std::to_string(p); }

// The first record of a file that satisfies pred, left in the buffer.
template <class R, class Pred>
RecPtr first(RecordFile& f, R& buffer, Pred pred) {
  // records() leaves the last record in the buffer, so the match is loaded again by its pointer; a
  // put() or del() that follows then acts on the record found. When nothing matches, the test is
  // marked as failed and 0 is returned, but the caller carries on.
  for (auto& [p, r] : records(f, buffer))
    if (pred(r)) {
      EXPECT_TRUE(f.getByPointer(p));
      return p;
    }
  ADD_FAILURE() << "no record to corrupt in " << f.name();
  return 0;
}

const Corruption kCorruptions[] = {
    {"a wrong ACC:CHARGES",
     [](Books& b) {
       RecPtr p = first(b.ACCOUNT, b.ACC, [](const Account& a) { return !a.CHARGES.isZero(); });
       b.ACC.CHARGES = b.ACC.CHARGES + Decimal<11, 0>(1);
       EXPECT_TRUE(b.ACCOUNT.put());
       return at("ACCOUNT.DAT", p);
     },
     "ACC:CHARGES"},
    {"a wrong ACC:PAYMENTS",
     [](Books& b) {
       RecPtr p = first(b.ACCOUNT, b.ACC, [](const Account& a) { return !a.PAYMENTS.isZero(); });
       // Lowers the total by one raw unit, the smallest step of a field with two decimals, so the
       // check has to compare exactly.
       b.ACC.PAYMENTS = b.ACC.PAYMENTS - Decimal<9, 2>::fromRaw(1);
       EXPECT_TRUE(b.ACCOUNT.put());
       return at("ACCOUNT.DAT", p);
     },
     "ACC:PAYMENTS"},
    {"a billed payment without its journal entry",
     [](Books& b) {
       // A payment no other billed payment could stand in for.
       auto all = records(b.TRANSACT, b.TRA);
       // Two billed payments alike in all these fields would have interchangeable journal entries.
       // With one entry deleted, the check could then name either payment, so the test picks one
       // whose count of equals, itself included, is 1.
       auto same = [](const Transact& x, const Transact& y) {
         return x.TYPE == y.TYPE && x.STATUS == y.STATUS && x.DOC_ID == y.DOC_ID && x.DATE == y.DATE &&
                x.AMOUNT == y.AMOUNT;
       };
       RecPtr p = first(b.TRANSACT, b.TRA, [&](const Transact& t) {
         return t.TYPE == "P" && t.STATUS == "*" &&
                std::count_if(all.begin(), all.end(), [&](auto& o) { return same(o.second, t); }) == 1;
       });
       Transact pay = b.TRA;
       first(b.EXPENSE, b.EXP, [&](const Expense& e) {
         return e.DOC_ID == pay.DOC_ID && e.DATE == pay.DATE && e.TYPE == "P" && e.AMOUNT == pay.AMOUNT;
       });
       // Deletes the journal entry that first() has just loaded; the payment itself stays as it
       // was and is the record to be reported.
       EXPECT_TRUE(b.EXPENSE.del());
       return at("TRANSACT.DAT", p);
     },
     "no journal entry"},
    {"a duplicate journal entry",
     [](Books& b) {
       first(b.EXPENSE, b.EXP, [](const Expense& e) { return e.TYPE == "A"; });
       // Adds the loaded entry a second time from the same buffer. pointer() then gives the new
       // copy, which is the one the check must name, not the first entry.
       EXPECT_TRUE(b.EXPENSE.add());
       return at("EXPENSE.DAT", b.EXPENSE.pointer());
     },
     "duplicate"},
    {"a journal entry of no billed transaction",
     [](Books& b) {
       first(b.EXPENSE, b.EXP, [](const Expense& e) { return e.TYPE == "P"; });
       // Moves the date far enough from the original that the added entry no longer pairs with the
       // payment it was copied from.
       b.EXP.DATE += 1000;
       EXPECT_TRUE(b.EXPENSE.add());
       return at("EXPENSE.DAT", b.EXPENSE.pointer());
     },
     "matches no billed transaction"},
    {"a transaction of a missing account",
     [](Books& b) {
       RecPtr p = first(b.TRANSACT, b.TRA, [](const Transact& t) { return t.STATUS.blank(); });
       b.TRA.ACCT_ID = 123456789;
       // The patient number changes together with the account: 1234567890 div 10 is 123456789, so
       // the two still agree and the missing account is what gets reported.
       b.TRA.PAT_ID = Decimal<13, 0>::fromRaw(1234567890);
       EXPECT_TRUE(b.TRANSACT.put());
       return at("TRANSACT.DAT", p);
     },
     "TRA:ACCT_ID 123-45-6789 names no account"},
    {"a patient of a missing account",
     [](Books& b) {
       RecPtr p = first(b.PATIENT, b.PAT, [](const Patient&) { return true; });
       b.PAT.ACCT_ID = 123456789;
       EXPECT_TRUE(b.PATIENT.put());
       return at("PATIENT.DAT", p);
     },
     "PAT:ACCT_ID 123-45-6789 names no account"},
    {"a transaction whose patient is of another account",
     [](Books& b) {
       RecPtr p = first(b.TRANSACT, b.TRA, [](const Transact& t) { return t.STATUS.blank(); });
       // Patient numbers carry the account number in front of their last digit. For account 5 this
       // gives 5 * 10 + 10 = 60, and 60 div 10 is 6, so the patient always belongs to another
       // account number.
       b.TRA.PAT_ID = Decimal<13, 0>::fromRaw(b.TRA.ACCT_ID.raw() * 10 + 10);
       EXPECT_TRUE(b.TRANSACT.put());
       return at("TRANSACT.DAT", p);
     },
     "TRA:PAT_ID div 10"},
    {"a bad status",
     [](Books& b) {
       RecPtr p = first(b.TRANSACT, b.TRA, [](const Transact& t) { return t.STATUS.blank(); });
       // The valid transactions used here have either a blank status or "*"; this is neither.
       b.TRA.STATUS = "x";
       EXPECT_TRUE(b.TRANSACT.put());
       return at("TRANSACT.DAT", p);
     },
     "TRA:STATUS is \"x\""},
    {"a bad type",
     [](Books& b) {
       RecPtr p = first(b.TRANSACT, b.TRA, [](const Transact& t) { return t.STATUS.blank(); });
       b.TRA.TYPE = "Q";
       EXPECT_TRUE(b.TRANSACT.put());
       return at("TRANSACT.DAT", p);
     },
     "TRA:TYPE is \"Q\""},
};

TEST(AdminCheckTest, EachBrokenBookIsReportedOnTheRecordConcerned) {
  for (const Corruption& c : kCorruptions) {
    TempDir dir;
    // Each case gets its own new office, so no corruption can hide or add to the report of
    // another.
    ASSERT_EQ(admin({"demo", "."}).rc, 0) << c.what;
    std::string record;
    {
      // The block ends the open files before check reads the office.
      Books b;
      record = c.apply(b);
    }
    Result r = admin({"check"});
    EXPECT_EQ(r.rc, 1) << c.what << "\n" << r.out << r.err;
    // The space after the record number keeps "record 1" from matching "record 12". Both parts
    // must be on the same line, so the problem is tied to the record that was broken.
    EXPECT_NE(lineWith(r.out, {record + " ", c.problem}), "") << c.what << ": " << record << "\n" << r.out;
    EXPECT_NE(lineWith(r.out, {"check: ", "problem"}), "") << c.what << "\n" << r.out;
  }
}

TEST(AdminCheckTest, JournalEntriesOfOtherProgramsAreIgnored) {
  TempDir dir;
  ASSERT_EQ(admin({"demo", "."}).rc, 0);
  {
    Books b;
    // The three entries show that neither type "P" alone nor the category PAYMENT alone makes an
    // entry one that the check must match with a transaction.
    struct Entry {
      const char *type, *category;
    } others[] = {{"E", "RENT    "}, {"P", "SUPPLIES"}, {" ", "PAYMENT "}};
    for (const Entry& e : others) {
      // Empties the buffer, so no field of the record used before is carried into the new entry.
      b.EXPENSE.clear();
      b.EXP.DOC_ID = 1;
      b.EXP.DATE = 67000;
      b.EXP.TYPE = e.type;
      b.EXP.EXPENSE = e.category;
      b.EXP.AMOUNT = 450;
      ASSERT_TRUE(b.EXPENSE.add());
    }
  }
  Result r = admin({"check"});
  EXPECT_EQ(r.rc, 0) << r.out;
}

// What kvt-admin makes for an office's data is the owner's and the group's only,
// whatever the umask: the demo's directories and an exported CSV (an existing
// CSV loses what it gave others).
TEST(AdminFileModesTest, TheDemoDirectoryAndAnExportedCsvAreForOwnerAndGroupOnly) {
  const struct {
    // Modes are in octal. A new CSV gets 0660 even under umask 077, while an existing one only
    // loses the bits for others: 0666 becomes 0660, 0644 becomes 0640 and 0600 stays.
    mode_t umask, existingCsv;  // existingCsv 0: the CSV is new
    mode_t csv;
  } cases[] = {
      {000, 0, 0660}, {022, 0, 0660}, {077, 0, 0660}, {000, 0666, 0660}, {022, 0644, 0640}, {000, 0600, 0600},
  };
  for (const auto& c : cases) {
    // to_string() writes decimal, so umask 022 appears in a failure message as 18.
    SCOPED_TRACE("umask " + std::to_string(c.umask) + ", existing " + std::to_string(c.existingCsv));
    TempDir dir;
    // The umask belongs to the whole process, so the old value is kept to be put back after the
    // case.
    const mode_t before = umask(c.umask);
    Result demo = admin({"demo", "offices/main"});
    struct stat st {};
    // A failed demo skips this block instead of returning at once; it is asserted only after the
    // umask has been put back.
    if (demo.rc == 0) {
      // The parent directory is checked too, because demo had to create both levels.
      for (const char* d : {"offices", "offices/main"}) {
        ASSERT_EQ(stat(d, &st), 0) << d;
        EXPECT_EQ(st.st_mode & 0777, 0770u) << d;
      }
      fs::current_path("offices/main");
      if (c.existingCsv != 0) {
        writeFile("accounts.csv", "old");
        // Sets the mode explicitly, since the mode of a file just written also depends on the
        // umask of the case.
        chmod("accounts.csv", c.existingCsv);
      }
      Result exported = admin({"export", "ACCOUNT.DAT", "accounts.csv"});
      EXPECT_EQ(exported.rc, 0) << exported.err;
      ASSERT_EQ(stat("accounts.csv", &st), 0);
      EXPECT_EQ(st.st_mode & 0777, c.csv);
      EXPECT_NE(readFile("accounts.csv").find("ACCT_ID"), std::string::npos);
    }
    umask(before);
    ASSERT_EQ(demo.rc, 0) << demo.err;
  }
}

}  // namespace
}  // namespace kvt::admin
