// kvt-admin on the definition files (PROCED.DAT, DIAGNOS.DAT, MEDICAT.DAT,
// DEFINES.DAT, SBILL.DAT): an import of each as an office would type it, read
// back through the records and the keys, exported again unchanged; the unique,
// case-sensitive keys at import; and the demo office's lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "runtime/store/store.h"
#include "shared/records/all.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "tools/admin_harness.h"

namespace kvt::admin {
namespace {

using kvt::testing::readFile;
using kvt::testing::TempDir;
using kvt::testing::writeFile;

// The file name comes from the layout of R and is looked up in the current directory, so a caller
// changes into the office first. The argument where only leads the failure message; it chooses no
// directory. A failed open is recorded as a failure but does not end the calling test.
template <class R>
std::vector<R> allRecords(const std::string& where = "") {
  R buffer;
  RecordFile f(buffer);
  std::vector<R> out;
  EXPECT_TRUE(f.open()) << where << R::layout().fileName;
  // Each next() overwrites the one buffer bound to the file, so the record is copied out before
  // the following step.
  for (f.setPhysical(); f.next();) out.push_back(buffer);
  return out;
}

// The csv text serves as both input and expected export, so it must be in the form the export
// writes: the head line first, and quotes only around fields that need them, such as one with a
// comma.
struct FileImport {
  const char* file;
  std::string csv;                  // as typed: CRLF line ends, record order
  std::function<void()> readsBack;  // checks the records through their keys
};

// The table is built once, but each readsBack opens its file by a relative name when called. It
// therefore has to run after that case's import, while the case's directory is still the current
// one.
const std::vector<FileImport>& fileImports() {
  static const std::vector<FileImport> cases = {
      {"PROCED.DAT",
       "PROC,SHORT,TYPE,MED_CHRG,DESCRIPTION\r\n"
       "99213,Est pt 3,6,85,\"Office visit, established patient\"\r\n"
       "71046,Chest x2,5,65,Radiologic examination\\x0Achest 2 views\r\n",
       [] {
         Procedure PRO;
         RecordFile f(PRO);
         ASSERT_TRUE(f.open());
         // A lookup takes its key from the record buffer: fill the key field, then get() replaces
         // the buffer with the record found.
         PRO.PROC = "71046";
         ASSERT_TRUE(f.get(PRO_PROC_KEY));
         EXPECT_EQ(PRO.SHORT, "Chest x2");
         EXPECT_EQ(PRO.TYPE, "5");
         EXPECT_EQ(PRO.MED_CHRG.raw(), 65);
         EXPECT_EQ(PRO.DESCRIPTION, "Radiologic examination\nchest 2 views");
         // Without a lookup value, set() starts at the front of the key. "Chest x2" was typed
         // second but sorts before "Est pt 3", so getting it first shows the name order and not
         // the record order.
         f.set(PRO_NAME_KEY);
         ASSERT_TRUE(f.next());
         EXPECT_EQ(PRO.SHORT, "Chest x2");  // by short name
       }},
      {"DIAGNOS.DAT",
       "CODE,DIAGNOSIS,DESCRIPTION\r\n"
       "I10,Hypertension,Essential (primary) hypertension\r\n"
       ",No diagnosis,\r\n"
       "E11.9,Diabetes type 2,\"Type 2 diabetes mellitus, no complications\"\r\n",
       [] {
         Diagnosis DIA;
         RecordFile f(DIA);
         ASSERT_TRUE(f.open());
         DIA.CODE = "E11.9";
         ASSERT_TRUE(f.get(DIA_CODE_KEY));
         EXPECT_EQ(DIA.DIAGNOSIS, "Diabetes type 2");
         EXPECT_EQ(DIA.DESCRIPTION, "Type 2 diabetes mellitus, no complications");
         // A blank code is a key value like any other and finds the row typed with an empty first
         // field.
         DIA.CODE = "";
         ASSERT_TRUE(f.get(DIA_CODE_KEY));
         EXPECT_EQ(DIA.DIAGNOSIS, "No diagnosis");
         std::vector<std::string> byName;
         for (f.set(DIA_DIA_KEY); f.next();) byName.push_back(std::string(DIA.DIAGNOSIS.trimmed()));
         EXPECT_EQ(byName, (std::vector<std::string>{"Diabetes type 2", "Hypertension", "No diagnosis"}));
       }},
      {"MEDICAT.DAT",
       "CODE,MEDICATION,CONTRA1,CONTRA2,CONTRA3,CONTRA4,DOSAGE\r\n"
       "1,Lisinopril 10 mg,Z33.1,N18.30,0,,10 mg once daily\r\n"
       "2,Lisinopril 10 mg,0,,,,\"20 mg once daily, with water\"\r\n",
       [] {
         Medication MED;
         RecordFile f(MED);
         ASSERT_TRUE(f.open());
         MED.CODE = Decimal<5, 0>::fromRaw(1);
         ASSERT_TRUE(f.get(MED_CODE_KEY));
         EXPECT_EQ(MED.CONTRA1, "Z33.1");
         EXPECT_EQ(MED.CONTRA2, "N18.30");
         // "0" and blank are different contents for these slots: the typed 0 stays "0", and the
         // empty field after it stays blank.
         EXPECT_EQ(MED.CONTRA3, "0");
         EXPECT_TRUE(MED.CONTRA4.blank());
         EXPECT_EQ(MED.DOSAGE, "10 mg once daily");
         MED.CODE = Decimal<5, 0>::fromRaw(2);
         ASSERT_TRUE(f.get(MED_CODE_KEY));
         EXPECT_EQ(MED.DOSAGE, "20 mg once daily, with water");
       }},
      {"DEFINES.DAT",
       "CODE,TYPE,DESCRIPTION\r\n"
       "SMOKER,B,Smokes cigarettes daily\r\n"
       "CLEAR,C,Clear to auscultation\r\n"
       "CLEAR,A,\"Soft, non-tender\"\r\n",
       [] {
         Definition DEF;
         RecordFile f(DEF);
         ASSERT_TRUE(f.open());
         std::vector<std::string> byTypeAndCode;
         // The key orders by type before code. By code first, the two CLEAR rows would stand
         // together ahead of SMOKER; by type, SMOKER of type B comes between them.
         for (f.set(DEF_CODE_KEY); f.next();) byTypeAndCode.push_back(DEF.TYPE.str() + std::string(DEF.CODE.trimmed()));
         EXPECT_EQ(byTypeAndCode, (std::vector<std::string>{"ACLEAR", "BSMOKER", "CCLEAR"}));
       }},
      {"SBILL.DAT",
       "TYPE,DESCR,CODE\r\n"
       "P,Office visit,99213\r\n"
       "D,Hypertension,I10\r\n"
       "D,Asthma,J45.909\r\n",
       [] {
         SuperbillLine BIL;
         RecordFile f(BIL);
         ASSERT_TRUE(f.open());
         std::vector<std::string> printed;
         // Within a type the order is by description: Asthma precedes Hypertension although I10
         // sorts before J45.909. str() keeps the padding to the field's seven characters, hence
         // the blanks after I10 and 99213.
         for (f.set(BIL_SUPER_KEY); f.next();) printed.push_back(BIL.TYPE.str() + BIL.CODE.str());
         EXPECT_EQ(printed, (std::vector<std::string>{"DJ45.909", "DI10    ", "P99213  "}));
       }},
  };
  return cases;
}

TEST(DefinitionFilesTest, ImportReadsBackByTheKeysAndExportsTheSameCsv) {
  for (const FileImport& c : fileImports()) {
    SCOPED_TRACE(c.file);
    // A new directory for each case keeps one import's files out of the next.
    TempDir dir;
    writeFile("in.csv", c.csv);
    Result r = admin({"import", c.file, "in.csv"});
    ASSERT_EQ(r.rc, 0) << r.err;
    // A failed ASSERT in here leaves only the lambda, so the export below is still compared.
    c.readsBack();
    r = admin({"export", c.file});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, c.csv);
  }
}

struct KeyImport {
  const char* file;
  std::string csv;
  const char* refusal;  // a line of the report, or nullptr when the rows go in
};

TEST(DefinitionFilesTest, KeysAreUniqueAndCaseSensitive) {
  const std::vector<KeyImport> cases = {
      {"PROCED.DAT", "PROC,SHORT,TYPE,MED_CHRG,DESCRIPTION\r\nab1,Lab,8,1,\r\nAB1,Lab,8,1,\r\n", nullptr},
      {"PROCED.DAT", "PROC,SHORT,TYPE,MED_CHRG,DESCRIPTION\r\n99213,One,6,1,\r\n99213,Two,6,1,\r\n",
       "A.CSV:3: PROC_KEY: duplicate of line 2"},
      {"PROCED.DAT", "PROC,SHORT,TYPE,MED_CHRG,DESCRIPTION\r\n1,Same,6,1,\r\n1,Same,6,1,\r\n",
       "A.CSV:3: PROC_KEY: duplicate of line 2"},
      {"DIAGNOS.DAT", "CODE,DIAGNOSIS,DESCRIPTION\r\nj45.909,Asthma,\r\nJ45.909,Asthma,\r\n", nullptr},
      {"DIAGNOS.DAT", "CODE,DIAGNOSIS,DESCRIPTION\r\nI10,Hypertension,\r\nI10,High blood pressure,\r\n",
       "A.CSV:3: CODE_KEY: duplicate of line 2"},
      {"DIAGNOS.DAT", "CODE,DIAGNOSIS,DESCRIPTION\r\n,None,\r\n,Nothing,\r\n",
       "A.CSV:3: CODE_KEY: duplicate of line 2"},
      {"MEDICAT.DAT",
       "CODE,MEDICATION,CONTRA1,CONTRA2,CONTRA3,CONTRA4,DOSAGE\r\n1,Aspirin,0,,,,\r\n2,Aspirin,0,,,,\r\n", nullptr},
      {"MEDICAT.DAT",
       "CODE,MEDICATION,CONTRA1,CONTRA2,CONTRA3,CONTRA4,DOSAGE\r\n1,Aspirin,0,,,,\r\n1,Ibuprofen,0,,,,\r\n",
       "A.CSV:3: CODE_KEY: duplicate of line 2"},
      {"DEFINES.DAT", "CODE,TYPE,DESCRIPTION\r\nSMOKER,B,x\r\nsmoker,B,y\r\nSMOKER,G,z\r\n", nullptr},
      {"DEFINES.DAT", "CODE,TYPE,DESCRIPTION\r\nSMOKER,B,x\r\nSMOKER,B,y\r\n",
       "A.CSV:3: CODE_KEY: duplicate of line 2"},
      {"SBILL.DAT", "TYPE,DESCR,CODE\r\nD,Asthma,J45.909\r\nP,Asthma,J45.909\r\nD,asthma,J45.909\r\n", nullptr},
      {"SBILL.DAT", "TYPE,DESCR,CODE\r\nD,Asthma,J45.909\r\nD,Asthma,J45.909\r\n",
       "A.CSV:3: SUPER_KEY: duplicate of line 2"},
  };
  for (const KeyImport& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.csv);
    TempDir dir;
    writeFile("A.CSV", c.csv);
    Result r = admin({"import", c.file, "A.CSV"});
    if (!c.refusal) {
      EXPECT_EQ(r.rc, 0) << r.err;
      continue;
    }
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find(std::string(c.refusal) + "\n"), std::string::npos) << r.err;
  }
}

