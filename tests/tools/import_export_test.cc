// kvt-admin export and import on real files: the CSV form of values, a lossless
// round trip for every file, all-or-nothing imports that report each bad row by its
// line, and the refusal of wrong calls.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "runtime/base/date.h"
#include "runtime/store/bytefile.h"
#include "runtime/store/store.h"
#include "shared/records/all.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "tools/admin/commands.h"
#include "tools/admin/csv.h"
#include "tools/admin_harness.h"
#include "tools/referenced_records.h"

namespace kvt::admin {
namespace {

using kvt::testing::readFile;
using kvt::testing::storeReferenced;
using kvt::testing::TempDir;
using kvt::testing::writeFile;

using Rec = AnyRecord;

// Every field filled to its limits: full-width texts with bytes that need \xHH,
// a backslash, a comma and a quote; the most negative numbers a field holds
// (plus variant, so that unique keys differ); a leap day; a memo with a comma and
// a line break.
Rec filled(const Layout& l, int variant) {
  // The order of the passes below matters. The loop fills by what the storage can hold, then the
  // tables and the last branches replace what an import would refuse, such as a negative ZIP or a
  // TYPE starting with "a". A field that gets a domain check in the import needs an entry below,
  // or the round trip of its file fails at the import.
  Rec r(l);
  // These are eleven bytes: six special characters and then " tail". A field narrower than that
  // keeps just the front of it, so the special bytes stand first to reach as many fields as
  // possible.
  const std::string pattern = std::string("\x01\\\xE9\",\x7F") + " tail";
  for (const FieldDesc& f : l.fields) {
    switch (f.kind) {
      case FieldKind::Str: {
        // The leading letter is "a" for variant 0 and "b" for variant 1, so the two records differ
        // even in a text one character wide, and still differ where a key ignores case.
        std::string t = std::string(1, static_cast<char>('a' + variant)) + pattern;
        while (t.size() < f.width) t += static_cast<char>('K' + t.size() % 10);
        // By now t has at least the width of the field. It starts at 12 characters and grows with
        // letters, not blanks, so that a wide field is really full: at size 12 it gets "M", at 19
        // "T", at 20 "K" again. A field of width 3 is cut to the letter, byte 0x01 and the
        // backslash.
        f.setText(r.data(), t.substr(0, f.width));
        break;
      }
      // Variant 0 is the leap day itself and variant 1 is 2024-03-01. The result of dayNumber is
      // dereferenced unchecked, which holds because this date exists.
      case FieldKind::Date: f.setInt(r.data(), *dayNumber(2024, 2, 29) + variant); break;
      // Bytes count down from their maximum, while the numbers of the default case count up from
      // their minimum. Both step inward, so variant 1 is still a value the field can hold.
      case FieldKind::Byte: f.setInt(r.data(), f.maxValue() - variant); break;
      default: f.setInt(r.data(), f.minValue() + variant); break;
    }
  }
  // The line break makes the export write \x0A inside the value, which the round trip test looks
  // for. The closing number tells the memos of the two records apart.
  if (l.memo) l.memo->setText(r.data(), "first line, with a comma\nsecond line " + std::to_string(variant));
  // Numbers that are never negative, or that the screens show in fewer digits, at
  // the top of their domain; codes one of their codes.
  struct Edge {
    // An entry raises one field of one file to the top of its domain. The value stored is top less
    // variant, so with a top of 999 the two records get 999 and 998, and a unique key on that
    // field still differs.
    const char* file;
    const char* field;
    std::int64_t top;
  };
  static const Edge kEdges[] = {
      {"ACCOUNT.DAT", "ACCT_ID", 99'999'999'999},
      {"ACCOUNT.DAT", "ZIP", 99'999},
      {"ACCOUNT.DAT", "ZIP4", 9'999},
      {"ACCOUNT.DAT", "PHONE", 99'999'999'999},
      {"ACCOUNT.DAT", "INSURANCE1", 999},
      {"ACCOUNT.DAT", "INSURANCE2", 999},
      {"PATIENT.DAT", "ACCT_ID", 99'999'999'998},
      {"PATIENT.DAT", "ZIP", 99'999},
      {"PATIENT.DAT", "ZIP4", 9'999},
      {"PATIENT.DAT", "PHON_HOME", 99'999'999'999},
      {"PATIENT.DAT", "PHON_WORK", 99'999'999'999},
      {"PATIENT.DAT", "PHON_REL", 99'999'999'999},
      {"TRANSACT.DAT", "ACCT_ID", 99'999'999'998},
      {"TRANSACT.DAT", "INS_CODE", 999},
      {"DOCTOR.DAT", "ZIP", 99'999},
      {"DOCTOR.DAT", "ZIP4", 9'999},
      {"DOCTOR.DAT", "PHONE", 99'999'999'999},
      {"INSURCO.DAT", "CODE", 999},
      {"INSURCO.DAT", "ZIP", 99'999},
      {"INSURCO.DAT", "ZIP4", 9'999},
      {"INSURCO.DAT", "PHONE", 99'999'999'999},
      {"PROCED.DAT", "MED_CHRG", 99'999},
      {"MEDICAT.DAT", "CODE", 9'999},
      {"AGENDA.DAT", "ZIP", 99'999},
      {"AGENDA.DAT", "ZIP4", 9'999},
      {"AGENDA.DAT", "PHONE1", 99'999'999'999},
      {"AGENDA.DAT", "PHONE2", 99'999'999'999},
  };
  // The index from fieldIndex is used unchecked, and it is negative for a name that is no field of
  // the layout. A name in kEdges or kCodes must therefore match a field of its file exactly, and a
  // memo cannot be set this way.
  for (const Edge& e : kEdges)
    if (l.fileName == e.file)
      l.fields[static_cast<std::size_t>(l.fieldIndex(e.field))].setInt(r.data(), e.top - variant);
  // The two codes are indexed by variant, so filled takes 0 or 1 and nothing else. A third variant
  // would read past the end of this array.
  struct Code {
    const char* file;
    const char* field;
    const char* codes[2];
  };
  static const Code kCodes[] = {
      {"INSURCO.DAT", "FORM", {"M", "B"}},       {"PROCED.DAT", "TYPE", {"0", "9"}},
      {"DEFINES.DAT", "TYPE", {"E", "B"}},       {"SBILL.DAT", "TYPE", {"P", "D"}},
      {"AGENDA.DAT", "TITLE", {"Fam.", "Miss"}}, {"COMM.SET", "BAUD_RATE", {"38400", "00050"}},
      {"COMM.SET", "COM_PORT", {"4", "1"}},
  };
  for (const Code& c : kCodes)
    if (l.fileName == c.file)
      l.fields[static_cast<std::size_t>(l.fieldIndex(c.field))].setText(r.data(), c.codes[variant]);
  // The money files' codes and patient numbers as an import takes them.
  if (&l == &Transact::layout()) {
    // The patient number is built from the account number, which kEdges must have set before this
    // point. The import takes a patient number only if it is the account number with one more
    // digit: account 99999999998 gives 99999999998 * 10 + 9 = 999999999989.
    auto& t = *static_cast<Transact*>(r.data());
    t.TYPE = variant ? "A" : "P";
    t.STATUS = variant ? "*" : " ";
    t.PAT_ID = Decimal<13, 0>::fromRaw(t.ACCT_ID.raw() * 10 + 9);
  } else if (&l == &Patient::layout()) {
    auto& p = *static_cast<Patient*>(r.data());
    p.SEX = variant ? "M" : "F";
    p.PAT_ID = Decimal<13, 0>::fromRaw(p.ACCT_ID.raw() * 10 + 9);
  } else if (&l == &Account::layout()) {
    static_cast<Account*>(r.data())->SEX = variant ? "M" : " ";
  }
  return r;
}

// Writes recs to a new file of layout l in the current directory. A byte file takes the first
// record alone, and at(0) throws if there is none; for the other files an empty vector makes a
// file without records. A failed ASSERT leaves this function but not the test that called it,
// which then goes on.
void store(const Layout& l, std::vector<Rec>& recs) {
  if (l.byteFile) {
    ByteFile f;
    ASSERT_TRUE(f.create(l.fileName));
    ASSERT_TRUE(f.writeRecord(l, recs.at(0).data()));
    return;
  }
  Rec buf(l);
  RecordFile f(l, buf.data());
  Status s = f.create();
  ASSERT_TRUE(s) << s.text();
  for (Rec& r : recs) {
    // The file was bound to the storage of buf when it was constructed, and add writes what is
    // there. The record is therefore copied into that storage first; replacing the storage itself
    // would leave f pointing at the old one.
    std::memcpy(buf.data(), r.data(), l.structSize);
    s = f.add();
    ASSERT_TRUE(s) << s.text();
  }
}

// Reads the records back through the store and not through the export, so that a test can compare
// what was stored and not just its text. The checks are EXPECT because an ASSERT cannot be used in
// a function that returns a value; after a failed open the reading is still tried.
std::vector<Rec> load(const Layout& l) {
  std::vector<Rec> recs;
  Rec buf(l);
  if (l.byteFile) {
    ByteFile f;
    EXPECT_TRUE(f.open(l.fileName));
    EXPECT_TRUE(f.readRecord(l, buf.data()));
    recs.push_back(buf);
    return recs;
  }
  RecordFile f(l, buf.data());
  Status s = f.open();
  EXPECT_TRUE(s) << s.text();
  // Physical order is the order in which the records were added. The tests rely on it: they
  // compare record i with row i, and expect "Two", "One", "Zero" where a key order would give
  // another sequence. Each next refills buf, so a copy is kept for every record.
  f.setPhysical();
  while (f.next()) recs.push_back(buf);
  return recs;
}

TEST(ImportExportTest, ExportWritesHeaderAndValuesAsPlainText) {
  TempDir dir;
  const Layout& l = Patient::layout();
  // The fields set below each show one rule of the CSV form: a backslash becomes \x5C, a comma or
  // quote puts the value in quotes with inner quotes doubled, control characters become \xHH, and
  // a negative number is written as it is. The fields left alone show the blanks: an unset text or
  // date is empty, an unset number is 0.
  Rec r(l);
  auto& p = *static_cast<Patient*>(r.data());
  p.FIRST = "Ann";
  p.LAST = "O\\Neil";
  p.DOB = *dayNumber(1960, 1, 1);
  p.ACCT_ID = Decimal<11, 0>(123456789);
  p.ADDRESS = " 12 Elm St, Apt \"B\"";
  p.ZIP = 2134;
  p.PHON_HOME = Decimal<11, 0>(-5);
  p.FAMILY = "caf\xE9\t";
  p.PAT_ID = Decimal<13, 0>(1234567890);
  p.OBSERV = "x\r\ny";
  std::vector<Rec> recs{r};
  store(l, recs);

  // UTF-8 by default (code-page 0xE9 is the Greek capital theta); --bytes as bytes.
  const std::string header =
      "FIRST,LAST,SEX,DOB,ACCT_ID,ADDRESS,CITY,STATE,ZIP,ZIP4,PHON_HOME,PHON_WORK,EMPLOYMENT,RELATIVE,"
      "PHON_REL,REFER_NAME,REFER_ADDR,LAST_APPT,HABIT1,HABIT2,HABIT3,FAMILY,ALERGY_GEN,ALERGY_MED,"
      "APPT_DATE,PAT_ID,OBSERV\r\n"
      "Ann,O\\x5CNeil,,1960-01-01,123456789,\" 12 Elm St, Apt \"\"B\"\"\",,,2134,0,-5,0,,,0,,,,,,,";
  // The file is named in lower case here, although it is PATIENT.DAT on disk. The string header
  // also holds the start of the data row, up to the value before FAMILY, because the two forms of
  // the export differ from there on.
  Result res = admin({"export", "patient.dat"});
  ASSERT_EQ(res.rc, 0) << res.err;
  EXPECT_EQ(res.out, header +
                         "caf\xCE\x98"
                         "\\x09,,,,1234567890,x\\x0D\\x0Ay\r\n");
  res = admin({"export", "--bytes", "patient.dat"});
  ASSERT_EQ(res.rc, 0) << res.err;
  EXPECT_EQ(res.out, header + "caf\\xE9\\x09,,,,1234567890,x\\x0D\\x0Ay\r\n");

  // Decimals keep exactly their decimals.
  const Layout& t = Transact::layout();
  Rec tr(t);
  // A raw value counts units of the last decimal, so -1250 with two decimals is -12.50. The search
  // below includes both commas, so that a value such as -12.500 or 1-12.50 would not pass.
  static_cast<Transact*>(tr.data())->AMOUNT = Decimal<9, 2>::fromRaw(-1250);
  std::vector<Rec> trs{tr};
  store(t, trs);
  res = admin({"export", "TRANSACT.DAT", "t.csv"});
  ASSERT_EQ(res.rc, 0) << res.err;
  EXPECT_NE(readFile("t.csv").find(",-12.50,"), std::string::npos) << readFile("t.csv");
}

// The records of other files that patients' and transactions' records name.
kvt::testing::Referenced referencedBy(const Layout& l, const std::vector<Rec>& recs) {
  // A patient names an account, and a transaction names an account, a patient, a doctor and an
  // insurer. For any other layout the lists stay empty. Numbers are listed once per record, so two
  // records naming the same one list it twice.
  kvt::testing::Referenced r;
  for (const Rec& rec : recs) {
    if (&l == &Patient::layout()) r.accounts.push_back(static_cast<const Patient*>(rec.data())->ACCT_ID.raw());
    if (&l != &Transact::layout()) continue;
    const Transact& t = *static_cast<const Transact*>(rec.data());
    r.accounts.push_back(t.ACCT_ID.raw());
    r.patients.push_back(t.PAT_ID.raw());
    r.doctors.push_back(t.DOC_ID);
    r.insurers.push_back(t.INS_CODE);
  }
  return r;
}

TEST(ImportExportTest, EveryFileSurvivesExportImportExport) {
  for (const Layout* l : allLayouts())
    for (const bool bytes : {false, true}) {
      SCOPED_TRACE(l->fileName + (bytes ? " --bytes" : ""));
      auto call = [&](Args args) {
        // The option goes behind the command word, which is at index 0, so args must not be empty.
        // The lambda takes args by value, so the insertion does not reach the caller's list.
        if (bytes) args.insert(args.begin() + 1, "--bytes");
        return admin(args);
      };
      std::vector<Rec> recs;
      recs.push_back(filled(*l, 0));
      if (!l->keys.empty()) recs.push_back(filled(*l, 1));  // settings files hold one record
      std::string first;
      {
        // The source directory ends with this block, before the import. The import thus starts
        // without the exported file; if the records were still there, the rows would be counted as
        // present already and the test would show nothing.
        TempDir source;
        store(*l, recs);
        Result res = call({"export", l->fileName});
        ASSERT_EQ(res.rc, 0) << res.err;
        first = res.out;
      }
      TempDir target;
      // This must come before the import, which refuses a patient or transaction whose account,
      // for one, is not on file. For the files that name no other record the lists are empty.
      storeReferenced(referencedBy(*l, recs));
      writeFile("in.csv", first);
      Result res = call({"import", l->fileName, "in.csv"});
      ASSERT_EQ(res.rc, 0) << res.err;
      res = call({"export", l->fileName});
      ASSERT_EQ(res.rc, 0) << res.err;
      EXPECT_EQ(res.out, first);
      std::vector<Rec> back = load(*l);
      ASSERT_EQ(back.size(), recs.size());
      // Equal CSV text alone would not show a loss that the export itself makes, since it would
      // make the same one both times. So the stored records are compared with the original ones as
      // well, in the order they were added.
      for (std::size_t i = 0; i < recs.size(); ++i) EXPECT_TRUE(l->equal(back[i].data(), recs[i].data())) << i;
      if (l->memo) {
        EXPECT_NE(first.find("with a comma\\x0Asecond"), std::string::npos);
      }
    }
}

TEST(ImportExportTest, ImportAddsAfterTheRecordsThere) {
  TempDir dir;
  const Layout& l = Account::layout();
  // The rows stand in neither number nor name order, so the order checked at the end can come only
  // from adding them in turn. The second CSV has its columns in another order and ends its lines
  // with CR LF, while this one has LF alone.
  writeFile("a.csv",
            "ACCT_ID,LAST,FIRST,ADDRESS,CITY,STATE,ZIP,ZIP4,PHONE,SEX,EMPLOYMENT,CHARGES,PAYMENTS,"
            "INSURANCE1,INSURANCE2\n"
            "2,Two,,,,,,,,,,,,,\n"
            "1,One,,,,,,,,,,,-0.5,,\n");
  Result res = admin({"import", "ACCOUNT.DAT", "a.csv"});  // creates the file
  ASSERT_EQ(res.rc, 0) << res.err;
  writeFile("b.csv",
            "ACCT_ID,ADDRESS,CITY,STATE,ZIP,ZIP4,PHONE,FIRST,LAST,SEX,EMPLOYMENT,CHARGES,PAYMENTS,"
            "INSURANCE1,INSURANCE2\r\n"
            "0,,,,,,,,Zero,,,,,,\r\n");
  res = admin({"import", "ACCOUNT.DAT", "b.csv"});
  ASSERT_EQ(res.rc, 0) << res.err;
  std::vector<std::string> order;
  for (Rec& r : load(l)) order.push_back(std::string(static_cast<Account*>(r.data())->LAST.trimmed()));
  EXPECT_EQ(order, (std::vector<std::string>{"Two", "One", "Zero"}));
  // An amount may be given with fewer decimals than the field has: -0.5 in a field with two
  // decimals is stored as -50 hundredths.
  EXPECT_EQ(static_cast<Account*>(load(l)[1].data())->PAYMENTS.raw(), -50);
}

// A CSV of layout l: the header in layout order and one row per entry, each field
// "1" (texts "X", dates a valid date) unless the entry gives it; the coded fields
// of the money files one of their codes and a patient number its account's.
const std::map<std::string, std::string> kInDomain = {{"SEX", "F"}, {"TYPE", "C"}, {"STATUS", "*"}, {"PAT_ID", "10"}};
// The coded texts of the other files, one of their codes.
const std::map<std::pair<std::string, std::string>, std::string> kCodeOf = {
    {{"INSURCO.DAT", "FORM"}, "G"},  {{"PROCED.DAT", "TYPE"}, "6"},    {{"DEFINES.DAT", "TYPE"}, "B"},
    {{"SBILL.DAT", "TYPE"}, "D"},    {{"AGENDA.DAT", "TITLE"}, "Dr."}, {{"COMM.SET", "BAUD_RATE"}, "02400"},
    {{"COMM.SET", "COM_PORT"}, "1"},
};

// A CSV of the file of l whose rows give every field they do not name a value in
// its domain (a code the file takes, a text, a date, a number).
std::string domainCsvOf(const Layout& l, const std::vector<std::map<std::string, std::string>>& rows) {
  // With no rows the result is the header alone, which the tests use to build broken files by
  // hand. A name in a row that is no column of the layout is dropped without a word, so a misspelt
  // one leaves the default value in place.
  std::vector<std::string> header;
  for (const FieldDesc& f : l.fields) header.push_back(f.name);
  if (l.memo) header.push_back(l.memo->name);
  std::string text = csvRecord(header);
  for (const auto& given : rows) {
    std::vector<std::string> row;
    for (const std::string& name : header) {
      // The index is negative for the memo, which is a column of the CSV but not one of the
      // fields. The test of i < 0 further down therefore has to come before the field is looked
      // up.
      int i = l.fieldIndex(name);
      auto it = given.find(name);
      auto code = kInDomain.find(name);
      // The first match wins: the given value, then the codes of the money files, then those of
      // the other files, then a value by the kind of field. The money files need the check of the
      // layout because TYPE is also a column elsewhere with other codes: in PROCED.DAT it falls
      // through to "6". The default PAT_ID 10 fits the default ACCT_ID 1.
      if (it != given.end()) row.push_back(it->second);
      else if (code != kInDomain.end() &&
               (&l == &Account::layout() || &l == &Patient::layout() || &l == &Transact::layout()))
        row.push_back(code->second);
      else if (auto other = kCodeOf.find({l.fileName, name}); other != kCodeOf.end()) row.push_back(other->second);
      else if (i < 0 || l.fields[static_cast<std::size_t>(i)].isText()) row.push_back("X");
      else row.push_back(l.fields[static_cast<std::size_t>(i)].kind == FieldKind::Date ? "2001-02-03" : "1");
    }
    text += csvRecord(row);
  }
  return text;
}

// Two tests share this type. The first needs a message in each case; in the second an empty one
// means that the rows are good. A message is searched for with a line feed behind it, so it must
// reach to the end of its line.
struct BadImport {
  const char* name;
  const Layout* layout;
  std::string csv;
  std::string message;  // one line of the report
};

TEST(ImportErrorsTest, EachBadRowIsReportedByLineAndNothingIsWritten) {
  const Layout& acc = Account::layout();
  const Layout& pat = Patient::layout();
  const std::string accHeader = domainCsvOf(acc, {});
  const std::vector<BadImport> cases = {
      {"missing column", &acc, "ACCT_ID,LAST\r\n1,x\r\n", "A.CSV:1: column ADDRESS missing"},
      {"unknown column", &acc, "NAME," + accHeader, "A.CSV:1: unknown column \"NAME\""},
      {"column twice", &acc, "LAST," + accHeader, "A.CSV:1: column LAST twice"},
      {"text too long", &acc, domainCsvOf(acc, {{{"ACCT_ID", "1"}}, {{"ACCT_ID", "2"}, {"LAST", "Abcdefghijklmnopq"}}}),
       "A.CSV:3: LAST: \"Abcdefghijklmnopq\" is 17 characters, the field holds 16"},
      {"integer out of range", &acc, domainCsvOf(acc, {{{"ZIP", "123456789012"}}}),
       "A.CSV:2: ZIP: 123456789012 is out of range"},
      {"short out of range", &acc, domainCsvOf(acc, {{{"INSURANCE1", "32768"}}}),
       "A.CSV:2: INSURANCE1: 32768 is out of range"},
      {"decimal out of range", &acc, domainCsvOf(acc, {{{"CHARGES", "-100000000000"}}}),
       "A.CSV:2: CHARGES: -100000000000 is out of range"},
      {"too many decimals", &acc, domainCsvOf(acc, {{{"PAYMENTS", "1.005"}}}),
       "A.CSV:2: PAYMENTS: 1.005 has more than 2 decimals"},
      {"not a number", &acc, domainCsvOf(acc, {{{"ZIP", "12a"}}}), "A.CSV:2: ZIP: 12a is not a number"},
      {"bad escape", &acc, domainCsvOf(acc, {{{"CITY", "a\\qb"}}}),
       "A.CSV:2: CITY: backslash not followed by xHH in \"a\\qb\""},
      {"bad date", &pat, domainCsvOf(pat, {{{"DOB", "2023-02-29"}}}),
       "A.CSV:2: DOB: 2023-02-29 is not a date (yyyy-mm-dd)"},
      {"field count", &acc, accHeader + "1,2,3\r\n", "A.CSV:2: 3 fields, the header has 15"},
      {"malformed quote, after a row spanning lines", &acc,
       domainCsvOf(acc, {{{"ADDRESS", "two\nlines"}}}) + "\"open\r\n", "A.CSV:4: quoted field not closed"},
      {"bad row after a row spanning lines", &acc,
       domainCsvOf(acc, {{{"ADDRESS", "two\nlines"}}, {{"ACCT_ID", "2"}, {"ZIP", "x"}}}),
       "A.CSV:4: ZIP: x is not a number"},
      {"duplicate inside the CSV", &acc,
       domainCsvOf(acc, {{{"ACCT_ID", "7"}, {"LAST", "A"}}, {{"ACCT_ID", "7"}, {"LAST", "B"}}}),
       "A.CSV:3: ACCT_KEY: duplicate of line 2"},
      {"case-folded duplicate inside the CSV", &acc,
       domainCsvOf(acc, {{{"ACCT_ID", "7"}, {"LAST", "Jones"}, {"FIRST", "Bo"}},
                         {{"ACCT_ID", "7"}, {"LAST", "JONES "}, {"FIRST", "bO"}}}),
       "A.CSV:3: NAME_KEY: duplicate of line 2"},
      {"duplicate of a record there", &acc, domainCsvOf(acc, {{{"ACCT_ID", "8"}}, {{"ACCT_ID", "100"}}}),
       "A.CSV:3: ACCT_KEY: duplicate of record 1 of ACCOUNT.DAT"},
      {"case-folded duplicate of a record there", &acc,
       domainCsvOf(acc, {{{"ACCT_ID", "100"}, {"LAST", "SMITH"}, {"FIRST", "ann"}}}),
       "A.CSV:2: NAME_KEY: duplicate of record 1 of ACCOUNT.DAT"},
      {"unique keys of other files", &pat, domainCsvOf(pat, {{{"PAT_ID", "11"}}, {{"PAT_ID", "11"}}}),
       "A.CSV:3: PAT_KEY: duplicate of line 2"},
  };
  // Each case into a file with a record (rows added one by one) and, unless it is
  // about that record, into an empty file (a bulk load).
  for (const BadImport& c : cases) {
    for (bool empty : {false, true}) {
      const Layout& l = *c.layout;
      // A message that ends in "of ACCOUNT.DAT" is about the stored record, so the case would not
      // be refused with an empty file. It runs once, while the other cases run twice.
      if (empty && c.message.find(" of " + l.fileName) != std::string::npos) continue;
      SCOPED_TRACE(std::string(c.name) + (empty ? ", into an empty file" : ""));
      TempDir dir;
      // For the account cases this becomes the record that the last duplicates hit. For the
      // patient cases it stays as constructed and just makes the file one that is not empty.
      Rec existing(l);
      if (&l == &acc) {
        auto& a = *static_cast<Account*>(existing.data());
        a.ACCT_ID = Decimal<11, 0>(100);
        a.LAST = "Smith";
        a.FIRST = "Ann";
      }
      std::vector<Rec> recs;
      if (!empty) recs.push_back(existing);
      store(l, recs);
      const std::string before = readFile(l.fileName);
      writeFile("A.CSV", c.csv);
      Result res = admin({"import", l.fileName, "A.CSV"});
      EXPECT_EQ(res.rc, 1);
      EXPECT_NE(res.err.find(c.message + "\n"), std::string::npos) << res.err;
      // The file is compared byte for byte and not by its number of records. A row added and then
      // removed, or any other trace of the refused import, would show here.
      EXPECT_EQ(readFile(l.fileName), before);
    }
  }
}

// Values a field can hold but the books cannot: refused with file and line, and
// nothing of the CSV kept; the edges of each domain are taken. An empty message:
// the row is imported.
TEST(ImportErrorsTest, ValuesOutsideTheirDomainAreRefused) {
  const Layout& acc = Account::layout();
  const Layout& pat = Patient::layout();
  const Layout& tra = Transact::layout();
  const Layout& ins = InsuranceCo::layout();
  const Layout& sbill = SuperbillLine::layout();
  const Layout& def = Definition::layout();
  const Layout& pro = Procedure::layout();
  const Layout& med = Medication::layout();
  const Layout& clt = Contact::layout();
  const Layout& doc = Doctor::layout();
  const Layout& comm = CommSet::layout();
  using Row = std::map<std::string, std::string>;
  // A row takes the defaults for whatever it leaves out, so good rows in one CSV must differ in
  // their unique key themselves; that is why some give TRAN, PROC or CODE as well. For the patient
  // numbers the last digit is cut before comparing: 13 belongs to account 1 and not 2, and 61 to
  // account 6 and not 5. A DATE of 20290601 is refused for its range, not its form, while an empty
  // one is taken.
  const std::vector<BadImport> cases = {
      {"day number past 2099", &tra, domainCsvOf(tra, {Row{{"DATE", "20290601"}}}),
       "A.CSV:2: DATE: 20290601 is outside 1900-01-01 to 2099-12-31"},
      {"the date of day 0", &tra, domainCsvOf(tra, {Row{}, Row{{"DATE", "1800-12-28"}, {"TRAN", "2"}}}),
       "A.CSV:3: DATE: 1800-12-28 is outside 1900-01-01 to 2099-12-31"},
      {"a negative day", &pat, domainCsvOf(pat, {Row{{"DOB", "1700-01-01"}}}),
       "A.CSV:2: DOB: 1700-01-01 is outside 1900-01-01 to 2099-12-31"},
      {"the day before 1900", &pat, domainCsvOf(pat, {Row{{"LAST_APPT", "1899-12-31"}}}),
       "A.CSV:2: LAST_APPT: 1899-12-31 is outside 1900-01-01 to 2099-12-31"},
      {"the day after 2099", &pat, domainCsvOf(pat, {Row{{"APPT_DATE", "2100-01-01"}}}),
       "A.CSV:2: APPT_DATE: 2100-01-01 is outside 1900-01-01 to 2099-12-31"},
      {"the first and last days", &pat, domainCsvOf(pat, {Row{{"DOB", "1900-01-01"}, {"APPT_DATE", "2099-12-31"}}}),
       ""},
      {"no date", &tra, domainCsvOf(tra, {Row{{"DATE", ""}}}), ""},
      {"a transaction type", &tra, domainCsvOf(tra, {Row{{"TYPE", "Z"}}}),
       "A.CSV:2: TYPE: \"Z\" is not \"C\", \"P\" or \"A\""},
      {"a type in lower case", &tra, domainCsvOf(tra, {Row{{"TYPE", "p"}}}),
       "A.CSV:2: TYPE: \"p\" is not \"C\", \"P\" or \"A\""},
      {"each type", &tra,
       domainCsvOf(tra, {Row{{"TYPE", "C"}}, Row{{"TYPE", "P"}, {"TRAN", "2"}}, Row{{"TYPE", "A"}, {"TRAN", "3"}}}),
       ""},
      {"a status", &tra, domainCsvOf(tra, {Row{{"STATUS", "X"}}}), "A.CSV:2: STATUS: \"X\" is not blank or \"*\""},
      {"pending", &tra, domainCsvOf(tra, {Row{{"STATUS", ""}}}), ""},
      {"a transaction of another account's patient", &tra, domainCsvOf(tra, {Row{{"ACCT_ID", "2"}, {"PAT_ID", "13"}}}),
       "A.CSV:2: PAT_ID: 13 is not a patient of account 2 (ACCT_ID)"},
      {"a patient of another account", &pat, domainCsvOf(pat, {Row{}, Row{{"ACCT_ID", "5"}, {"PAT_ID", "61"}}}),
       "A.CSV:3: PAT_ID: 61 is not a patient of account 5 (ACCT_ID)"},
      {"a patient's sex", &pat, domainCsvOf(pat, {Row{{"SEX", "X"}}}),
       "A.CSV:2: SEX: \"X\" is not \"M\", \"F\" or blank"},
      {"an account's sex", &acc, domainCsvOf(acc, {Row{{"SEX", "m"}}}),
       "A.CSV:2: SEX: \"m\" is not \"M\", \"F\" or blank"},
      {"sex not known", &acc, domainCsvOf(acc, {Row{{"SEX", ""}}}), ""},
      {"a negative account number", &acc, domainCsvOf(acc, {Row{{"ACCT_ID", "-5"}}}),
       "A.CSV:2: ACCT_ID: -5 is outside 0 to 99999999999"},
      {"an insurer code of four digits", &acc, domainCsvOf(acc, {Row{{"INSURANCE2", "1000"}}}),
       "A.CSV:2: INSURANCE2: 1000 is outside 0 to 999"},
      {"a negative insurer code", &ins, domainCsvOf(ins, {Row{{"CODE", "-1"}}}),
       "A.CSV:2: CODE: -1 is outside 0 to 999"},
      {"a claim form type", &ins, domainCsvOf(ins, {Row{{"FORM", "g"}}}),
       "A.CSV:2: FORM: \"g\" is not \"G\", \"B\", \"M\" or blank"},
      {"each claim form type", &ins,
       domainCsvOf(ins, {Row{{"CODE", "1"}, {"FORM", "G"}}, Row{{"CODE", "2"}, {"FORM", "B"}},
                         Row{{"CODE", "3"}, {"FORM", "M"}}, Row{{"CODE", "999"}, {"FORM", ""}}}),
       ""},
      {"a superbill line of type X", &sbill, domainCsvOf(sbill, {Row{{"TYPE", "X"}}}),
       "A.CSV:2: TYPE: \"X\" is not \"D\" or \"P\""},
      {"a superbill line of type d", &sbill, domainCsvOf(sbill, {Row{{"TYPE", "d"}}}),
       "A.CSV:2: TYPE: \"d\" is not \"D\" or \"P\""},
      {"both superbill line types", &sbill, domainCsvOf(sbill, {Row{{"TYPE", "D"}}, Row{{"TYPE", "P"}}}), ""},
      {"a definition of type Z", &def, domainCsvOf(def, {Row{{"TYPE", "Z"}}}),
       "A.CSV:2: TYPE: \"Z\" is not \"B\", \"G\", \"M\", \"C\", \"H\", \"A\", \"U\" or \"E\""},
      {"a definition of type b", &def, domainCsvOf(def, {Row{{"CODE", "A"}}, Row{{"TYPE", "b"}}}),
       "A.CSV:3: TYPE: \"b\" is not \"B\", \"G\", \"M\", \"C\", \"H\", \"A\", \"U\" or \"E\""},
      {"each definition type", &def,
       domainCsvOf(def, {Row{{"TYPE", "B"}}, Row{{"TYPE", "G"}}, Row{{"TYPE", "M"}}, Row{{"TYPE", "C"}},
                         Row{{"TYPE", "H"}}, Row{{"TYPE", "A"}}, Row{{"TYPE", "U"}}, Row{{"TYPE", "E"}}}),
       ""},
      {"a procedure type X", &pro, domainCsvOf(pro, {Row{{"TYPE", "X"}}}),
       "A.CSV:2: TYPE: \"X\" is not \"1\", \"2\", \"4\", \"5\", \"6\", \"8\", \"9\", \"0\" or blank"},
      {"a procedure type 3, which has no entry", &pro, domainCsvOf(pro, {Row{{"TYPE", "3"}}}),
       "A.CSV:2: TYPE: \"3\" is not \"1\", \"2\", \"4\", \"5\", \"6\", \"8\", \"9\", \"0\" or blank"},
      {"a procedure type left unchosen", &pro, domainCsvOf(pro, {Row{{"TYPE", ""}}}), ""},
      {"a charge of -5", &pro, domainCsvOf(pro, {Row{{"MED_CHRG", "-5"}}}),
       "A.CSV:2: MED_CHRG: -5 is outside 0 to 99999"},
      {"a charge of six digits", &pro, domainCsvOf(pro, {Row{{"MED_CHRG", "100000"}}}),
       "A.CSV:2: MED_CHRG: 100000 is outside 0 to 99999"},
      {"the charges the form shows", &pro,
       domainCsvOf(pro, {Row{{"PROC", "A"}, {"MED_CHRG", "0"}}, Row{{"PROC", "B"}, {"MED_CHRG", "99999"}}}), ""},
      {"medication number 0", &med, domainCsvOf(med, {Row{{"CODE", "0"}}}), "A.CSV:2: CODE: 0 is outside 1 to 9999"},
      {"medication number -3", &med, domainCsvOf(med, {Row{{"CODE", "-3"}}}), "A.CSV:2: CODE: -3 is outside 1 to 9999"},
      {"medication numbers of one to four digits", &med,
       domainCsvOf(med, {Row{{"CODE", "1"}, {"MEDICATION", "A"}}, Row{{"CODE", "9999"}, {"MEDICATION", "B"}}}), ""},
      {"a contact's title", &clt, domainCsvOf(clt, {Row{{"TITLE", "Sir"}}}),
       "A.CSV:2: TITLE: \"Sir\" is not \"Mr.\", \"Mrs.\", \"Ms.\", \"Miss\", \"Dr.\", \"MD\", \"DDS\", \"Fam.\" or "
       "blank"},
      {"a contact's ZIP code of six digits", &clt, domainCsvOf(clt, {Row{{"ZIP", "100000"}}}),
       "A.CSV:2: ZIP: 100000 is outside 0 to 99999"},
      {"a negative telephone", &clt, domainCsvOf(clt, {Row{{"PHONE2", "-2125550100"}}}),
       "A.CSV:2: PHONE2: -2125550100 is outside 0 to 99999999999"},
      {"every title and none", &clt,
       domainCsvOf(clt, {Row{{"TITLE", "Mr."}}, Row{{"TITLE", "Mrs."}}, Row{{"TITLE", "Ms."}}, Row{{"TITLE", "Miss"}},
                         Row{{"TITLE", "Dr."}}, Row{{"TITLE", "MD"}}, Row{{"TITLE", "DDS"}}, Row{{"TITLE", "Fam."}},
                         Row{{"TITLE", ""}}}),
       ""},
      {"a doctor's negative ZIP code", &doc, domainCsvOf(doc, {Row{{"ZIP", "-1"}}}),
       "A.CSV:2: ZIP: -1 is outside 0 to 99999"},
      {"a modem rate not in the table", &comm, domainCsvOf(comm, {Row{{"BAUD_RATE", "02401"}}}),
       "A.CSV:2: BAUD_RATE: \"02401\" is not \"38400\", \"19200\", \"09600\", \"07200\", \"04800\", \"03600\", "
       "\"02400\", \"02000\", \"01800\", \"01200\", \"00600\", \"00300\", \"00150\", \"00110\", \"00075\", \"00050\" "
       "or "
       "blank"},
      {"a serial port COM5", &comm, domainCsvOf(comm, {Row{{"COM_PORT", "5"}}}),
       "A.CSV:2: COM_PORT: \"5\" is not \"1\", \"2\", \"3\", \"4\" or blank"},
      {"modem settings not set", &comm, domainCsvOf(comm, {Row{{"BAUD_RATE", ""}, {"COM_PORT", ""}}}), ""},
  };
  // A refused case must leave the file as it was and without records. An accepted one must leave
  // at least one record, so that an import that returns 0 but adds nothing fails as well.
  for (const BadImport& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The account, patient, doctor and insurer the rows name by default.
    if (c.layout == &pat || c.layout == &tra) storeReferenced({{1}, {}, {1}, {1}});
    std::vector<Rec> none;
    // The file is made empty beforehand, so the cases meet no duplicate of a stored record and the
    // bytes before and after can be compared.
    if (!c.layout->byteFile) store(*c.layout, none);  // a byte file is made by the import
    const std::string before = c.layout->byteFile ? "" : readFile(c.layout->fileName);
    writeFile("A.CSV", c.csv);
    Result res = admin({"import", c.layout->fileName, "A.CSV"});
    if (c.message.empty()) {
      EXPECT_EQ(res.rc, 0) << res.err;
      EXPECT_FALSE(load(*c.layout).empty());
      continue;
    }
    EXPECT_EQ(res.rc, 1);
    EXPECT_NE(res.err.find(c.message + "\n"), std::string::npos) << res.err;
    EXPECT_EQ(res.err.find("A.CSV:" + std::string(c.message.find("A.CSV:2:") == 0 ? "3" : "2") + ":"),
              std::string::npos)
        << "only the bad row is reported: " << res.err;
    if (c.layout->byteFile) {
      // The import itself would have created this file, so a refused one must leave none behind.
      // There is nothing to compare or load in that case, hence the continue.
      EXPECT_FALSE(std::filesystem::exists(c.layout->fileName));
      continue;
    }
    EXPECT_EQ(readFile(c.layout->fileName), before);
    EXPECT_TRUE(load(*c.layout).empty());
  }
}

TEST(ImportErrorsTest, AFailedImportCreatesNoFile) {
  TempDir dir;
  const Layout& acc = Account::layout();
  // Both rows are well formed, and just the second clashes with the first on the account number.
  // The refusal thus comes from the keys and not from reading a value, and still no file may
  // remain.
  writeFile("a.csv", domainCsvOf(acc, {{{"ACCT_ID", "1"}}, {{"ACCT_ID", "1"}}}));
  EXPECT_EQ(admin({"import", "ACCOUNT.DAT", "a.csv"}).rc, 1);
  EXPECT_FALSE(std::filesystem::exists("ACCOUNT.DAT"));
}

TEST(ImportExportTest, CommSetIsOneRowOfTwelveBytes) {
  TempDir dir;
  const Layout& l = CommSet::layout();
  writeFile("c.csv", "DIAL_PREFIX,AREA_CODE,COM_PORT,BAUD_RATE\n9,212,2,02400\n");
  Result res = admin({"import", "COMM.SET", "c.csv"});
  ASSERT_EQ(res.rc, 0) << res.err;
  // The columns of the CSV are in reverse order, but the record keeps its own: BAUD_RATE "02400",
  // COM_PORT "2", AREA_CODE "212" and DIAL_PREFIX "9" filled with two blanks, which is 5 + 1 + 3 +
  // 3 = 12 bytes.
  EXPECT_EQ(readFile("COMM.SET"), "0240022129  ");

  // Both rows are good by themselves, so the refusal is for their number and the message names the
  // file without a line. The next CSV fails for a value, an area code of four digits. The bytes
  // are checked after both.
  writeFile("two.csv", domainCsvOf(l, {{{"BAUD_RATE", "02400"}}, {{"BAUD_RATE", "09600"}}}));
  res = admin({"import", "COMM.SET", "two.csv"});
  EXPECT_EQ(res.rc, 1);
  EXPECT_NE(res.err.find("two.csv: 2 data rows; COMM.SET takes exactly one\n"), std::string::npos) << res.err;
  writeFile("long.csv", domainCsvOf(l, {{{"AREA_CODE", "1234"}}}));
  EXPECT_EQ(admin({"import", "COMM.SET", "long.csv"}).rc, 1);
  EXPECT_EQ(readFile("COMM.SET"), "0240022129  ");

  writeFile("COMM.SET", "024");  // a short file reads blank where it ends
  res = admin({"export", "COMM.SET"});
  ASSERT_EQ(res.rc, 0) << res.err;
  // The export writes what it finds and does not check it against the codes: "024" is no rate that
  // an import would take. The fields beyond the end of the file come out empty.
  EXPECT_EQ(res.out, "BAUD_RATE,COM_PORT,AREA_CODE,DIAL_PREFIX\r\n024,,,\r\n");
}

TEST(ImportExportTest, ASettingsImportReplacesTheRecordTheProgramsRead) {
  TempDir dir;
  std::string header;
  for (const FieldDesc& f : PrintSet::layout().fields) header += (header.empty() ? "" : ",") + f.name;
  // The value is the first of 19, so 18 commas follow it. In the CSV it is the text \x1B and two
  // characters; the import turns it into three bytes, which the comparison with WIDE_ON confirms.
  writeFile("p1.csv", header + "\n" + "\\x1BW1" + std::string(18, ',') + "\n");
  ASSERT_EQ(admin({"import", "PRINT.SET", "p1.csv"}).rc, 0);
  writeFile("p2.csv", header + "\n" + "\\x1BW2" + std::string(18, ',') + "\n");
  Result res = admin({"import", "PRINT.SET", "p2.csv"});
  ASSERT_EQ(res.rc, 0) << res.err;
  std::vector<Rec> recs = load(PrintSet::layout());
  // One record after two imports shows that the second took the place of the first. A file with
  // keys would hold both rows at this point.
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(static_cast<PrintSet*>(recs[0].data())->CODEGRP.WIDE_ON, "\x1BW2");
  writeFile("two.csv", header + "\n" + std::string(18, ',') + "\n" + std::string(18, ',') + "\n");
  EXPECT_EQ(admin({"import", "PRINT.SET", "two.csv"}).rc, 1);
}

TEST(ImportExportTest, WrongCallsExplainThemselvesWithStatusTwo) {
  TempDir dir;
  // Failures of the files themselves are status 1.
  EXPECT_EQ(admin({"export", "ACCOUNT.DAT"}).rc, 1);
  // This and the export above must run before ACCOUNT.DAT is created below. Status 1 is for a call
  // that is correct but whose file is not there; the cases further down are wrong as calls and
  // give 2.
  EXPECT_EQ(admin({"import", "ACCOUNT.DAT", "missing.csv"}).rc, 1);

  std::vector<Rec> none;
  // The file has to exist for the first case, where the CSV is the same file under another
  // spelling. Comparing the two names as text would not catch that, and the export would write
  // over its own source; the bytes are compared again at the end.
  store(Account::layout(), none);
  const std::string before = readFile("ACCOUNT.DAT");
  const std::vector<std::pair<Args, std::string>> cases = {
      {{"export", "ACCOUNT.DAT", "./ACCOUNT.DAT"}, "the CSV would overwrite ACCOUNT.DAT"},
      {{"export"}, "export takes FILE and an optional CSV"},
      {{"export", "ACCOUNT.DAT", "a", "b"}, "export takes FILE and an optional CSV"},
      {{"import", "ACCOUNT.DAT"}, "import takes FILE and CSV"},
      {{"export", "NOPE.DAT"}, "unknown file 'NOPE.DAT'; the files are ACCOUNT.DAT, PATIENT.DAT"},
      {{"import", "ACC.DAT", "x.csv"}, "unknown file 'ACC.DAT'"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    Result res = admin(args);
    EXPECT_EQ(res.rc, 2);
    EXPECT_NE(res.err.find(message), std::string::npos) << res.err;
    EXPECT_NE(res.err.find("usage: kvt-admin export [--bytes | --bom] FILE [CSV]"), std::string::npos);
  }
  EXPECT_EQ(readFile("ACCOUNT.DAT"), before);
  // Help that was asked for goes to standard output with status 0, while the usage text after a
  // wrong call goes to the error output.
  Result help = admin({"import", "--help"});
  EXPECT_EQ(help.rc, 0);
  EXPECT_NE(help.out.find("exactly once each, in any order"), std::string::npos);
}

TEST(ImportExportTest, AWrongOwnerPasswordIsRefusedWithoutShowingIt) {
  TempDir dir;
  const char* saved = std::getenv("KVT_OWNER_PASSWORD");
  // The value is copied at once because setenv may make the pointer from getenv invalid. After
  // this, saved serves just to tell whether the variable was set at all.
  std::string old = saved ? saved : "";
  ::setenv("KVT_OWNER_PASSWORD", "RIGHTPW", 1);
  std::vector<Rec> recs{filled(LogoSet::layout(), 0)};
  // The file is written under the first password and then exported under the second, so the order
  // of the two setenv calls around this line is what makes the export fail.
  store(LogoSet::layout(), recs);
  ::setenv("KVT_OWNER_PASSWORD", "WRONGPW", 1);
  Result res = admin({"export", "LOGO.SET"});
  // The environment belongs to the whole process, so it is put back before the checks, and a
  // variable that was not set is removed again instead of being left empty. Tests that run later
  // would otherwise use the wrong password.
  if (saved) ::setenv("KVT_OWNER_PASSWORD", old.c_str(), 1);
  else ::unsetenv("KVT_OWNER_PASSWORD");
  EXPECT_EQ(res.rc, 1);
  EXPECT_NE(res.err.find("LOGO.SET"), std::string::npos) << res.err;
  // Both passwords end in the same two letters, so this one search finds either of them in the
  // message. The message must still name the file, and nothing may have been exported.
  EXPECT_EQ(res.err.find("PW"), std::string::npos) << res.err;
  EXPECT_EQ(res.out, "");
}

}  // namespace
}  // namespace kvt::admin
