// The account form: adding through every field, the SS No checks and skip, the
// function keys while adding, and the insurance-company lookup.
#include "accounts_fixture.h"
#include "runtime/base/date.h"

namespace kvt::acc {
namespace {

using Form = AccountsTest;

// Types an account into a fresh add form, from its first key up to the pause
// (not confirmed).
void typeAccount(Headless& io, const std::string& ssn, const std::string& ins1 = "1", const std::string& ins2 = "0") {
  io.type("Mary").key(Key::Enter).type("Quinn").key(Key::Enter).type("f");
  io.type(ssn).key(Key::Enter).type("12 Elm St").key(Key::Enter).type("Auburn").key(Key::Enter);
  io.type("il").key(Key::Enter).type("62615").key(Key::Enter).type("12").key(Key::Enter);
  io.type("2175550123").key(Key::Enter).type("Acme").key(Key::Enter);
  io.type(ins1).key(Key::Enter).type(ins2).key(Key::Enter);
}

TEST_F(Form, AnAccountTypedIntoEveryFieldIsAddedAndShownUnderTheBar) {
  addCompany(0, "Self Pay");
  addCompany(1, "Heartland Blue");
  addAccount({"Adams", "Al", 111});
  io->key(Key::Ins);
  typeAccount(*io, "222334444");
  io->then([&] {
    EXPECT_EQ(at(6, 26, 30), "    Account will be Added     ");
    EXPECT_EQ(at(19, 35, 14), "Heartland Blue");
    EXPECT_EQ(at(20, 35, 8), "Self Pay");
    EXPECT_EQ(at(15, 30, 26), "IL        Zip : 62615-0012");
    EXPECT_EQ(at(16, 30, 14), "(217) 555-0123");
    EXPECT_TRUE(cursorAt(24, 28) || !screen().cursorVisible());  // on the pause
  });
  io->key(Key::Enter);
  io->then([&] {
    EXPECT_EQ(at(8, 3, 10), "Quinn Mary");
    EXPECT_EQ(screen().at(8, 2).attr, attrs::Highlight);
  });
  runTable();
  ACC.ACCT_ID = Decimal<11, 0>::fromRaw(222334444);
  ASSERT_TRUE(ACCOUNT_DAT.get(ACC_ACCT_KEY));
  EXPECT_EQ(ACC.FIRST.trimmed(), "Mary");
  EXPECT_EQ(ACC.SEX.str(), "F");
  EXPECT_EQ(ACC.STATE.str(), "IL");
  EXPECT_EQ(ACC.ZIP, 62615);
  EXPECT_EQ(ACC.ZIP4, 12);
  EXPECT_EQ(ACC.PHONE.raw(), 2175550123);
  EXPECT_EQ(ACC.EMPLOYMENT.trimmed(), "Acme");
  EXPECT_EQ(ACC.INSURANCE1, 1);
  EXPECT_EQ(ACC.INSURANCE2, 0);
  EXPECT_EQ(currentAccount.raw(), 222334444);
}

TEST_F(Form, SsNoMustBeSetAndUnique) {
  addAccount({"Adams", "Al", 111223333});
  io->key(Key::Ins).type("Mary").key(Key::Enter).type("Quinn").key(Key::Enter).type("f");
  int beeps = 0;
  io->then([&] { beeps = io->beeps(); });
  io->type("000000000").key(Key::Enter).then([&] {
    EXPECT_EQ(io->beeps(), beeps + 1);
    EXPECT_TRUE(cursorAt(11, 30));
    EXPECT_EQ(at(6, 26, 30), "    Account will be Added     ");  // no message of its own
  });
  io->type("111223333").key(Key::Enter).then([&] {
    EXPECT_EQ(io->beeps(), beeps + 2);
    EXPECT_EQ(at(6, 26, 30), "    CREATES DUPLICATE KEY     ");
    EXPECT_TRUE(cursorAt(11, 30));
  });
  io->type("111223334").key(Key::Enter).then([&] { EXPECT_TRUE(cursorAt(13, 30)); });
  io->key(Key::F10);
  runTable();
  EXPECT_EQ(ACCOUNT_DAT.records(), 1);
}

TEST_F(Form, AnAccountWithABalanceKeepsItsNumber) {
  addAccount({"Adams", "Al", 111, "", "", 50, 0});
  addAccount({"Brown", "Bo", 222, "", "", 50, 5000});  // paid up
  // Changing Adams: from Sex the cursor jumps over SS No to Address.
  io->key(Key::Enter).keys({Key::Enter, Key::Enter, Key::Enter});
  io->then([&] { EXPECT_TRUE(cursorAt(13, 30)); });
  // Going back over it and typing another number is refused; the number stays.
  io->key(Key::Up).type("999887777").key(Key::Enter).then([&] {
    EXPECT_TRUE(cursorAt(11, 30));
    EXPECT_EQ(at(11, 30, 11), "000-00-0111");
  });
  io->key(Key::F10);
  // Brown's balance is zero: SS No is offered.
  io->key(Key::Down).key(Key::Enter).keys({Key::Enter, Key::Enter, Key::Enter});
  io->then([&] { EXPECT_TRUE(cursorAt(11, 30)); });
  io->key(Key::F10);
  runTable();
  ACC.ACCT_ID = Decimal<11, 0>::fromRaw(111);
  EXPECT_TRUE(ACCOUNT_DAT.get(ACC_ACCT_KEY));
}

TEST_F(Form, TotalsBillingChangedMeanwhileAreKeptAndNoConflict) {
  addCompany(0, "None");
  addAccount({"Adams", "Al", 111, "1 Elm", "Auburn", 50, 0});
  // First, Last, Sex and Address (a balance skips SS No): then City.
  io->key(Key::Enter).keys({Key::Enter, Key::Enter, Key::Enter, Key::Enter}).then([&] {
    // Another station bills a charge and a payment of the account.
    Account theirs;
    RecordFile station2{theirs};
    ASSERT_TRUE(station2.open());
    theirs.ACCT_ID = Decimal<11, 0>::fromRaw(111);
    ASSERT_TRUE(station2.hold());
    ASSERT_TRUE(station2.get(ACC_ACCT_KEY));
    theirs.CHARGES = Decimal<11, 0>::fromRaw(theirs.CHARGES.raw() + 75);
    theirs.PAYMENTS = Decimal<9, 2>::fromRaw(theirs.PAYMENTS.raw() + 2000);
    ASSERT_TRUE(station2.put());
  });
  io->type("Carmi").key(Key::F2).then([&] { EXPECT_EQ(at(7, 33, 12), "1 Elm, Carmi"); });  // saved: back on the list
  const int beeps = io->beeps();
  runTable();
  EXPECT_EQ(io->beeps(), beeps);
  ACC.ACCT_ID = Decimal<11, 0>::fromRaw(111);
  ASSERT_TRUE(ACCOUNT_DAT.get(ACC_ACCT_KEY));
  EXPECT_EQ(ACC.CITY.trimmed(), "Carmi");
  EXPECT_EQ(ACC.CHARGES.raw(), 125);
  EXPECT_EQ(ACC.PAYMENTS.raw(), 2000);
}

TEST_F(Form, MembersAndLedgerKeysWorkOnlyForASavedAccount) {
  addCompany(1, "Heartland Blue");
  addAccount({"Adams", "Al", 111});
  io->key(Key::Ins).type("Mary").key(Key::Enter).type("Quinn");
  int beeps = 0;
  io->then([&] { beeps = io->beeps(); });
  io->key(Key::F3).then([&] {
    EXPECT_EQ(io->beeps(), beeps + 1);
    EXPECT_EQ(at(14, 7, 7), "       ");  // no members window
  });
  io->key(Key::F4).then([&] { EXPECT_EQ(io->beeps(), beeps + 2); });
  io->key(Key::F10);
  // An account on file: F3 shows its members (none here).
  io->key(Key::Enter).key(Key::F3).then([&] { EXPECT_EQ(at(24, 13, 38), "No Patient / Member under this account"); });
  io->key(Key::Enter).then([&] { EXPECT_EQ(at(8, 30, 2), "Al"); });  // the form again
  runTable();
}

TEST_F(Form, AnUnknownInsuranceCodeOpensTheCompanyList) {
  addCompany(1, "Heartland Blue", "Peoria");
  addCompany(2, "Medicare Part B", "Chicago");
  addAccount({"Adams", "Al", 111});
  io->key(Key::Enter);
  for (int i = 0; i < 11; ++i) io->key(Key::Enter);  // to Insurance 1
  io->type("7").key(Key::Enter).then([&] {
    EXPECT_EQ(at(7, 14, 9), " Company:");
    EXPECT_EQ(at(11, 15, 14), "Heartland Blue");
  });
  // Left without a pick: back on the code field.
  io->key(Key::F10).then([&] { EXPECT_TRUE(cursorAt(19, 30)); });
  io->type("0").key(Key::Enter);  // no company 0 either
  io->key(Key::Down).key(Key::Enter).then([&] {
    EXPECT_EQ(at(19, 30, 3), "002");
    EXPECT_EQ(at(19, 35, 15), "Medicare Part B");
    EXPECT_TRUE(cursorAt(20, 30));
  });
  io->type("1").key(Key::Enter).key(Key::Enter);
  runTable();
  ACC.ACCT_ID = Decimal<11, 0>::fromRaw(111);
  ASSERT_TRUE(ACCOUNT_DAT.get(ACC_ACCT_KEY));
  EXPECT_EQ(ACC.INSURANCE1, 2);
  EXPECT_EQ(ACC.INSURANCE2, 1);
}

// Accounts that other records name, and one that nothing names: Adams has a
// balance, Brown a patient, Clark a transaction, Dunn nothing.
class Ties : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    addAccount({"Adams", "Al", 111, "", "", 50, 0});
    addAccount({"Brown", "Bo", 222});
    addPatient(222, 0, "Brown", "Bo", "M", *dayNumber(1980, 1, 1));
    addAccount({"Clark", "Cy", 333});
    TRANSACT_DAT.clear();
    TRA.ACCT_ID = Decimal<11, 0>::fromRaw(333);
    TRA.PAT_ID = Decimal<13, 0>::fromRaw(3330);
    TRA.TYPE = "P";
    TRA.DATE = *dayNumber(2026, 3, 2);
    TRA.TRAN = 1;
    ASSERT_TRUE(TRANSACT_DAT.add());
    addAccount({"Dunn", "Di", 444});
    addCompany(0, "None");
  }
  bool hasAccount(std::int64_t id) {
    ACC.ACCT_ID = Decimal<11, 0>::fromRaw(id);
    return ACCOUNT_DAT.get(ACC_ACCT_KEY).ok();
  }
  // From the account table: the form of the account on line `line`.
  void openForm(int line) {
    io->key(Key::CtrlPgUp);
    for (int i = 1; i < line; ++i) io->key(Key::Down);
    io->key(Key::Enter);
  }
};

