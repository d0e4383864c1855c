// Two stations end to end: two KVT_ACC processes in two terminals on one office
// directory edit the same account. The second to save sees the first one's
// version; a change saved after the other station deleted the account adds it
// back; a payment that the other station billed meanwhile is left as billed; the
// second to save a message's text is told and the file keeps the first one's;
// the second to add an account number, or to post a payment number, the other
// station has just written keeps its form (on the number, or with the next one).
#include <gtest/gtest.h>

#include <string>

#include "testing/files.h"
#include "testing/temp_dir.h"
#include "testing/tmux.h"

namespace kvt {
namespace {

using testing::TmuxSession;

const std::string kBin = KVT_BIN_DIR;

std::string admin(const std::string& args) {
  std::string out;
  EXPECT_EQ(testing::runAdmin(args, &out), 0) << out;
  return out;
}

class StationsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    admin("init");
    testing::writeFile("ins.csv",
                       "CODE,NAME,ADDRESS,CITY,STATE,ZIP,ZIP4,PHONE,CONTACT,FORM\n"
                       "1,Heartland Blue Plan,1 Main,Chicago,IL,60601,0,0,,B\n");
    testing::writeFile("acc.csv",
                       "ACCT_ID,ADDRESS,CITY,STATE,ZIP,ZIP4,PHONE,FIRST,LAST,SEX,EMPLOYMENT,CHARGES,PAYMENTS,"
                       "INSURANCE1,INSURANCE2\n"
                       "111223333,12 Elm St,Auburn,IL,62615,0,0,Mary,Quinn,F,Acme,0,0,1,1\n");
    admin("import INSURCO.DAT ins.csv");
    admin("import ACCOUNT.DAT acc.csv");
  }
  static void start(TmuxSession& t) {
    t.start(testing::shellQuote(kBin + "/KVT_ACC"));
    ASSERT_TRUE(t.waitFor("Quinn Mary")) << t.captureText();
  }
  // Opens the account form on the first account and types a city.
  static void changeCity(TmuxSession& t, const std::string& city) {
    t.sendKey("Enter");
    ASSERT_TRUE(t.waitFor("Last       : Quinn")) << t.captureText();
    // First, Last, Sex, SS No, Address: then City.
    t.sendKeys({"Enter", "Enter", "Enter", "Enter", "Enter"});
    t.sendText(city);
    ASSERT_TRUE(t.waitFor("City       : " + city)) << t.captureText();
  }
  static std::string cityOnFile() {
    std::string csv = admin("export ACCOUNT.DAT");
    std::size_t row = csv.find("\n111223333,");
    if (row == std::string::npos) return "(none)";
    std::size_t from = csv.find(',', csv.find(',', row + 1) + 1) + 1;
    return csv.substr(from, csv.find(',', from) - from);
  }

  testing::TempDir dir;
};

TEST_F(StationsEndToEnd, TheSecondToSaveSeesTheFirstAndADeletedAccountComesBack) {
  KVT_REQUIRE_TMUX();
  TmuxSession a, b;
  start(a);
  start(b);

  changeCity(a, "Alton");
  changeCity(b, "Bartlett");
  b.sendKey("F2");
  ASSERT_TRUE(b.waitFor("12 Elm St, Bartlett")) << b.captureText();
  EXPECT_EQ(cityOnFile(), "Bartlett");
  a.sendKey("F2");
  ASSERT_TRUE(a.waitFor("CHANGED BY ANOTHER STATION")) << a.captureText();
  EXPECT_TRUE(a.waitFor("City       : Bartlett")) << a.captureText();  // the other station's version
  EXPECT_EQ(cityOnFile(), "Bartlett");
  a.sendKey("F10");
  ASSERT_TRUE(a.waitFor("Name                          Address")) << a.captureText();

  // Station a changes the account while station b deletes it.
  changeCity(a, "Carmi");
  b.sendKeys({"DC", "Enter"});
  ASSERT_TRUE(b.waitFor("Press Enter to Delete")) << b.captureText();
  b.sendKey("Enter");
  ASSERT_TRUE(TmuxSession::waitUntil([] { return cityOnFile() == "(none)"; })) << b.captureText();
  a.sendKey("F2");
  ASSERT_TRUE(a.waitFor("12 Elm St, Carmi")) << a.captureText();
  EXPECT_EQ(cityOnFile(), "Carmi");
  EXPECT_EQ(admin("check").find("error"), std::string::npos);
}