// The demo office: a believable office's lists, whose cross references hold.
TEST(DefinitionFilesTest, TheDemoOfficeHasItsReferenceListsAndSuperbill) {
  TempDir dir;
  Result r = admin({"demo", "office"});
  ASSERT_EQ(r.rc, 0) << r.err;
  std::filesystem::current_path("office");

  const std::vector<Procedure> procedures = allRecords<Procedure>();
  const std::vector<Diagnosis> diagnoses = allRecords<Diagnosis>();
  const std::vector<Medication> medications = allRecords<Medication>();
  const std::vector<Definition> definitions = allRecords<Definition>();
  const std::vector<SuperbillLine> superbill = allRecords<SuperbillLine>();

  EXPECT_GE(procedures.size(), 24u);
  EXPECT_GE(diagnoses.size(), 24u);
  static const std::regex kProcedureCode("[0-9]{5}");
  // Accepts I10, E11.9 and J45.909; a blank code fails.
  static const std::regex kDiagnosisCode("[A-Z][0-9]{2}(\\.[0-9A-Z]{1,4})?");
  std::set<std::string> procCodes, diaCodes;
  std::set<char> serviceTypes;
  for (const Procedure& p : procedures) {
    const std::string code(p.PROC.trimmed());
    EXPECT_TRUE(std::regex_match(code, kProcedureCode)) << code;
    EXPECT_FALSE(p.SHORT.blank()) << code;
    EXPECT_FALSE(p.DESCRIPTION.blank()) << code;
    EXPECT_GT(p.MED_CHRG.raw(), 0) << code;
    EXPECT_NE(std::string("01245689").find(p.TYPE[0]), std::string::npos) << code;  // a type-of-service digit
    serviceTypes.insert(p.TYPE[0]);
    procCodes.insert(code);
  }
  EXPECT_GE(serviceTypes.size(), 6u);
  for (const Diagnosis& d : diagnoses) {
    const std::string code(d.CODE.trimmed());
    EXPECT_TRUE(std::regex_match(code, kDiagnosisCode)) << code;
    EXPECT_FALSE(d.DIAGNOSIS.blank()) << code;
    EXPECT_FALSE(d.DESCRIPTION.blank()) << code;
    diaCodes.insert(code);
  }

  // Medications: numbered 1 to n, with a dosage; the contraindications are
  // diagnoses of the list, "0" in the slot after the last, blanks after it.
  ASSERT_GE(medications.size(), 8u);
  std::set<std::int64_t> numbers;
  int withContraindications = 0;
  for (const Medication& m : medications) {
    numbers.insert(m.CODE.raw());
    EXPECT_FALSE(m.DOSAGE.blank()) << m.MEDICATION.view();
    const Str<7>* slots[] = {&m.CONTRA1, &m.CONTRA2, &m.CONTRA3, &m.CONTRA4};
    // Set once "0" is met. For Z33.1, N18.30, "0", blank, the first two are looked up, the third
    // ends the list and the fourth must be blank. Four filled slots need no "0".
    bool ended = false;
    for (const Str<7>* s : slots) {
      if (ended) {
        EXPECT_TRUE(s->blank()) << m.MEDICATION.view();
      } else if (*s == "0") {
        ended = true;
      } else {
        EXPECT_TRUE(diaCodes.count(std::string(s->trimmed()))) << m.MEDICATION.view() << ": " << s->view();
      }
    }
    if (!(m.CONTRA1 == "0")) ++withContraindications;
  }
  // Codes are unique by their key, so a lowest of 1 and a highest equal to the count leave no gap
  // in the numbering.
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), std::int64_t(medications.size()));
  EXPECT_GE(withContraindications, int(medications.size()) / 2);

  std::map<char, int> perType;
  for (const Definition& d : definitions) {
    ++perType[d.TYPE[0]];
    EXPECT_FALSE(d.DESCRIPTION.blank()) << d.CODE.view();
  }
  // Indexing adds a missing type with count 0, which fails here. After this loop all eight types
  // are in the map, so a size of 8 below means that no other type occurs.
  for (char type : std::string("BGMCHAUE")) EXPECT_GE(perType[type], 2) << type;
  EXPECT_EQ(perType.size(), 8u);

  // The superbill: diagnoses and procedures of the lists, each with a description.
  int superDiagnoses = 0, superProcedures = 0;
  for (const SuperbillLine& b : superbill) {
    const std::string code(b.CODE.trimmed());
    EXPECT_FALSE(b.DESCR.blank()) << code;
    if (b.TYPE == "D") {
      ++superDiagnoses;
      EXPECT_TRUE(diaCodes.count(code)) << code;
    } else {
      // Any type but D or P ends the test here, before it could be counted as a procedure.
      ASSERT_EQ(b.TYPE, "P") << code;
      ++superProcedures;
      EXPECT_TRUE(procCodes.count(code)) << code;
    }
  }
  EXPECT_GE(superDiagnoses, 12);
  EXPECT_GE(superProcedures, 12);
}

}  // namespace
}  // namespace kvt::admin
