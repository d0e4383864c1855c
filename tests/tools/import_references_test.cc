// kvt-admin import of patients and transactions, on real files: a row naming an
// account, patient, doctor or insurer that the office does not hold is refused by
// its line, field and value, and nothing of the import is kept; patients go in
// only once their accounts are there. import --check gives the same verdict and
// the same messages and writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "shared/records/all.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "tools/admin/csv.h"
#include "tools/admin_harness.h"

namespace kvt::admin {
namespace {

using kvt::testing::readFile;
using kvt::testing::TempDir;
using kvt::testing::writeFile;

using Row = std::map<std::string, std::string>;  // field name -> value; the others empty

void import(const Layout& l, const std::vector<Row>& rows) {
  writeFile("setup.csv", csvOf(l, rows));
  Result r = admin({"import", l.fileName, "setup.csv"});
  ASSERT_EQ(r.rc, 0) << r.err;
}

// Doctor 1, insurer 5 (and init's 000), account 100-00-0001 and its patient 1.
void makeOffice() {
  ASSERT_EQ(admin({"init"}).rc, 0);
  import(Doctor::layout(), {{ {"REC_ID", "1"}, { "LAST", "Ames" } }});
  import(InsuranceCo::layout(), {{ {"CODE", "5"}, { "NAME", "Acme" } }});
  import(Account::layout(), {{ {"ACCT_ID", "100000001"}, { "LAST", "Lee" } }});
  import(Patient::layout(), {{ {"PAT_ID", "1000000011"}, {"ACCT_ID", "100000001"}, { "LAST", "Lee" } }});
}

Row charge(const std::string& patId, const std::string& acct, const std::string& doc, const std::string& ins) {
  return {{"PAT_ID", patId},      {"ACCT_ID", acct}, {"DOC_ID", doc}, {"INS_CODE", ins},
          {"DATE", "2020-03-02"}, {"TYPE", "C"},     {"TRAN", "1"},   {"AMOUNT", "40.00"}};
}

struct ReferenceCase {
  const char* what;
  bool office;  // the office of makeOffice(); else a directory without files
  const Layout* file;
  std::vector<Row> rows;  // line 2 on
  std::string refusal;    // the problem lines; empty: the rows go in
};

std::vector<ReferenceCase> cases() {
  const Layout* pat = &Patient::layout();
  const Layout* tra = &Transact::layout();
  const Row goodPatient = {{"PAT_ID", "1000000012"}, {"ACCT_ID", "100000001"}, {"LAST", "Lee"}};
  return {
      {"a patient of an account not in the office",
       true,
       pat,
       {{{"PAT_ID", "1000000091"}, {"ACCT_ID", "100000009"}, {"LAST", "Orr"}}, goodPatient},
       "in.csv:2: ACCT_ID 100000009: no such account in ACCOUNT.DAT\n"},
      {"patients before their accounts are imported",
       false,
       pat,
       {goodPatient},
       "in.csv:2: ACCT_ID 100000001: no such account in ACCOUNT.DAT\n"},
      {"a transaction of an account not in the office",
       true,
       tra,
       {charge("1000000090", "100000009", "1", "0"), charge("1000000011", "100000001", "1", "5")},
       "in.csv:2: ACCT_ID 100000009: no such account in ACCOUNT.DAT\n"},
      {"a transaction of a patient not in the office",
       true,
       tra,
       {charge("1000000011", "100000001", "1", "5"), charge("1000000013", "100000001", "1", "0")},
       "in.csv:3: PAT_ID 1000000013: no such patient in PATIENT.DAT\n"},
      {"a transaction of a doctor not in the office",
       true,
       tra,
       {charge("1000000011", "100000001", "7", "0")},
       "in.csv:2: DOC_ID 7: no such doctor in DOCTOR.DAT\n"},
      {"a transaction of an insurer not in the office",
       true,
       tra,
       {charge("1000000011", "100000001", "1", "9")},
       "in.csv:2: INS_CODE 9: no such insurance company in INSURCO.DAT\n"},
      {"transactions into a directory without the books",
       false,
       tra,
       {charge("1000000011", "100000001", "0", "3")},
       "in.csv:2: PAT_ID 1000000011: no such patient in PATIENT.DAT\n"
       "in.csv:2: ACCT_ID 100000001: no such account in ACCOUNT.DAT\n"
       "in.csv:2: DOC_ID 0: no such doctor in DOCTOR.DAT\n"
       "in.csv:2: INS_CODE 3: no such insurance company in INSURCO.DAT\n"},
      {"a patient of an account there", true, pat, {goodPatient}, ""},
      {"the guarantor's own payment (member 0, no patient record) and no insurer",
       true,
       tra,
       {charge("1000000010", "100000001", "1", "0"), charge("1000000011", "100000001", "1", "5")},
       ""},
  };
}

TEST(ImportReferencesTest, RowsNamingWhatTheOfficeLacksAreRefusedAndCheckGivesTheSameVerdict) {
  for (const ReferenceCase& c : cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.office) makeOffice();
    const std::string& name = c.file->fileName;
    const bool there = std::filesystem::exists(name);
    const std::string before = there ? readFile(name) : "";
    writeFile("in.csv", csvOf(*c.file, c.rows));

    Result check = admin({"import", "--check", name, "in.csv"});
    EXPECT_EQ(std::filesystem::exists(name), there);
    if (there) {
      EXPECT_EQ(readFile(name), before);
    }
    Result r = admin({"import", name, "in.csv"});
    if (c.refusal.empty()) {
      EXPECT_EQ(check.rc, 0) << check.err;
      const std::string records = std::to_string(c.rows.size()) + (c.rows.size() == 1 ? " record" : " records");
      EXPECT_EQ(check.err, name + ": " + records + " would be added from in.csv; nothing written (--check)\n");
      EXPECT_EQ(r.rc, 0) << r.err;
      EXPECT_EQ(r.err, name + ": " + records + " added from in.csv\n");
      Result verdict = admin({"check"});
      EXPECT_EQ(verdict.rc, 0) << verdict.out << verdict.err;
      continue;
    }
    const std::string expected =
        c.refusal + "kvt-admin: nothing imported; " + name + (there ? " left unchanged" : " not created") + kNextStep;
    EXPECT_EQ(check.rc, 1);
    EXPECT_EQ(check.err, expected);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, expected);
    EXPECT_EQ(std::filesystem::exists(name), there);
    if (there) {
      EXPECT_EQ(readFile(name), before);
    }
  }
}

