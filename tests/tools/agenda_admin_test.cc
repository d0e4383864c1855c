// kvt-admin and the agenda's files: AGENDA.DAT imported from a CSV typed by hand
// (memo, dates, phone numbers, two contacts with the same ZIP and last name) and
// exported to the same text (CSV lines end in CR LF); COMM.SET the same way; and the demo office's
// contacts and form letter, as the agenda's printouts need them.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "runtime/base/date.h"
#include "runtime/store/bytefile.h"
#include "runtime/store/store.h"
#include "shared/records/agenda.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "tools/admin/demo_agenda.h"
#include "tools/admin_harness.h"

namespace kvt::admin {
namespace {

using kvt::testing::readFile;
using kvt::testing::TempDir;
using kvt::testing::writeFile;

// The columns follow the layout, with the memo last. A zero number is written as 0 but a missing
// date as an empty field, and Boston's ZIP is 2134 because a number keeps no leading zero. The
// line break in Peter's memo is spelled \x0A, so a record stays on one CSV line; the comma before
// it is what calls for the quotes.
const char kContacts[] =
    "FIRST,LAST,DOB,TITLE,COMPANY,POSITION,ADDRESS,CITY,STATE,ZIP,ZIP4,COUNTRY,PHONE1,PHONE2,KEYWORD,OBSERVATII\r\n"
    "Peter,Lange,1961-04-30,Mr.,,,7 Harbor View,Milwaukee,WI,53202,56,USA,4145550240,0,FRIEND,"
    "\"Call after 6,\\x0Anot on Sundays\"\r\n"
    "Anna,Lange,,Mrs.,,,7 Harbor View,Milwaukee,WI,53202,56,USA,4145550240,0,FRIEND,\r\n"
    "Alan,Feldman,,MD,Feldman Cardiology,Owner,220 N. Fifth Street,Springfield,IL,62701,1306,USA,2175550130,"
    "99999999999,DOCTOR,Referrals\r\n"
    "Kenji,Sato,,,,,40 Maple Court,Boston,MA,2134,0,USA,0,0,,\r\n";

// The round trip alone would miss an import and an export that err in the same way, so the stored
// fields are read back as well.
TEST(AgendaAdminTest, ContactsImportWithTheirMemoAndExportToTheSameText) {
  TempDir dir;
  ASSERT_EQ(admin({"init"}).rc, 0);
  writeFile("contacts.csv", kContacts);
  Result res = admin({"import", "AGENDA.DAT", "contacts.csv"});
  ASSERT_EQ(res.rc, 0) << res.err;
  res = admin({"export", "AGENDA.DAT"});
  ASSERT_EQ(res.rc, 0) << res.err;
  EXPECT_EQ(res.out, kContacts);

  // Read the way the printouts read them: ZIP order, equal keys in record order.
  Contact CLT;
  // The file is bound to CLT: next() and get() fill it, and get() takes its key values from it.
  RecordFile agenda(CLT);
  ASSERT_TRUE(agenda.open());
  agenda.set(CLT_ZIP_KEY);
  std::string order;
  while (agenda.next()) order += std::string(CLT.FIRST.trimmed()) + " ";
  // 2134, 53202 twice, then 62701. Peter stays ahead of Anna because he was imported first;
  // ordering by first name would swap them.
  EXPECT_EQ(order, "Kenji Peter Anna Alan ");
  CLT.ZIP = 53202;
  CLT.LAST = "Lange";
  // Two records match 53202 and Lange; the first, Peter's, must come back, as Anna's has neither
  // memo nor birth date.
  ASSERT_TRUE(agenda.get(CLT_ZIP_KEY));
  EXPECT_EQ(CLT.OBSERVATII.trimmed(), "Call after 6,\nnot on Sundays");
  EXPECT_EQ(CLT.DOB, *dayNumber(1961, 4, 30));
  // Larger than a signed 32-bit integer can hold (2147483647).
  EXPECT_EQ(CLT.PHONE1.raw(), 4145550240);
}

TEST(AgendaAdminTest, TheModemSettingsImportAndExport) {
  TempDir dir;
  ASSERT_EQ(admin({"init"}).rc, 0);
  const std::string csv = "BAUD_RATE,COM_PORT,AREA_CODE,DIAL_PREFIX\r\n02400,1,217,\"9,\"\r\n";
  writeFile("comm.csv", csv);
  Result res = admin({"import", "COMM.SET", "comm.csv"});
  ASSERT_EQ(res.rc, 0) << res.err;
  // Fixed widths without separators or line end: 02400, 1, 217, then the prefix padded to three
  // characters. The export drops that padding again.
  EXPECT_EQ(readFile("COMM.SET"),
            "024001217"
            "9, ");
  res = admin({"export", "COMM.SET"});
  ASSERT_EQ(res.rc, 0) << res.err;
  EXPECT_EQ(res.out, csv);
}

TEST(AgendaAdminTest, TheDemoOfficeHasContactsForEveryPrintoutAndALetter) {
  TempDir dir;
  Result res = admin({"demo", "."});
  ASSERT_EQ(res.rc, 0) << res.err;
  EXPECT_NE(res.out.find(std::string("the form letter ") + kDemoLetter), std::string::npos) << res.out;

  const std::string letter = readFile(kDemoLetter);
  for (const char* code : {"##@1", "##@2", "##@3", "##@4", "Dear ##&1\r\n"})
    EXPECT_NE(letter.find(code), std::string::npos) << code;

  Contact CLT;
  RecordFile agenda(CLT);
  ASSERT_TRUE(agenda.open());
  int contacts = 0, withCompany = 0, withZip4 = 0;
  std::set<std::string> titles, keywords, states;
  std::map<std::pair<Long, std::string>, int> sameZipAndLast;
  agenda.setPhysical();
  while (agenda.next()) {
    ++contacts;
    withCompany += !CLT.COMPANY.blank();
    withZip4 += CLT.ZIP4 != 0;
    // Trimmed, so a contact without a title enters the set as "", which the list of titles below
    // expects.
    titles.insert(std::string(CLT.TITLE.trimmed()));
    keywords.insert(std::string(CLT.KEYWORD.trimmed()));
    states.insert(CLT.STATE.str());
    ++sameZipAndLast[{CLT.ZIP, CLT.LAST.str()}];
  }
  EXPECT_GE(contacts, 50);
  EXPECT_LE(contacts, 70);
  EXPECT_GT(withCompany, 0);
  // Strictly between none and all, so contacts with and without a company both occur; the same
  // goes for ZIP4.
  EXPECT_LT(withCompany, contacts);
  EXPECT_GT(withZip4, 0);
  EXPECT_LT(withZip4, contacts);
  for (const char* t : {"", "Mr.", "Mrs.", "Ms.", "Miss", "Dr.", "MD", "DDS", "Fam."})
    EXPECT_EQ(titles.count(t), 1u) << t;
  EXPECT_GE(keywords.size(), 4u);
  EXPECT_GE(states.size(), 3u);
  int pairs = 0;
  // Counts groups, not contacts: three people sharing a ZIP and last name add 1.
  for (const auto& [key, n] : sameZipAndLast) pairs += n >= 2;
  EXPECT_GE(pairs, 1);
}

}  // namespace
}  // namespace kvt::admin