TEST_F(Ties, ANumberThatOtherRecordsNameIsKeptHoweverItsFieldIsLeft) {
  // From Sex the cursor jumps over SS No to Address; Up goes back into SS No,
  // and Up out of it runs its check: refused, back on the number as it was.
  // Enter goes on to Address, and F2 saves the number the account had.
  for (int line = 1; line <= 3; ++line) {
    openForm(line);
    io->keys({Key::Enter, Key::Enter, Key::Enter}).then([&, line] { EXPECT_TRUE(cursorAt(13, 30)) << line; });
    io->key(Key::Up).type("999887777").key(Key::Up).then([&, line] {
      EXPECT_TRUE(cursorAt(11, 30)) << line;
      EXPECT_NE(at(11, 30, 11), "999-88-7777") << line;
    });
    io->key(Key::Enter).then([&, line] { EXPECT_TRUE(cursorAt(13, 30)) << line; });
    io->key(Key::F2);
  }
  // Nothing names Dunn: the number is offered and the new one saved.
  openForm(4);
  io->keys({Key::Enter, Key::Enter, Key::Enter}).then([&] { EXPECT_TRUE(cursorAt(11, 30)); });
  io->type("999887777").key(Key::Up).key(Key::F2);
  runTable();
  for (std::int64_t id : {111, 222, 333, 999887777}) EXPECT_TRUE(hasAccount(id)) << id;
  EXPECT_FALSE(hasAccount(444));
}

