// Two stations end to end on the invoice messages: two KVT_ACC processes in two
// terminals on one office directory change the text of the same message. The
// second to save is told "CHANGED BY ANOTHER STATION", sees the first one's
// text, and the file keeps it.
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

class MessagesStations : public ::testing::Test {
 protected:
  void SetUp() override {
    admin("init");
    testing::writeFile("acc.csv",
                       "ACCT_ID,ADDRESS,CITY,STATE,ZIP,ZIP4,PHONE,FIRST,LAST,SEX,EMPLOYMENT,CHARGES,PAYMENTS,"
                       "INSURANCE1,INSURANCE2\n"
                       "111223333,12 Elm St,Auburn,IL,62615,0,0,Mary,Quinn,F,Acme,0,0,0,0\n");
    testing::writeFile("msg.csv",
                       "MSG,DESCRIPTION,MESSAGE\n"
                       "APPT,Appointments,Call to book.\n"
                       "BILL,Billing reminder,Bills are due.\n");
    admin("import ACCOUNT.DAT acc.csv");
    admin("import INV_MSG.DAT msg.csv");
  }
  // Starts KVT_ACC, opens the messages with F7 and the second message's form,
  // and types a text over the first line of the message.
  static void changeText(TmuxSession& t, const std::string& text) {
    t.start(testing::shellQuote(kBin + "/KVT_ACC"));
    ASSERT_TRUE(t.waitFor("Quinn Mary")) << t.captureText();
    t.sendKey("F7");
    ASSERT_TRUE(t.waitFor("BILL     Billing reminder")) << t.captureText();
    t.sendKeys({"Down", "Enter"});
    ASSERT_TRUE(t.waitFor("Message    : BILL")) << t.captureText();
    // The hidden first field, the code and the description: then the text.
    t.sendKeys({"Enter", "Enter", "Enter"});
    t.sendText(text);
    ASSERT_TRUE(t.waitFor(text)) << t.captureText();
  }
  static bool onFile(const std::string& text) {
    return admin("export INV_MSG.DAT").find("\nBILL,Billing reminder," + text + "\r\n") != std::string::npos;
  }

  testing::TempDir dir;
};

TEST_F(MessagesStations, TheSecondToSaveSeesTheFirstStationsText) {
  KVT_REQUIRE_TMUX();
  TmuxSession a, b;
  ASSERT_NO_FATAL_FAILURE(changeText(a, "From station A"));
  ASSERT_NO_FATAL_FAILURE(changeText(b, "From station B"));
  // Station a completes the text and goes on from the pause.
  a.sendKey("Tab");
  a.sendKey("Enter");
  ASSERT_TRUE(TmuxSession::waitUntil([] { return onFile("From station A"); })) << admin("export INV_MSG.DAT");
  ASSERT_TRUE(a.waitFor("Scroll")) << a.captureText();  // back on the list
  b.sendKey("F2");
  ASSERT_TRUE(b.waitFor("CHANGED BY ANOTHER STATION")) << b.captureText();
  EXPECT_TRUE(b.waitFor("From station A")) << b.captureText();  // the other station's version
  EXPECT_EQ(b.captureText().find("From station B"), std::string::npos) << b.captureText();
  EXPECT_TRUE(onFile("From station A")) << admin("export INV_MSG.DAT");
  // Leaving the form writes nothing either.
  b.sendKey("F10");
  ASSERT_TRUE(b.waitFor("Scroll")) << b.captureText();
  EXPECT_TRUE(onFile("From station A")) << admin("export INV_MSG.DAT");
}

}  // namespace
}  // namespace kvt
