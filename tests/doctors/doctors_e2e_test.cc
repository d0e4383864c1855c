// A new office's first payment end to end: the real programs in a real terminal
// (tmux). The office made by kvt-admin init has no doctor, so the accounts
// program's payments table sends the user to KVT_DOC; the first doctor is added
// there, and leaving KVT_DOC comes back to the accounts program, where the
// payment form now opens.
#include <gtest/gtest.h>

#include <string>

#include "testing/export.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "testing/tmux.h"

namespace kvt {
namespace {

using testing::TmuxSession;

const std::string kBin = KVT_BIN_DIR;

TEST(DoctorsEndToEnd, ANewOfficesFirstDoctorIsAddedOnTheWayToItsFirstPayment) {
  KVT_REQUIRE_TMUX();
  testing::TempDir dir;
  std::string out;
  ASSERT_EQ(testing::runAdmin("init", &out), 0) << out;

  TmuxSession t;
  t.start(testing::shellQuote(kBin + "/KVT_ACC") + "; echo $? > status.txt");
  // No account yet: the account form opens at once.
  ASSERT_TRUE(t.waitFor("Insurance 1:")) << t.captureText();
  t.sendKey("Enter");  // First
  t.sendText("Adams");
  t.sendKeys({"Enter", "Enter"});  // Last, Sex
  t.sendText("111223333");
  t.sendKey("F2");
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return t.row(7).find("Adams") != std::string::npos; })) << t.captureText();

  t.sendKey("F3");
  ASSERT_TRUE(t.waitFor("No DOCTOR in file  -  Press any key to Continue ...")) << t.captureText();
  t.sendKey("Enter");
  // KVT_DOC, on its empty file: the form for the first doctor, number 01.
  ASSERT_TRUE(t.waitFor("D O C T O R S")) << t.captureText();
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return t.row(8).find("Number     : 01") != std::string::npos; }))
      << t.captureText();
  t.sendKey("Enter");
  t.sendText("Ellen");
  t.sendKey("Enter");
  t.sendText("Hartwell");
  t.sendKey("F2");
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return t.row(7).find("Hartwell Ellen") != std::string::npos; }))
      << t.captureText();

  // Back to the accounts program, where F3 now opens the payment form.
  t.sendKey("F10");
  ASSERT_TRUE(t.waitFor("P A T I E N T   A C C O U N T S")) << t.captureText();
  t.sendKey("F3");
  ASSERT_TRUE(t.waitFor("Type       :")) << t.captureText();
  t.sendText("p1");
  t.sendKey("Enter");
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return t.row(12).find("01  Ellen Hartwell") != std::string::npos; }))
      << t.captureText();
  EXPECT_TRUE(t.alive());

  const auto doctors = testing::exportFile("DOCTOR.DAT");
  ASSERT_EQ(doctors.where("REC_ID", "1").size(), 1u);
}

}  // namespace
}  // namespace kvt