TEST_F(StationsEndToEnd, APaymentTheOtherStationBilledMeanwhileStaysAsBilled) {
  KVT_REQUIRE_TMUX();
  testing::writeFile("doc.csv",
                     "FIRST,LAST,LICENCE,DDA_NO,REC_ID,ADDRESS,CITY,STATE,ZIP,ZIP4,PHONE,BLUE_CROSS,MEDICARE,"
                     "INSURANCE\nEllen,Hartwell,,,1,,,,0,0,0,,,\n");
  testing::writeFile("tra.csv",
                     "PAT_ID,ACCT_ID,DOC_ID,INS_CODE,DATE,TYPE,TRAN,STATUS,AMOUNT,DESCR\n"
                     "1112233330,111223333,1,0,2026-11-02,P,1,,30.00,Copay\n");
  admin("import DOCTOR.DAT doc.csv");
  admin("import TRANSACT.DAT tra.csv");
  TmuxSession a, b;
  start(a);
  start(b);
  // Station a opens the payment and types another amount.
  a.sendKey("F3");
  ASSERT_TRUE(a.waitFor("11/02/26 1 01 Copay")) << a.captureText();
  a.sendKey("Enter");
  ASSERT_TRUE(a.waitFor("Amount     :")) << a.captureText();
  // Type, Doctor, Date and Transaction: then Amount.
  a.sendKeys({"Enter", "Enter", "Enter", "Enter"});
  a.sendText("99");
  ASSERT_TRUE(a.waitFor("Amount     : 99")) << a.captureText();
  // Station b bills the account meanwhile.
  b.sendKey("F3");
  ASSERT_TRUE(b.waitFor("11/02/26 1 01 Copay")) << b.captureText();
  b.sendKey("F3");
  ASSERT_TRUE(b.waitFor("*11/02/26 1 01 Copay")) << b.captureText();
  ASSERT_TRUE(b.waitFor("Balance:     $30.00-CR")) << b.captureText();
  // Station a's save is refused and writes nothing.
  a.sendKey("F2");
  ASSERT_TRUE(a.waitFor("billed ... Press any Key to Continue")) << a.captureText();
  a.sendKey("Enter");
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return a.captureText().find("Amount     :") == std::string::npos; }))
      << a.captureText();
  const std::string csv = admin("export TRANSACT.DAT");
  EXPECT_NE(csv.find("\n1112233330,111223333,1,0,2026-11-02,P,1,*,30.00,Copay"), std::string::npos) << csv;
  EXPECT_EQ(admin("check").find("error"), std::string::npos);
}

// Opens the messages with F7 and the second message's form, and types a text
// over the first line of the message.
void changeMessageText(TmuxSession& t, const std::string& text) {
  t.sendKey("F7");
  ASSERT_TRUE(t.waitFor("BILL     Billing reminder")) << t.captureText();
  t.sendKeys({"Down", "Enter"});
  ASSERT_TRUE(t.waitFor("Message    : BILL")) << t.captureText();
  // The code and the description: then the text.
  t.sendKeys({"Enter", "Enter"});
  t.sendText(text);
  ASSERT_TRUE(t.waitFor(text)) << t.captureText();
}

bool messageOnFile(const std::string& text) {
  return admin("export INV_MSG.DAT").find("\nBILL,Billing reminder," + text + "\r\n") != std::string::npos;
}

TEST_F(StationsEndToEnd, TheSecondToSaveAMessageSeesTheFirstStationsText) {
  KVT_REQUIRE_TMUX();
  testing::writeFile(
      "msg.csv", "MSG,DESCRIPTION,MESSAGE\nAPPT,Appointments,Call to book.\nBILL,Billing reminder,Bills are due.\n");
  admin("import INV_MSG.DAT msg.csv");
  TmuxSession a, b;
  start(a);
  start(b);
  ASSERT_NO_FATAL_FAILURE(changeMessageText(a, "From station A"));
  ASSERT_NO_FATAL_FAILURE(changeMessageText(b, "From station B"));
  // Station a completes the text and goes on from the pause.
  a.sendKey("Tab");
  a.sendKey("Enter");
  ASSERT_TRUE(TmuxSession::waitUntil([] { return messageOnFile("From station A"); })) << admin("export INV_MSG.DAT");
  ASSERT_TRUE(a.waitFor("Scroll")) << a.captureText();  // back on the list
  b.sendKey("F2");
  ASSERT_TRUE(b.waitFor("CHANGED BY ANOTHER STATION")) << b.captureText();
  EXPECT_TRUE(b.waitFor("From station A")) << b.captureText();  // the other station's version
  EXPECT_EQ(b.captureText().find("From station B"), std::string::npos) << b.captureText();
  // Leaving the form writes nothing either.
  b.sendKey("F10");
  ASSERT_TRUE(b.waitFor("Scroll")) << b.captureText();
  EXPECT_TRUE(messageOnFile("From station A")) << admin("export INV_MSG.DAT");
}