TEST_F(Ties, AnAccountThatOtherRecordsNameIsNotDeleted) {
  const char* told[] = {"a balance", "patients", "transactions"};
  for (int line = 1; line <= 3; ++line) {
    io->key(Key::CtrlPgUp);
    for (int i = 1; i < line; ++i) io->key(Key::Down);
    io->key(Key::Del).then([&, line] {
      EXPECT_NE(screen().rowUtf8(24).find(std::string("Not deleted: it still has ") + told[line - 1]),
                std::string::npos)
          << screen().rowUtf8(24);
    });
    io->key(Key::Enter);  // the notice goes; no delete form was opened
  }
  // Dunn's delete form is open when another station gives Dunn a patient: the
  // delete is refused at the save, and nothing is written.
  io->key(Key::Down).key(Key::Del).then([&] {
    Patient other;
    RecordFile station2{other};
    ASSERT_TRUE(station2.open());
    other.ACCT_ID = Decimal<11, 0>::fromRaw(444);
    other.PAT_ID = Decimal<13, 0>::fromRaw(4440);
    other.LAST = "Dunn";
    ASSERT_TRUE(station2.add());
  });
  io->key(Key::Enter).then([&] {  // one Enter confirms
    EXPECT_NE(screen().rowUtf8(24).find("Not deleted: it still has patients"), std::string::npos)
        << screen().rowUtf8(24);
  });
  io->key(Key::Enter);
  runTable();
  for (std::int64_t id : {111, 222, 333, 444}) EXPECT_TRUE(hasAccount(id)) << id;
}

TEST_F(Ties, AllThatAnAccountStillHasIsToldWithinRow24) {
  // Adams has a balance; a patient and a transaction too make the longest text.
  addPatient(111, 0, "Adams", "Al", "M", *dayNumber(1970, 1, 1));
  TRANSACT_DAT.clear();
  TRA.ACCT_ID = Decimal<11, 0>::fromRaw(111);
  TRA.PAT_ID = Decimal<13, 0>::fromRaw(1110);
  TRA.TYPE = "P";
  TRA.DATE = *dayNumber(2026, 3, 2);
  TRA.TRAN = 1;
  ASSERT_TRUE(TRANSACT_DAT.add());
  io->key(Key::CtrlPgUp).key(Key::Del).then([&] {
    const std::string told = "Not deleted: it still has patients, transactions and a balance - Press any key";
    EXPECT_NE(screen().rowUtf8(24).find(told), std::string::npos) << screen().rowUtf8(24);
  });
  io->key(Key::Enter);
  runTable();
  EXPECT_TRUE(hasAccount(111));
}

}  // namespace
}  // namespace kvt::acc