// --check finds what only the whole import finds (duplicates among its rows and
// against the file, the books check) and leaves a file it would make unmade.
TEST(ImportReferencesTest, CheckFindsDuplicatesAndTheBooksProblemsAndWritesNothing) {
  TempDir dir;
  makeOffice();
  const std::string accounts = readFile("ACCOUNT.DAT");
  writeFile("a.csv", csvOf(Account::layout(), {{{"ACCT_ID", "100000002"}, {"LAST", "Kim"}},
                                               {{"ACCT_ID", "100000002"}, {"LAST", "Kim"}, {"FIRST", "Bo"}},
                                               {{"ACCT_ID", "100000001"}, {"LAST", "Orr"}}}));
  Result check = admin({"import", "--check", "ACCOUNT.DAT", "a.csv"});
  Result r = admin({"import", "ACCOUNT.DAT", "a.csv"});
  EXPECT_EQ(check.rc, 1);
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(check.err, r.err);
  EXPECT_NE(check.err.find("a.csv:3: ACCT_KEY: duplicate of line 2\n"), std::string::npos) << check.err;
  EXPECT_EQ(readFile("ACCOUNT.DAT"), accounts);
  EXPECT_EQ(admin({"export", "OPENING.DAT"}).out.find("100000002"), std::string::npos);

  // A billed charge the account's totals leave out: the books check's refusal.
  const std::string transactions = readFile("TRANSACT.DAT");
  Row billed = charge("1000000011", "100000001", "1", "0");
  billed["STATUS"] = "*";
  writeFile("t.csv", csvOf(Transact::layout(), {billed}));
  check = admin({"import", "--check", "TRANSACT.DAT", "t.csv"});
  r = admin({"import", "TRANSACT.DAT", "t.csv"});
  EXPECT_EQ(check.rc, 1);
  EXPECT_EQ(check.err, r.err);
  EXPECT_NE(check.err.find("check would then report: "), std::string::npos) << check.err;
  EXPECT_EQ(readFile("TRANSACT.DAT"), transactions);

  // Into a file not there yet (a bulk load): duplicates found, the file not made.
  std::filesystem::remove("PROCED.DAT");
  writeFile("p.csv", csvOf(Procedure::layout(), {{{"CODE", "99213"}}, {{"CODE", "99213"}}}));
  check = admin({"import", "--check", "PROCED.DAT", "p.csv"});
  r = admin({"import", "PROCED.DAT", "p.csv"});
  EXPECT_EQ(check.rc, 1);
  EXPECT_EQ(check.err, r.err);
  EXPECT_NE(check.err.find("duplicate of line 2"), std::string::npos) << check.err;
  EXPECT_FALSE(std::filesystem::exists("PROCED.DAT"));
  writeFile("p.csv", csvOf(Procedure::layout(), {{{"CODE", "99213"}}}));
  check = admin({"import", "--check", "PROCED.DAT", "p.csv"});
  EXPECT_EQ(check.rc, 0) << check.err;
  EXPECT_FALSE(std::filesystem::exists("PROCED.DAT"));
}

}  // namespace
}  // namespace kvt::admin