// Types a new account with the number into a fresh add form, up to the pause.
void typeNewAccount(TmuxSession& t, const std::string& last, const std::string& number) {
  t.sendKey("IC");
  ASSERT_TRUE(t.waitFor("Insurance 1: 000")) << t.captureText();
  t.sendText("Ann");
  t.sendKey("Enter");
  t.sendText(last);
  t.sendKey("Enter");
  t.sendText("f");
  t.sendText(number);
  t.sendKey("Enter");
  for (const char* text : {"1 Oak St", "Auburn", "il", "62615", "12", "2175550100", "Acme", "1", "1"}) {
    t.sendText(text);
    t.sendKey("Enter");
  }
  ASSERT_TRUE(t.waitFor("Insurance 2: 001")) << t.captureText();
}

TEST_F(StationsEndToEnd, TheSecondToAddTheSameNumberKeepsItsFormOnTheNumber) {
  KVT_REQUIRE_TMUX();
  TmuxSession a, b;
  start(a);
  start(b);
  ASSERT_NO_FATAL_FAILURE(typeNewAccount(a, "Avery", "555667777"));
  ASSERT_NO_FATAL_FAILURE(typeNewAccount(b, "Bishop", "555667777"));
  a.sendKey("Enter");
  ASSERT_TRUE(a.waitFor("Avery Ann")) << a.captureText();
  b.sendKey("Enter");
  ASSERT_TRUE(b.waitFor("CREATES DUPLICATE KEY")) << b.captureText();
  // Still running, with what was typed, the cursor on SS No (row 11, column 30).
  EXPECT_TRUE(b.alive());
  EXPECT_NE(b.row(9).find("Last       : Bishop"), std::string::npos) << b.captureText();
  EXPECT_EQ(b.format("#{cursor_y},#{cursor_x}"), "10,29") << b.captureText();
  b.sendText("555667778");
  b.sendKey("F2");
  ASSERT_TRUE(b.waitFor("Bishop Ann")) << b.captureText();
  const std::string csv = admin("export ACCOUNT.DAT");
  EXPECT_NE(csv.find("\n555667777,1 Oak St,Auburn,IL,62615,12,2175550100,Ann,Avery,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\n555667778,1 Oak St,Auburn,IL,62615,12,2175550100,Ann,Bishop,"), std::string::npos) << csv;
  EXPECT_EQ(admin("check").find("error"), std::string::npos);
}

// From the account table: a new payment of the first account, doctor 1,
// today's date and number 1, up to the pause.
void typeNewPayment(TmuxSession& t, const std::string& descr) {
  t.sendKey("F3");
  ASSERT_TRUE(t.waitFor("Type       :")) << t.captureText();  // no entries: the form at once
  t.sendText("p1");
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitFor("01  Ellen Hartwell")) << t.captureText();
  t.sendKeys({"Enter", "Enter"});
  t.sendText("25");
  t.sendKey("Enter");
  t.sendText(descr);
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitFor("$25.00")) << t.captureText();
}

TEST_F(StationsEndToEnd, TheSecondToPostTheSameNumberGetsTheNextOneAndKeepsItsPayment) {
  KVT_REQUIRE_TMUX();
  testing::writeFile("doc.csv",
                     "FIRST,LAST,LICENCE,DDA_NO,REC_ID,ADDRESS,CITY,STATE,ZIP,ZIP4,PHONE,BLUE_CROSS,MEDICARE,"
                     "INSURANCE\nEllen,Hartwell,,,1,,,,0,0,0,,,\n");
  admin("import DOCTOR.DAT doc.csv");
  TmuxSession a, b;
  start(a);
  start(b);
  ASSERT_NO_FATAL_FAILURE(typeNewPayment(a, "From station A"));
  ASSERT_NO_FATAL_FAILURE(typeNewPayment(b, "From station B"));
  a.sendKey("Enter");
  ASSERT_TRUE(a.waitFor(" 1 01 From station A")) << a.captureText();
  b.sendKey("Enter");
  ASSERT_TRUE(b.waitFor("Transaction already exists ... Press Enter")) << b.captureText();
  b.sendKey("Enter");
  ASSERT_TRUE(b.waitFor("Transaction: 2")) << b.captureText();
  EXPECT_TRUE(b.alive());
  b.sendKey("F2");
  ASSERT_TRUE(b.waitFor(" 2 01 From station B")) << b.captureText();
  const std::string csv = admin("export TRANSACT.DAT");
  EXPECT_NE(csv.find(",P,1,,25.00,From station A"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",P,2,,25.00,From station B"), std::string::npos) << csv;
  EXPECT_EQ(admin("check").find("error"), std::string::npos);
}

}  // namespace
}  // namespace kvt
