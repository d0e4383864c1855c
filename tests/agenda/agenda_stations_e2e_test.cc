// Two stations end to end: two KVT_AGD processes in two terminals on one office
// directory edit the same contact. The second to save sees the first one's
// version and writes nothing; a change saved after the other station deleted
// the contact writes it again as a new one.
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

// The contacts on file as "FIRST LAST" lines, in record order.
std::string contactsOnFile() {
  const std::string csv = admin("export AGENDA.DAT");
  std::string names;
  std::size_t at = csv.find('\n');
  while (at != std::string::npos && at + 1 < csv.size()) {
    const std::size_t end = csv.find('\n', at + 1);
    const std::string row = csv.substr(at + 1, end - at - 1);
    const std::size_t comma = row.find(',');
    names += row.substr(0, comma) + " " + row.substr(comma + 1, row.find(',', comma + 1) - comma - 1) + "\n";
    at = end;
  }
  return names;
}

class AgendaStationsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    admin("init");
    testing::writeFile("agd.csv",
                       "FIRST,LAST,DOB,TITLE,COMPANY,POSITION,ADDRESS,CITY,STATE,ZIP,ZIP4,COUNTRY,PHONE1,PHONE2,"
                       "KEYWORD,OBSERVATII\n"
                       "Mary,Quinn,,Ms.,,,12 Elm St,Auburn,IL,62615,0,USA,0,0,FRIEND,\n"
                       "Al,Baker,,Mr.,,,3 Oak St,Auburn,IL,62615,0,USA,0,0,FRIEND,\n");
    admin("import AGENDA.DAT agd.csv");
  }
  static void start(TmuxSession& t) {
    t.start(testing::shellQuote(kBin + "/KVT_AGD"));
    ASSERT_TRUE(t.waitFor("Quinn Mary")) << t.captureText();
  }
  // Opens the contact form on the second line (Quinn Mary) and types a first name.
  static void changeFirst(TmuxSession& t, const std::string& first) {
    t.sendKeys({"Down", "Enter"});
    ASSERT_TRUE(t.waitFor("Last: Quinn")) << t.captureText();
    t.sendText(first);
    ASSERT_TRUE(t.waitFor("First  : " + first)) << t.captureText();
  }
  static bool rowShows(const TmuxSession& t, int n, const std::string& text) {
    return TmuxSession::waitUntil([&] { return t.row(n).find(text) != std::string::npos; });
  }
  testing::TempDir dir;
};

TEST_F(AgendaStationsEndToEnd, TheSecondToSaveSeesTheFirstOnesVersion) {
  KVT_REQUIRE_TMUX();
  TmuxSession a, b;
  start(a);
  start(b);
  changeFirst(a, "Yolanda");
  changeFirst(b, "Xenia");
  b.sendKey("F2");
  ASSERT_TRUE(b.waitFor("Quinn Xenia")) << b.captureText();
  ASSERT_EQ(contactsOnFile(), "Xenia Quinn\nAl Baker\n");

  a.sendKey("F2");
  ASSERT_TRUE(rowShows(a, 7, "CHANGED BY ANOTHER STATION")) << a.captureText();
  ASSERT_TRUE(a.waitFor("First  : Xenia")) << a.captureText();
  EXPECT_EQ(contactsOnFile(), "Xenia Quinn\nAl Baker\n");
  a.sendKey("F10");
  ASSERT_TRUE(rowShows(a, 24, "Ins Add")) << a.captureText();
}

TEST_F(AgendaStationsEndToEnd, AChangeOfAContactTheOtherStationDeletedIsWrittenAsANewOne) {
  KVT_REQUIRE_TMUX();
  TmuxSession a, b;
  start(a);
  start(b);
  changeFirst(a, "Yolanda");
  b.sendKeys({"Down", "DC"});
  ASSERT_TRUE(rowShows(b, 7, "Press Enter to Delete")) << b.captureText();
  b.sendKey("Enter");
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return b.captureText().find("Quinn Mary") == std::string::npos; }))
      << b.captureText();
  ASSERT_EQ(contactsOnFile(), "Al Baker\n");

  a.sendKey("F2");
  ASSERT_TRUE(a.waitFor("Quinn Yolanda")) << a.captureText();
  EXPECT_EQ(contactsOnFile(), "Al Baker\nYolanda Quinn\n");
}

}  // namespace
}  // namespace kvt
