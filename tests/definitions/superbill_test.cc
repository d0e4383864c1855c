// The superbill's lines: the list SUPERBILL, the form SBIL_UPD with its code
// lookups and default description, and F4's sample printout.
#include <string>

#include "definitions_fixture.h"
#include "runtime/print/printer.h"
#include "testing/files.h"

namespace kvt::def {
namespace {

// Scripts keystrokes for the superbill form and list, lets the screen code consume them, then
// checks the display and the stored records. Each test queues its keys and callbacks on io first;
// nothing is pressed until SBIL_UPD or SUPERBILL runs, so a callback sees the screen as it stands
// between two keys. Tests that call the form directly must set requestCode and clear the record
// buffer beforehand, since both are shared globals. The two diagnoses and two procedures put on
// file here are what the code checks and lookups find.
class Superbill : public DefinitionsTest {
 protected:
  void SetUp() override {
    DefinitionsTest::SetUp();
    addDiagnosis("Hypertension", "I10");
    addDiagnosis("Asthma", "J45.909");
    addProcedure("OFFICE EST", "99213");
    addProcedure("FLU SHOT", "90686");
  }
};

// Screen places: the list's window at row 4, column 1; the form's at row 9.
constexpr int kListRow = 7, kListCol = 24;
// The type row, 12, lies between title and code; the tests give it as a literal, with the two
// choices at columns 37 and 48.
constexpr int kTitleRow = 10, kTitleCol = 26, kCodeRow = 13, kDescrRow = 14, kFieldCol = 34;

std::string title() { return screen().glyphsAt(kTitleRow, kTitleCol, 30); }
// Builds the 34 characters expected in a list row: description to 22, code to 31, then a
// three-letter kind. "Asthma" gets 16 blanks, "J45.909" gets 2, then "DIA". resize also cuts, so a
// description over 22 characters loses its end.
std::string listRow(const std::string& descr, const std::string& code, const std::string& kind) {
  std::string s = descr;
  s.resize(22, ' ');
  s += code;
  s.resize(31, ' ');
  return s + kind;
}
// Returns the n-th line in key order, counting from 1, by walking the file from the start of the
// key. If the file has fewer lines, the result is an empty line, so a comparison fails rather than
// seeing a neighbour. The walk overwrites BIL and moves the file's position.
SuperbillLine lineAt(int n) {
  SBILL_DAT.set(BIL_SUPER_KEY);
  SuperbillLine l;
  for (int i = 0; i < n; ++i) {
    if (!SBILL_DAT.next()) return SuperbillLine{};
    l = BIL;
  }
  return l;
}

TEST_F(Superbill, ALineWithACodeOnFileGetsTheDefaultDescription) {
  const struct {
    const char *kind, *code, *typed, *descr;
  } cases[] = {
      {"D", "I10", "", "Hypertension"},
      {"P", "99213", "", "OFFICE EST"},  // the procedure's short name
      {"D", "J45.909", "Asthma, mild", "Asthma, mild"},
      {"P", "90686", "Influenza vaccine", "Influenza vaccine"},
  };
  for (const auto& c : cases) {
    // A saved form leaves kRequestDone here, so the request is set again for each case, and the
    // buffer is cleared to keep the last line's values out of the new one.
    requestCode = kRequestAdd;
    SBILL_DAT.clear();
    io->type(c.kind).type(c.code).key(Key::Enter).then([&] {
      // The text was blank: the default shows, and the user may type over it.
      EXPECT_NE(at(kDescrRow, kFieldCol, 20), std::string(20, ' ')) << c.code;
      EXPECT_EQ(io->beeps(), 0);
    });
    // What is typed replaces the default instead of being added to it: the third case must be
    // stored as "Asthma, mild", not with "Asthma" in front twice.
    if (c.typed[0]) io->type(c.typed);
    io->keys({Key::Enter, Key::Enter});
    SBIL_UPD();
    EXPECT_EQ(requestCode, kRequestDone) << c.code;
    SBILL_DAT.clear();
    // Kind, description and code together make up the key, so the lookup succeeds only if the
    // description was stored exactly as expected.
    BIL.TYPE = c.kind;
    BIL.DESCR = c.descr;
    BIL.CODE = c.code;
    EXPECT_TRUE(SBILL_DAT.get(BIL_SUPER_KEY)) << c.code;
  }
  EXPECT_EQ(SBILL_DAT.records(), 4);
}

// A new line shows no kind chosen; Enter or F2 on it beeps and stays until
// Diagnosis or Procedure is picked.
TEST_F(Superbill, ANewLinesKindMustBePicked) {
  requestCode = kRequestAdd;
  SBILL_DAT.clear();
  int beeps = 0;
  // The beep count is taken once the form is up, so the later check counts just the two refused
  // keys, Enter and F2.
  io->then([&] {
    EXPECT_EQ(screen().at(12, 37).attr, (Attr{Color::Cyan, Color::Black}));  // neither item shows chosen
    EXPECT_EQ(screen().at(12, 48).attr, (Attr{Color::Cyan, Color::Black}));
    beeps = io->beeps();
  });
  io->key(Key::Enter).key(Key::F2).then([&] {
    EXPECT_EQ(io->beeps(), beeps + 2);
    EXPECT_EQ(SBILL_DAT.records(), 0);
  });
  // No Enter stands between "D" and the code: the letter both picks the kind and moves on to the
  // code field.
  io->type("D").type("I10").keys({Key::Enter, Key::Enter, Key::Enter});
  SBIL_UPD();
  EXPECT_EQ(requestCode, kRequestDone);
  EXPECT_EQ(lineAt(1).TYPE.str(), "D");
}

TEST_F(Superbill, ACodeNotOnFileIsPickedFromTheLookupOrStaysAsTyped) {
  requestCode = kRequestAdd;
  SBILL_DAT.clear();
  // A diagnosis code no diagnosis has: the diagnosis lookup opens.
  io->type("D").type("J45").key(Key::Enter).then([&] { EXPECT_EQ(at(7, 5, 11), " Diagnosis:") << dump(); });
  // Left without a pick: back on the code, as typed.
  io->key(Key::F10).then([&] {
    EXPECT_EQ(at(7, 5, 11), std::string(11, ' '));
    EXPECT_EQ(at(kCodeRow, kFieldCol, 7), "J45    ");
    EXPECT_EQ(SBILL_DAT.records(), 0);
  });
  // A procedure code no procedure has: the procedure lookup, and a pick.
  io->key(Key::Up).type("P").type("99999").key(Key::Enter).then([&] {
    EXPECT_EQ(at(7, 11, 10), "Procedure:") << dump();
  });
  // OFFICE EST comes after FLU SHOT by name and by code alike, so one Down reaches it. The pick
  // replaces the typed 99999 and also fills the blank description.
  io->key(Key::Down).key(Key::Enter).then([&] {
    EXPECT_EQ(at(kCodeRow, kFieldCol, 7), "99213  ") << dump();
    EXPECT_EQ(at(kDescrRow, kFieldCol, 20), padded("OFFICE EST", 20));
  });
  io->keys({Key::Enter, Key::Enter});
  SBIL_UPD();
  EXPECT_EQ(requestCode, kRequestDone);
  const SuperbillLine l = lineAt(1);
  EXPECT_EQ(l.TYPE.str(), "P");
  EXPECT_EQ(l.CODE.trimmed(), "99213");
}

TEST_F(Superbill, F10AfterAPickWritesNothing) {
  requestCode = kRequestAdd;
  SBILL_DAT.clear();
  // No diagnosis has the code X, so the lookup opens. Its top row being J45.909 shows that it is
  // ordered by name, Asthma before Hypertension; by code, I10 would come first.
  io->type("D").type("X").key(Key::Enter).key(Key::CtrlPgUp).key(Key::Enter).then([&] {
    EXPECT_EQ(at(kCodeRow, kFieldCol, 7), "J45.909");
  });
  io->key(Key::F10);
  SBIL_UPD();
  // The request stays at kRequestAdd when the form is left unsaved, which is how a caller can tell
  // this from kRequestDone.
  EXPECT_EQ(requestCode, kRequestAdd);
  EXPECT_EQ(SBILL_DAT.records(), 0);
}

TEST_F(Superbill, TheSameKindTextAndCodeIsADuplicateButAnotherTextIsNot) {
  addLine("D", "Hypertension", "I10");
  const struct {
    const char* descr;
    bool checked;  // the code's check runs again with the text typed
    const char* message;
  } cases[] = {
      {"Hypertension", true, "CREATES DUPLICATE KEY"},
      {"High blood pressure", true, "Record will be Added"},
      {"", false, nullptr},  // the default text, straight to the save: the store refuses it
  };
  for (const auto& c : cases) {
    requestCode = kRequestAdd;
    SBILL_DAT.clear();
    // Emptied so that a message from the case before cannot satisfy this case's title check.
    messageLine = "";
    // The code's check fills the blank text with the diagnosis's name.
    io->type("D").type("I10").key(Key::Enter).then([&] { EXPECT_EQ(at(kDescrRow, kFieldCol, 12), "Hypertension"); });
    if (c.checked) {
      // Up returns to the code and Enter runs its check again, this time against the typed
      // description.
      io->type(c.descr).key(Key::Up).key(Key::Enter).then([&] {
        EXPECT_EQ(title(), centred(c.message)) << c.descr << "\n" << dump();
      });
      if (std::string(c.message) == "CREATES DUPLICATE KEY") io->key(Key::F10);
      else io->keys({Key::Enter, Key::Enter});
    } else {
      // The capitals differ from the first case's message: "CREATES DUPLICATE KEY" comes from the
      // check at the code field, this one from the refused save.
      io->keys({Key::Enter, Key::Enter}).then([&] {
        EXPECT_EQ(title(), centred("Creates Duplicate Key")) << dump();
        EXPECT_EQ(SBILL_DAT.records(), 2);
      });
      // The cursor is on the type choice: Right chooses "Procedure".
      io->key(Key::Right).then([&] { EXPECT_EQ(screen().at(12, 48).attr, attrs::Highlight) << dump(); });
      io->key(Key::F10);
    }
    SBIL_UPD();
    EXPECT_EQ(io->pending(), 0u);
  }
  // One line was there at the start and only "High blood pressure" was added; both duplicates were
  // turned away.
  EXPECT_EQ(SBILL_DAT.records(), 2);
}

TEST_F(Superbill, TheListShowsDiagnosesThenProceduresAndATypeChangeMovesTheLine) {
  addLine("P", "Office visit", "99213");
  addLine("D", "Hypertension", "I10");
  addLine("D", "Asthma", "J45.909");
  io->then([&] {
    EXPECT_EQ(at(5, 24, 11), "Description");
    EXPECT_EQ(at(kListRow, kListCol, 34), listRow("Asthma", "J45.909", "DIA")) << dump();
    EXPECT_EQ(at(kListRow + 1, kListCol, 34), listRow("Hypertension", "I10", "DIA"));
    EXPECT_EQ(at(kListRow + 2, kListCol, 34), listRow("Office visit", "99213", "PRO"));
    // Column 23 is one left of the text, where the highlight bar begins.
    EXPECT_EQ(screen().at(kListRow, 23).attr, attrs::Highlight);
    EXPECT_EQ(at(24, 61, 2), "F4");
    EXPECT_EQ(at(24, 64, 12), "Print Sample");
  });
  // Asthma becomes a procedure line with a procedure's code.
  io->key(Key::Enter).type("P").type("90686").key(Key::Enter).keys({Key::Enter, Key::Enter});
  io->then([&] {
    // As a procedure line Asthma sorts below the diagnosis but above "Office visit", so it goes
    // from the first row to the second and the bar goes with it. Its description is kept, since
    // only a blank one takes the default.
    EXPECT_EQ(at(kListRow, kListCol, 34), listRow("Hypertension", "I10", "DIA")) << dump();
    EXPECT_EQ(at(kListRow + 1, kListCol, 34), listRow("Asthma", "90686", "PRO"));
    EXPECT_EQ(screen().at(kListRow + 1, 23).attr, attrs::Highlight);
  });
  io->key(Key::F10);
  SUPERBILL();
  EXPECT_EQ(io->pending(), 0u);
  EXPECT_EQ(lineAt(2).TYPE.str(), "P");
}

TEST_F(Superbill, AnotherStationsChangeIsShownAndADeleteOfAGoneLineDeletesNothing) {
  addLine("D", "Hypertension", "I10");
  addLine("D", "Asthma", "J45.909");
  SuperbillLine theirs;
  // A second handle with its own buffer plays the other station, so its reads leave BIL alone.
  RecordFile other(theirs);
  ASSERT_TRUE(other.open());
  auto theirLine = [&](const char* descr, const char* code) {
    theirs.TYPE = "D";
    theirs.DESCR = descr;
    theirs.CODE = code;
    EXPECT_TRUE(other.get(BIL_SUPER_KEY));
  };
  // Asthma is first in the list, so Enter opens it; the other station's change lands while the
  // form is already showing the old text.
  io->key(Key::Enter).then([&] {
    theirLine("Asthma", "J45.909");
    theirs.DESCR = "Asthma, theirs";
    ASSERT_TRUE(other.put());
  });
  io->keys({Key::Enter, Key::Enter}).type("Mine").key(Key::F2).then([&] {
    EXPECT_EQ(title(), centred("CHANGED BY ANOTHER STATION")) << dump();
    EXPECT_EQ(at(kDescrRow, kFieldCol, 14), "Asthma, theirs");
  });
  io->key(Key::F10);
  // The delete form is open on Hypertension when the other station removes that record, so the
  // Enter that follows confirms a delete of something already gone.
  io->key(Key::Down).key(Key::Del).then([&] {
    theirLine("Hypertension", "I10");
    ASSERT_TRUE(other.del());
  });
  io->key(Key::Enter);
  io->key(Key::F10);
  SUPERBILL();
  // Two lines less the other station's delete leaves one; zero would mean that the confirmed
  // delete had hit the remaining line.
  EXPECT_EQ(SBILL_DAT.records(), 1);
  EXPECT_EQ(lineAt(1).DESCR.trimmed(), "Asthma, theirs");
  other.close();
}

TEST_F(Superbill, F4PrintsASampleAndTheBarComesBackOnItsLine) {
  printer::setCurrentForTesting(printer::sinkFor(dir.file("printed.out")));
  addLine("D", "Hypertension", "I10");
  addLine("D", "Asthma", "J45.909");
  addLine("P", "Office visit", "99213");
  // Two Downs put the bar on the third row, so a list redrawn from the top after printing would
  // fail the highlight check.
  io->keys({Key::Down, Key::Down, Key::F4}).then([&] {
    EXPECT_EQ(screen().at(kListRow + 2, 23).attr, attrs::Highlight) << dump();
    EXPECT_EQ(at(kListRow, kListCol, 34), listRow("Asthma", "J45.909", "DIA"));
  });
  io->key(Key::F10);
  SUPERBILL();
  // The printer override is global, so it is taken off again before the test ends.
  printer::setCurrentForTesting(nullptr);
  const std::string printed = testing::readFile(dir.file("printed.out"));
  EXPECT_NE(printed.find("Hypertension"), std::string::npos);
  EXPECT_NE(printed.find("Office visit"), std::string::npos);
  EXPECT_EQ(SBILL_DAT.records(), 3);
}

TEST_F(Superbill, AnEmptyListOpensTheFormAtOnceAndLeavingItLeaves) {
  io->then([&] { EXPECT_EQ(at(12, 26, 7), "Type  :"); });
  // A single F10 leaves both the form, with its unsaved entries, and the empty list behind it;
  // otherwise SUPERBILL would go on asking for keys.
  io->type("D").type("I10").key(Key::F10);
  SUPERBILL();
  EXPECT_EQ(io->pending(), 0u);
  EXPECT_EQ(SBILL_DAT.records(), 0);
}

}  // namespace
}  // namespace kvt::def
