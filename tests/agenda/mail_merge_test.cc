// MAIL_MERGE on the headless console with real letter files and the printer
// writing to a file: the field codes as a table of letter texts and the bytes
// they print, the letter window, the path and name joined as typed, a letter
// that cannot be opened, Esc, the single letter of the contact form and the
// letters of a selection (ZIP order, stopped from the keyboard, the escape state
// clear for every letter).
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "contacts_fixture.h"
#include "runtime/print/printer.h"
#include "runtime/screen/headless.h"
#include "testing/opening_sink.h"

namespace kvt::agd {
namespace {

const NewContact kSmith{.first = "John",
                        .last = "Smith",
                        .title = "Mr.",
                        .company = "Acme Supply Company",
                        .address = "12 Elm St",
                        .city = "Springfield",
                        .state = "IL",
                        .zip = 2134,
                        .zip4 = 123,
                        .country = "USA",
                        .keyword = "PATIENT"};

class MailMerge : public ContactsTest {
 protected:
  // Chooses ./name in the letter window.
  void choose(const std::string& name) { io->type("./").key(Key::Enter).type(name).key(Key::Enter); }
  // One letter for the contact in the buffer, as the contact form's F9 asks.
  std::string singleLetterOf(const NewContact& contact, const std::string& text) {
    testing::writeFile("LETTER.TXT", text);
    std::remove("printed.out");
    current(contact);
    singleLetter = kSingleLetter;
    choose("LETTER.TXT");
    EXPECT_TRUE(run(MAIL_MERGE));
    EXPECT_EQ(singleLetter, 0);
    return printed();
  }
};

struct LetterCase {
  const char* what;
  std::string text;
  std::string printed;  // before the FF CR that ends every letter
  NewContact contact = kSmith;
};

NewContact withoutZip4() {
  NewContact c = kSmith;
  c.zip4 = 0;
  return c;
}
NewContact longCity() {
  NewContact c = kSmith;
  c.city = "Llanfairpwllgwyngy", c.state = "WA", c.zip = 98101, c.zip4 = 1234;
  return c;
}
NewContact noTitle() {
  NewContact c = kSmith;
  c.title = "";
  return c;
}
NewContact longName() {
  NewContact c = kSmith;
  c.title = "Miss", c.first = "Maximiliana", c.last = "Wolfeschlegelste";
  return c;
}

class Letters : public MailMerge, public ::testing::WithParamInterface<LetterCase> {};

TEST_P(Letters, PrintTheirTextWithTheFieldCodesReplaced) {
  const LetterCase& c = GetParam();
  EXPECT_EQ(singleLetterOf(c.contact, c.text), c.printed + "\f\r") << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    FieldCodes, Letters,
    ::testing::Values(LetterCase{"address line 1, the salutation", "##@1", "Mr. John Smith"},
                      LetterCase{"address line 2, the company", "##@2", "Acme Supply Company"},
                      LetterCase{"address line 3", "[##@3]", "[12 Elm St]"},
                      LetterCase{"address line 4 with ZIP+4", "##@4", "Springfield, IL 02134-0123"},
                      LetterCase{"address line 4 without ZIP+4", "##@4", "Springfield, IL 02134", withoutZip4()},
                      LetterCase{"address line 4 cut at 30", "##@4|", "Llanfairpwllgwyngy, WA 98101-1|", longCity()},
                      LetterCase{"the salutation and a comma", "##&1", "Mr. John Smith,"},
                      LetterCase{"a greeting line", "Dear ##&1\r\n\r\nThank you.\r\n",
                                 "Dear Mr. John Smith,\r\n\r\nThank you.\r\n"},
                      LetterCase{"a greeting without honorific", "Dear ##&1", "Dear  John Smith,", noTitle()},
                      LetterCase{"a salutation cut at 30", "##&1", "Miss Maximiliana Wolfeschlegel,", longName()},
                      LetterCase{"address lines 0 and 5 print nothing", "<##@0><##@5>", "<><>"},
                      LetterCase{"another salutation digit prints nothing", "<##&2>", "<>"},
                      LetterCase{"another code character prints nothing", "<##X1><##11>", "<><>"},
                      LetterCase{"a # before a letter prints both", "#a b#c", "#a b#c"},
                      LetterCase{"a # before a blank or a line end prints both", "# x#\r\n", "# x#\r\n"},
                      LetterCase{"a third # is the code character", "###@1", "1"},
                      LetterCase{"## at the very end prints nothing", "end##", "end"},
                      LetterCase{"##@ at the very end prints nothing", "end##@", "end"},
                      LetterCase{"a # as the last byte is not printed", "end#", "end"},
                      LetterCase{"other bytes pass unchanged",
                                 std::string("\tA\0\xff\x1b"
                                             "E\n",
                                             7),
                                 std::string("\tA\0\xff\x1b"
                                             "E\n",
                                             7)},
                      LetterCase{"an empty letter", "", ""}));

TEST_F(MailMerge, ShowsTheLetterWindowWithTheLastLetterChosen) {
  testing::writeFile("LETTER.TXT", "x");
  current(kSmith);
  singleLetter = kSingleLetter;
  choose("LETTER.TXT");
  ASSERT_TRUE(run(MAIL_MERGE));
  singleLetter = kSingleLetter;
  io->then([] {
    EXPECT_EQ(at(9, 27, 28), "Select Letter for Mail-Merge");
    EXPECT_EQ(at(12, 25, 11), "Letter Path");
    EXPECT_EQ(at(13, 32, 4), "Name");
    EXPECT_EQ(at(12, 37, 20), "./" + std::string(18, ' '));  // kept from the last call
    EXPECT_EQ(at(13, 37, 12), "LETTER.TXT  ");
    EXPECT_EQ(screen().at(12, 37).attr, (Attr{Color::Black, Color::LightGrey}));
    EXPECT_EQ(at(10, 25, 32), std::string(32, char(glyph::DH)));
    EXPECT_EQ(screen().at(8, 22).glyph, glyph::STL);
    EXPECT_EQ(screen().at(8, 40).glyph, glyph::SH);
    EXPECT_EQ(screen().at(8, 59).glyph, glyph::SDTR);
    EXPECT_EQ(screen().at(11, 22).glyph, glyph::SV);
    EXPECT_EQ(screen().at(11, 59).glyph, glyph::DV);
    EXPECT_EQ(screen().at(15, 22).glyph, glyph::DSBL);
    EXPECT_EQ(screen().at(15, 40).glyph, glyph::DH);
    EXPECT_EQ(screen().at(15, 59).glyph, glyph::DBR);
    EXPECT_EQ(screen().at(9, 60).glyph, glyph::MediumShade);
    EXPECT_EQ(screen().at(16, 23).glyph, glyph::MediumShade);
    EXPECT_EQ(screen().at(12, 25).attr, (Attr{Color::LightGrey, Color::Red}));
    EXPECT_EQ(at(24, 37, 8), "Esc Exit");
    EXPECT_EQ(screen().at(24, 37).attr, attrs::KeyName);
    EXPECT_EQ(screen().at(24, 1).attr, attrs::Message);
  });
  io->key(Key::Esc);
  const std::string before = at(12, 1, 80);
  ASSERT_TRUE(run(MAIL_MERGE));
  EXPECT_EQ(printed(), "x\f\r");  // the first call's letter only
  EXPECT_EQ(singleLetter, 0);
  EXPECT_EQ(at(12, 1, 80), before);
}

// The key row of the letter window is a row of its own: what the screen showed
// there before (the contact table's key line) is covered, not recoloured.
TEST_F(MailMerge, TheKeyRowCoversWhatTheScreenShowedThere) {
  screen().text(24, 2, std::string(78, 'K'), attrs::Normal);
  io->then([] {
    EXPECT_EQ(at(24, 1, 36), std::string(36, ' '));
    EXPECT_EQ(at(24, 37, 8), "Esc Exit");
    EXPECT_EQ(at(24, 45, 36), std::string(36, ' '));
    EXPECT_EQ(screen().at(24, 60).attr, attrs::Message);
  });
  io->key(Key::Esc);
  ASSERT_TRUE(run(MAIL_MERGE));
  EXPECT_EQ(at(24, 2, 78), std::string(78, 'K'));  // the row comes back when the window closes
}

// The single letter reads no key while it prints: its working window is put on
// the screen before the letter goes to the printer all the same.
TEST_F(MailMerge, TheWorkingWindowIsOnTheScreenWhileTheLetterPrints) {
  std::string row24;
  printer::setCurrentForTesting(std::make_unique<testing::OpeningSink>(printer::sinkFor("printed.out"), [&] {
    row24 = io->shown().glyphsAt(24, 1, Screen::kCols);
  }));
  singleLetterOf(kSmith, "x");
  // "..." at column 34 and 46, "Working" at 38.
  EXPECT_EQ(row24, std::string(33, ' ') + "... Working ..." + std::string(32, ' '));
}

TEST_F(MailMerge, ThePathAndTheNameAreJoinedAsTyped) {
  ASSERT_EQ(::mkdir("letters", 0755), 0);
  testing::writeFile("letters/DEAR.TXT", "in the folder ##@3");
  testing::writeFile("lettersDEAR.TXT", "beside the folder ##@3");
  current(kSmith);
  struct Case {
    std::string path, printed;
  };
  for (const Case& c :
       {Case{"letters\\", "in the folder 12 Elm St\f\r"}, Case{"letters/", "in the folder 12 Elm St\f\r"},
        Case{"letters", "beside the folder 12 Elm St\f\r"}}) {
    std::remove("printed.out");
    singleLetter = kSingleLetter;
    io->type(c.path).key(Key::Enter).type("DEAR.TXT").key(Key::Enter);
    ASSERT_TRUE(run(MAIL_MERGE));
    EXPECT_EQ(printed(), c.printed) << c.path;
  }
}

TEST_F(MailMerge, ALetterThatCannotBeOpenedSendsTheUserBackToTheNameField) {
  testing::writeFile("LETTER.TXT", "##@1");
  ASSERT_EQ(::mkdir("FOLDER", 0755), 0);
  current(kSmith);
  singleLetter = kSingleLetter;
  choose("NOPE.TXT");
  io->then([] {
    EXPECT_EQ(at(13, 37, 12), std::string(12, ' '));
    EXPECT_EQ(at(12, 37, 2), "./");
    EXPECT_TRUE(screen().cursorVisible());
    EXPECT_EQ(screen().cursorRow(), 13);
    EXPECT_EQ(screen().cursorCol(), 37);
  });
  io->type("FOLDER").key(Key::Enter);  // a folder is no letter either
  io->type("LETTER.TXT").key(Key::Enter);
  ASSERT_TRUE(run(MAIL_MERGE));
  EXPECT_EQ(printed(), "Mr. John Smith\f\r");
  EXPECT_EQ(io->pending(), 0u);
}

TEST_F(MailMerge, EscInTheLetterWindowPrintsNothingAndResetsTheFlag) {
  testing::writeFile("LETTER.TXT", "##@1");
  for (Key k : {Key::Esc}) {
    singleLetter = kSingleLetter;
    io->type("./").key(Key::Enter).type("LETT").key(k);
    ASSERT_TRUE(run(MAIL_MERGE));
    EXPECT_EQ(printed(), "");
    EXPECT_EQ(singleLetter, 0);
  }
}

// A printer that is not ready and the user's Cancel: the printer-ready check
// abandons the letters through the restart point; the flag is put back all the same.
TEST_F(MailMerge, CancelOnThePrinterNotReadyPrintsNothingAndResetsTheFlag) {
  testing::writeFile("LETTER.TXT", "##@1");
  printer::setCurrentForTesting(printer::sinkFor(dir.file("no-such-folder/printed.out")));
  current(kSmith);
  singleLetter = kSingleLetter;
  choose("LETTER.TXT");
  io->then([] { EXPECT_EQ(at(24, 19, 17), "Printer NOT Ready"); }).type("C");
  EXPECT_THROW(MAIL_MERGE(), RestartRequest);
  EXPECT_EQ(singleLetter, 0);
  EXPECT_FALSE(std::filesystem::exists("no-such-folder"));
  EXPECT_EQ(io->pending(), 0u);
}

// The letters follow the ZIP key: by ZIP code, then by last name compared with
// its letter case (capitals first), contacts of the same ZIP and name all kept.
TEST_F(MailMerge, TheLettersOfOneZipAreOrderedByTheLastNameWithItsCase) {
  testing::writeFile("LETTER.TXT", "##@1|");
  NewContact c = kSmith;
  c.title = "Dr.";
  const struct { const char *first, *last; } added[] = {{"A", "smith"}, {"A", "SMITH"}, {"A", "Smith"}, {"B", "SMITH"}};
  for (const auto& a : added) {
    c.first = a.first, c.last = a.last;
    addContact(c);
  }
  c.last = "Adams", c.zip = 99999;
  addContact(c);
  choose("LETTER.TXT");
  ASSERT_TRUE(run(MAIL_MERGE));
  EXPECT_EQ(printed(), "Dr. A SMITH|\f\rDr. B SMITH|\f\rDr. A Smith|\f\rDr. A smith|\f\rDr. B Adams|\f\r");
}

class MailMergeSelection : public MailMerge {
 protected:
  void SetUp() override {
    MailMerge::SetUp();
    NewContact a = kSmith, b = kSmith, c = kSmith;
    a.first = "Zoe", a.zip = 60601, a.keyword = "FRIEND";
    b.first = "Amy", b.zip = 50001, b.keyword = "FRIENDLY";
    c.first = "Bob", c.zip = 40001, c.keyword = "PATIENT";
    for (const NewContact* n : {&a, &b, &c}) addContact(*n);
    selKeyword = "FRI";
  }
};

TEST_F(MailMergeSelection, PrintsOneLetterPerSelectedContactInZipOrder) {
  testing::writeFile("LETTER.TXT", "Dear ##&1\r\n");
  singleLetter = 0;
  choose("LETTER.TXT");
  io->then([] { EXPECT_EQ(at(24, 34, 15), "... Working ..."); });
  ASSERT_TRUE(run(MAIL_MERGE));
  EXPECT_EQ(printed(), "Dear Mr. Amy Smith,\r\n\f\rDear Mr. Zoe Smith,\r\n\f\r");
  EXPECT_EQ(singleLetter, 0);
}

// A selected contact the store cannot decode (a first name longer than its field,
// written behind the store's back) between Amy's ZIP and Zoe's: the other letters
// are printed as without it, and row 24 then tells that one was skipped, after the
// letters were printed, until a key is pressed.
TEST_F(MailMergeSelection, SkipsADamagedContactAndThenSaysSo) {
  NewContact between = kSmith;
  between.first = "Dan", between.zip = 55555, between.keyword = "FRIEND";
  const RecPtr damaged = addContact(between);
  AGENDA_DAT.close();
  ASSERT_EQ(testing::runCommand("sqlite3 AGENDA.DAT \"UPDATE rec SET FIRST='ABCDEFGHIJKLMNOP' WHERE rowid=" +
                                std::to_string(damaged) + "\""),
            0);
  ASSERT_TRUE(AGENDA_DAT.open());
  testing::writeFile("LETTER.TXT", "Dear ##&1\r\n");
  const std::string letters = "Dear Mr. Amy Smith,\r\n\f\rDear Mr. Zoe Smith,\r\n\f\r";
  choose("LETTER.TXT");
  // The letters poll the keyboard between records: this watch answers every poll
  // with no key until the count shows on row 24, then presses Enter.
  std::string told, printedWhenTold;
  int polls = 0;
  std::function<void()> watch = [&] {
    const std::string row24 = screen().rowUtf8(24);
    if (row24.find("damaged") != std::string::npos) {
      told = row24;
      printedWhenTold = printed();
      io->key(Key::Enter);
    } else if (++polls < 10000) {
      io->tick().then(watch);
    }
  };
  io->then(watch);
  ASSERT_TRUE(run(MAIL_MERGE));
  EXPECT_EQ(printed(), letters);
  EXPECT_EQ(printedWhenTold, letters) << "told after the letters were printed";
  EXPECT_NE(told.find("1 damaged record skipped in AGENDA.DAT - Press any key"), std::string::npos) << told;
  EXPECT_EQ(screen().rowUtf8(24).find("damaged"), std::string::npos) << "the notice goes with the key";
  EXPECT_EQ(io->pending(), 0u);
}

TEST_F(MailMergeSelection, TheEscapeStateStartsClearForEveryLetter) {
  testing::writeFile("LETTER.TXT", "To ##@1\r\n#");
  choose("LETTER.TXT");
  ASSERT_TRUE(run(MAIL_MERGE));
  EXPECT_EQ(printed(), "To Mr. Amy Smith\r\n\f\rTo Mr. Zoe Smith\r\n\f\r");
}

TEST_F(MailMergeSelection, F10OrEscStopsTheRunAndOtherKeysBeep) {
  struct Case {
    std::vector<Key> keys;  // answering the polls before each record (None: no key)
    std::string printed;
    int beeps;
  };
  testing::writeFile("LETTER.TXT", "##&1");
  for (const Case& c :
       {Case{{Key::None, Key::None, Key::Esc}, "Mr. Amy Smith,\f\r", 0}, Case{{Key::None, Key::F10}, "", 0},
        Case{{Key::Enter, Key::F5, Key::None}, "Mr. Amy Smith,\f\rMr. Zoe Smith,\f\r", 2}}) {
    std::remove("printed.out");
    const int beepsBefore = io->beeps();
    choose("LETTER.TXT");
    for (Key k : c.keys) k == Key::None ? io->tick() : io->key(k);
    ASSERT_TRUE(run(MAIL_MERGE));
    EXPECT_EQ(printed(), c.printed);
    EXPECT_EQ(io->beeps() - beepsBefore, c.beeps);
    EXPECT_EQ(io->pending(), 0u);
  }
}

}  // namespace
}  // namespace kvt::agd
