// The members list of an account, and the insurance companies' list and form.
#include <vector>

#include "accounts_fixture.h"
#include "runtime/base/date.h"

namespace kvt::acc {
namespace {

using Members = AccountsTest;
using Insurance = AccountsTest;

constexpr std::int64_t kAccount = 123456789;

void runMembers() {
  ACC.ACCT_ID = Decimal<11, 0>::fromRaw(kAccount);
  try {
    ACC_PAT();
  } catch (const InputExhausted&) {
  }
}

std::vector<std::string> memberNames() {
  std::vector<std::string> out;
  for (int r = 16; r <= 19; ++r) out.push_back(screen().glyphsAt(r, 7, 10));
  return out;
}

class MembersOf : public Members {
 protected:
  // Members 0 .. n-1 of the account, added in the reverse order of their
  // numbers, and a patient of another account. Member 2 has no sex code.
  void addMembers(int n) {
    const Date dob = *dayNumber(1990, 5, 1);
    for (int m = n - 1; m >= 0; --m)
      addPatient(kAccount, m, "Quinn", "Kid" + std::to_string(m), m == 2 ? " " : m % 2 ? "F" : "M", dob + m);
    addPatient(kAccount + 1, 0, "Other", "Person", "M", dob);
  }
};

TEST_F(MembersOf, FourMembersFillThePageAndPgDnOnlyMovesTheBar) {
  addMembers(4);
  io->then([&] {
    EXPECT_EQ(memberNames(), (std::vector<std::string>{"Quinn, Kid", "Quinn, Kid", "Quinn, Kid", "Quinn, Kid"}));
    EXPECT_EQ(at(16, 7, 53), "Quinn, Kid0                       Male    May  1,1990");
    EXPECT_EQ(at(16, 62, 13), "123-45-6789-0");
    EXPECT_EQ(at(19, 62, 13), "123-45-6789-3");
    EXPECT_EQ(at(18, 41, 6), "      ");  // no sex code, no text
    EXPECT_EQ(screen().at(16, 6).attr, attrs::Highlight);
  });
  io->key(Key::PgDn).then([&] {
    EXPECT_EQ(at(16, 62, 13), "123-45-6789-0");
    EXPECT_EQ(screen().at(19, 75).attr, attrs::Highlight);
  });
  io->key(Key::F10);
  runMembers();
  EXPECT_EQ(requestCode, kRequestDone);  // left as it was found
}

TEST_F(MembersOf, FiveMembersScrollByOne) {
  addMembers(5);
  io->keys({Key::Down, Key::Down, Key::Down, Key::Down}).then([&] {
    EXPECT_EQ(at(16, 62, 13), "123-45-6789-1");
    EXPECT_EQ(at(19, 62, 13), "123-45-6789-4");
    EXPECT_EQ(screen().at(19, 6).attr, attrs::Highlight);
    EXPECT_EQ(at(17, 41, 6), "      ");  // member 2, shown after a line that said "Male"
  });
  io->key(Key::CtrlPgUp).key(Key::CtrlPgDn).then([&] {
    EXPECT_EQ(at(16, 62, 13), "123-45-6789-1");
    EXPECT_EQ(screen().at(19, 6).attr, attrs::Highlight);
  });
  io->key(Key::Esc);
  runMembers();
}

// Another station moves member `member` of the account to the next account.
void moveToNextAccount(int member) {
  Patient other;
  RecordFile patients{other};
  ASSERT_TRUE(patients.open());
  other.PAT_ID = Decimal<13, 0>::fromRaw(kAccount * 10 + member);
  ASSERT_TRUE(patients.get(PAT_PAT_KEY));
  other.ACCT_ID = Decimal<11, 0>::fromRaw(kAccount + 1);
  ASSERT_TRUE(patients.put());
}

TEST_F(MembersOf, AMemberMovedToAnotherAccountIsNoLongerShown) {
  addMembers(5);
  // Member 4 moves while the first page shows, member 1 while it is on the page.
  io->then([&] {
    EXPECT_EQ(at(17, 62, 13), "123-45-6789-1");
    moveToNextAccount(4);
    moveToNextAccount(1);
  });
  io->keys({Key::Down, Key::Down, Key::Down, Key::Down}).then([&] {
    EXPECT_EQ(at(16, 7, 68), std::string(68, ' '));  // member 1
    EXPECT_EQ(at(17, 62, 13), "123-45-6789-2");
    EXPECT_EQ(at(18, 62, 13), "123-45-6789-3");
    EXPECT_EQ(at(19, 7, 68), std::string(68, ' '));  // member 4
  });
  io->key(Key::CtrlPgUp).then([&] {
    EXPECT_EQ(at(16, 62, 13), "123-45-6789-0");
    EXPECT_EQ(at(17, 7, 68), std::string(68, ' '));
  });
  io->key(Key::F10);
  runMembers();
}

TEST_F(Members, AnAccountWithoutPatientsSaysSoAndReturns) {
  addPatient(kAccount + 1, 0, "Other", "Person", "M", 0);
  int beeps = 0;
  io->then([&] {
    EXPECT_EQ(at(24, 13, 38), "No Patient / Member under this account");
    EXPECT_EQ(at(24, 52, 3), "...");
    EXPECT_TRUE(screen().at(24, 52).attr.blink());
    EXPECT_EQ(at(24, 56, 13), "Press any Key");
    beeps = io->beeps();
  });
  io->key(Key::Enter);
  runMembers();  // returns on its own after the key
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(io->pending(), 0u);
}

TEST_F(Insurance, AnEmptyCompanyFileOpensTheAddFormWhichProposesCodeOne) {
  io->type("Acme Health").key(Key::Enter).then([&] {
    EXPECT_EQ(at(10, 31, 3), "001");
    EXPECT_EQ(at(7, 26, 30), " Insurance Co. will be Added  ");
  });
  io->key(Key::F2).then([&] {
    EXPECT_EQ(at(11, 15, 11), "Acme Health");
    EXPECT_EQ(screen().at(11, 15).attr, attrs::Highlight);
  });
  io->key(Key::F10);
  try {
    INS_TBL();
  } catch (const InputExhausted&) {
  }
  EXPECT_EQ(INSURCO_DAT.records(), 1);
}

TEST_F(Insurance, TheProposedCodeCountsTheCompaniesAndADuplicateIsRefused) {
  for (Short c : {1, 2, 3, 4, 6}) addCompany(c, "Company " + std::to_string(c));
  requestCode = kRequestAdd;
  INSURCO_DAT.clear();
  io->type("Zenith").key(Key::Enter).then([&] { EXPECT_EQ(at(10, 31, 3), "006"); });
  io->key(Key::Enter).then([&] {
    EXPECT_EQ(at(7, 26, 30), "    CREATES DUPLICATE KEY     ");
    EXPECT_TRUE(cursorAt(10, 31));
  });
  // A code changed by the user stays when the name is left again.
  io->type("9").key(Key::Up).key(Key::Enter).then([&] { EXPECT_EQ(at(10, 31, 3), "009"); });
  io->key(Key::F2);
  try {
    INS_UPD();
  } catch (const InputExhausted&) {
  }
  EXPECT_EQ(requestCode, kRequestDone);
  INS.CODE = 9;
  ASSERT_TRUE(INSURCO_DAT.get(INS_CODE_KEY));
  EXPECT_EQ(INS.NAME.trimmed(), "Zenith");
  EXPECT_EQ(INS.FORM.str(), " ");  // no form type was chosen: it stays blank
}

TEST_F(Insurance, ACodeAnotherStationAddsBeforeTheSaveKeepsTheFormOnTheCode) {
  addCompany(1, "Acme Health");
  requestCode = kRequestAdd;
  INSURCO_DAT.clear();
  // The code 002 is proposed and passes its check; then another station adds a
  // company with that code, and the save meets it in the store.
  io->type("Zenith").key(Key::Enter).key(Key::Enter).then([&] {
    InsuranceCo theirs;
    RecordFile station2{theirs};
    ASSERT_TRUE(station2.open());
    theirs.CODE = 2;
    theirs.NAME = "Other Health";
    ASSERT_TRUE(station2.add());
  });
  io->key(Key::F2).then([&] {
    EXPECT_EQ(at(7, 26, 30), "    CREATES DUPLICATE KEY     ");
    EXPECT_TRUE(cursorAt(10, 31));
    EXPECT_EQ(at(9, 31, 6), "Zenith");  // what was typed stays
  });
  io->type("3").key(Key::F2);
  try {
    INS_UPD();
  } catch (const InputExhausted&) {
  }
  EXPECT_EQ(requestCode, kRequestDone);
  INS.CODE = 3;
  ASSERT_TRUE(INSURCO_DAT.get(INS_CODE_KEY));
  EXPECT_EQ(INS.NAME.trimmed(), "Zenith");
  EXPECT_EQ(INSURCO_DAT.records(), 3);
}

TEST_F(Insurance, TheListIsAlphabeticalAndEnterSelectsOnlyInLookupMode) {
  addCompany(1, "Prairie Mutual", "Peoria");
  addCompany(2, "Heartland Blue", "Chicago");
  addCompany(3, "Medicare Part B", "Springfield");
  io->then([&] {
    EXPECT_EQ(at(11, 15, 52), "Heartland Blue                 Chicago            IL");
    EXPECT_EQ(at(12, 15, 15), "Medicare Part B");
    EXPECT_EQ(at(13, 15, 14), "Prairie Mutual");
  });
  io->type("p").then([&] { EXPECT_EQ(screen().at(13, 15).attr, attrs::Highlight); });
  io->key(Key::Enter).key(Key::Esc);  // Enter does nothing outside lookup mode
  INS_TBL();
  EXPECT_EQ(requestCode, kRequestDone);
  requestCode = kRequestLookup;
  INSURCO_DAT.clear();
  io->keys({Key::Down, Key::Enter});
  INS_TBL();
  EXPECT_EQ(requestCode, kRequestDone);
  EXPECT_EQ(INS.CODE, 3);
}

}  // namespace
}  // namespace kvt::acc
