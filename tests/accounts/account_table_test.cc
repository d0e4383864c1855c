// The account table: its lines, its start-up checks and the exit menu.
#include <filesystem>
#include <string>
#include <vector>

#include "accounts_fixture.h"
#include "testing/temp_dir.h"

namespace kvt::acc {
namespace {

using Table = AccountsTest;

TEST_F(Table, LinesShowNameAddressBalanceAndTheCreditMarker) {
  addAccount({"Abercrombie-Smyt", "Christophers", 101, "1234 North Washington Boulevard", "Springfield", 100, 10000});
  addAccount({"Baker", "Ann", 102, "12 Elm St", "Auburn", 100, 15025});
  addAccount({"Cole", "Bo", 103, "9 Oak", "Rochester", 1234, 50});
  io->then([&] {
    // A 16-character last name and a 12-character first name fill the 29 columns.
    EXPECT_EQ(at(7, 3, 29), "Abercrombie-Smyt Christophers");
    EXPECT_EQ(at(7, 32, 1), " ");
    // Address and city together are cut at 31.
    EXPECT_EQ(at(7, 33, 32), "1234 North Washington Boul, Spr ");
    EXPECT_EQ(at(8, 33, 31), "12 Elm St, Auburn              ");
    // Payments that exactly cover the charges: a zero balance without "CR".
    EXPECT_EQ(at(7, 65, 14), "      $0.00   ");
    EXPECT_EQ(at(8, 65, 14), "     $50.25-CR");
    EXPECT_EQ(at(9, 65, 14), "  $1,233.50   ");
    EXPECT_EQ(at(3, 74, 5), "    3");
    EXPECT_EQ(at(1, 26, 31), "P A T I E N T   A C C O U N T S");
    EXPECT_EQ(screen().at(7, 2).attr, attrs::Highlight);  // the bar on line 1
    EXPECT_EQ(screen().at(7, 79).attr, attrs::Highlight);
  });
  runTable();
}

// 100,000 accounts do not fit the count's five digits: "9999+", never stars,
// and the heading's blank after the field stays blank.
TEST_F(Table, AnAccountCountThatDoesNotFitShowsTheLargestThatFitsAndAPlus) {
  {
    BulkLoad load(ACCOUNT_DAT);
    ASSERT_TRUE(load.begin());
    ASSERT_TRUE(load.loading());
    for (int i = 0; i < 100000; ++i) {
      ACCOUNT_DAT.clear();
      ACC.LAST = "Name" + std::to_string(i % 1000);
      ACC.FIRST = "A";
      ACC.ACCT_ID = Decimal<11, 0>::fromRaw(100000000 + i);
      ACC.SEX = "F";
      ASSERT_TRUE(load.add());
    }
    ASSERT_TRUE(load.finish());
  }
  io->then([&] {
    EXPECT_EQ(at(3, 74, 5), "9999+");
    EXPECT_EQ(at(3, 79, 1), " ");
  });
  runTable();
}

TEST_F(Table, AnEmptyAccountFileOpensTheFormAndThenTheExitMenu) {
  io->then([&] { EXPECT_EQ(at(24, 28, 27), "- Press Enter to continue -"); });
  io->key(Key::F10);  // the form is left without an account
  io->then([&] {
    EXPECT_EQ(at(11, 31, 17), " Main menu ..... ");
    EXPECT_EQ(at(24, 2, 20), "Go back to MAIN MENU");
  });
  io->key(Key::Esc);  // back to the table, still empty: the form again
  io->then([&] { EXPECT_EQ(at(24, 28, 27), "- Press Enter to continue -"); });
  runTable();
  EXPECT_EQ(ACCOUNT_DAT.records(), 0);
}

TEST_F(Table, TheFunctionKeysComeBackToTheSamePageAndLine) {
  for (int i = 0; i < 20; ++i) addAccount({"Name" + std::to_string(10 + i), "A", 200 + i});
  for (int i = 0; i < 8; ++i) io->key(Key::Down);
  auto stillLine9 = [&](const char* after) {
    io->then([&, after] {
      EXPECT_EQ(at(15, 3, 6), "Name18") << after;
      EXPECT_EQ(screen().at(15, 2).attr, attrs::Highlight) << after;
    });
  };
  // F3 without DOCTOR.DAT: its notice, then the failed hand-over's.
  io->keys({Key::F3, Key::Enter, Key::Enter});
  stillLine9("F3");
  // F4: the date range, no message to choose, no payment found.
  io->keys({Key::F4, Key::F2, Key::Enter, Key::Enter});
  stillLine9("F4");
  io->key(Key::F5);
  stillLine9("F5");
  // F7 on an empty message file opens the add form; leaving it leaves the table.
  io->keys({Key::F7, Key::F10});
  stillLine9("F7");
  runTable();
}

TEST_F(Table, EscAndUpOnTheTopLineGoToTheLocatorAndEveryKeyStillActsOnTheList) {
  struct Case {
    const char* what;
    Key toLocator;
    std::vector<Key> then;  // keys after it
    int row;                // a row that shows the key's effect
    int col;
    const char* shows;
  };
  const Case cases[] = {
      {"Esc, Ins", Key::Esc, {Key::Ins}, 24, 28, "- Press Enter to continue -"},
      {"Esc, Del", Key::Esc, {Key::Del}, 6, 30, "Press Enter to Delete"},
      {"Up, Del", Key::Up, {Key::Del}, 6, 30, "Press Enter to Delete"},
      {"Esc, Down, Del", Key::Esc, {Key::Down, Key::Del}, 8, 30, "Bo"},
      {"Up, a locator", Key::Up, {keyOf('C')}, 3, 17, "C"},
  };
  addAccount({"Adams", "Al", 101});
  addAccount({"Baker", "Bo", 102});
  addAccount({"Cole", "Cy", 103});
  for (const Case& c : cases) {
    io->key(Key::CtrlPgUp).key(c.toLocator).then([&, c] {
      // The bar still on the first line; the cursor at the start of the locator.
      EXPECT_EQ(screen().at(7, 2).attr, attrs::Highlight) << c.what;
      EXPECT_EQ(screen().at(7, 79).attr, attrs::Highlight) << c.what;
      EXPECT_TRUE(cursorAt(3, 17)) << c.what;
      EXPECT_EQ(at(3, 17, 16), std::string(16, ' ')) << c.what;
    });
    for (Key k : c.then) io->key(k);
    io->then([&, c] { EXPECT_EQ(at(c.row, c.col, int(std::string(c.shows).size())), c.shows) << c.what; });
    io->key(Key::F10);  // out of the form; on the list, the exit menu and back
    if (c.then.back() == keyOf('C')) io->key(Key::Esc);
  }
  runTable();
  EXPECT_EQ(ACCOUNT_DAT.records(), 3);
}

// The account the store cannot decode is told on row 24 until the next key, which
// the list takes; the others are listed around it, in order.
TEST_F(Table, AnAccountTheStoreCannotReadIsToldNotLeftOutSilently) {
  addAccount({"Adams", "Al", 101});
  const RecPtr baker = addAccount({"Baker", "Bo", 102});
  addAccount({"Cole", "Cy", 103});
  const std::string cmd =
      "sqlite3 ACCOUNT.DAT \"UPDATE rec SET ZIP=99999999999 WHERE rowid=" + std::to_string(baker) + "\"";
  ASSERT_EQ(testing::runCommand(cmd), 0);
  io->then([&] {
    const std::string row24 = at(24, 1, 80);
    EXPECT_NE(row24.find("ACCOUNT.DAT"), std::string::npos) << row24;
    EXPECT_NE(row24.find("ZIP"), std::string::npos) << row24;
  });
  io->key(Key::PgDn).then([&] {
    EXPECT_EQ(at(7, 3, 8), "Adams Al");
    EXPECT_EQ(at(8, 3, 7), "Cole Cy");
    EXPECT_EQ(at(9, 3, 10), std::string(10, ' '));
    EXPECT_EQ(at(3, 74, 5), "    3");  // the count still counts it
    EXPECT_EQ(at(24, 12, 3), "Ins");   // the legend is back
  });
  runTable();
}

class NoPatientFile : public AccountsTest {
 protected:
  NoPatientFile() { withPatientFile = false; }
};

TEST_F(NoPatientFile, TheFirstRunCreatesTheFilesAndSaysThePatientFileIsMissing) {
  for (const char* f : {"ACCOUNT.DAT", "TRANSACT.DAT", "EXPENSE.DAT", "INSURCO.DAT", "PRINT.SET", "INV_MSG.DAT"})
    EXPECT_TRUE(std::filesystem::exists(f)) << f;
  EXPECT_FALSE(std::filesystem::exists("PATIENT.DAT"));
  const int beeps = io->beeps();
  io->then([&] {
    EXPECT_EQ(at(24, 1, 80), "               No PATIENT in file - Press any key to Continue ...               ");
    EXPECT_TRUE(screen().at(24, 20).attr.blink());
    EXPECT_EQ(io->beeps(), beeps + 1);
  });
  io->key(Key::Enter);
  io->then([&] { EXPECT_EQ(at(12, 31, 17), " Patients table  "); });
  // Esc in the menu starts the table again: the check runs again.
  io->key(Key::Esc).then([&] { EXPECT_NE(at(24, 1, 80).find("No PATIENT in file"), std::string::npos); });
  runTable();
}

TEST_F(Table, TheExitMenuTellsAFailedHandOverAndGoesOn) {
  addAccount({"Baker", "Ann", 102});
  io->key(Key::F10).key(keyOf('v'));
  io->then([&] { EXPECT_EQ(at(24, 1, 80).find("Cannot start KVT_INV"), 14u) << at(24, 1, 80); });
  io->key(Key::Enter).then([&] {
    EXPECT_EQ(at(13, 31, 17), " inVoicing table ");
    EXPECT_EQ(screen().at(13, 31).attr, attrs::Highlight);
    EXPECT_EQ(at(24, 2, 53), "Go to the INVOICING table, print bill(s) for services");
  });
  io->key(Key::Down).then([&] { EXPECT_EQ(at(24, 2, 78), std::string(78, ' ')); });  // no description
  io->key(Key::Esc).then([&] { EXPECT_EQ(at(7, 3, 9), "Baker Ann"); });
  runTable();
}

}  // namespace
}  // namespace kvt::acc
