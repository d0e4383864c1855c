// The invoice messages: their table and form (F7 of the account table), with
// the text kept as five lines of 72 characters, and the list the receipt picks
// its message from.
#include <string>
#include <vector>

#include "accounts_fixture.h"
#include "shared/look.h"

namespace kvt::acc {
namespace {

using Messages = AccountsTest;

// The tests script the operator's keys and the checks between them on io, then call MSG_TBL or
// MSG_SEL, which plays the script against the captured screen and returns when its last key leaves
// the table or list. Checks queued with then therefore run inside that call, at the point reached
// in the script, and the locals they capture must outlive it. Records go through the shared
// INV_MSG_DAT and its buffer MSG, which the screens use too, so a test reads a record back from
// the file before judging what was saved.
constexpr int kLine = 72;

// The memo of a message: each line blank padded to 72 characters, five lines.
std::string memoOf(const std::vector<std::string>& lines) {
  // Both resizes cut as well as pad: a line over 72 characters loses its end, and lines after the
  // fifth are dropped. The result is 360 characters whatever is passed, so it can be compared with
  // the untrimmed memo.
  std::string memo;
  for (std::string line : lines) {
    line.resize(kLine, ' ');
    memo += line;
  }
  memo.resize(5 * kLine, ' ');
  return memo;
}

RecPtr addMessage(const std::string& code, const std::string& description, const std::vector<std::string>& lines) {
  // Clearing first keeps fields of an earlier record out of the new one. The new record stays in
  // MSG afterwards, so a test that checks what a screen leaves there has to clear the buffer
  // again.
  INV_MSG_DAT.clear();
  MSG.MSG = code;
  MSG.DESCRIPTION = description;
  MSG.MESSAGE = memoOf(lines);
  EXPECT_TRUE(INV_MSG_DAT.add());
  return INV_MSG_DAT.pointer();
}

// The message on file with a code; a blank record when there is none.
InvoiceMsg onFile(const std::string& code) {
  INV_MSG_DAT.clear();
  MSG.MSG = code;
  // After a miss MSG would still hold the code just searched for and look like a hit. The clear
  // makes the absence visible, which the delete test relies on.
  if (!INV_MSG_DAT.get(MSG_MSG_KEY)) INV_MSG_DAT.clear();
  return MSG;
}

// Screen places: the table's window and the form's stand at row 7, the
// selection list's at row 9; columns are the screen's.
constexpr int kTitleRow = 8, kCodeRow = 10, kDescriptionRow = 11, kTextRow = 13;
// Both lists show their first record on row 10, but their text starts at different columns: 21 in
// the table, 22 in the selection list.
constexpr int kTableRow = 10, kSelectRow = 10;

// Builds the title as it stands in its 30 columns, the odd blank going to the right: "CREATES
// DUPLICATE KEY" has 21 characters, so it gets 4 blanks before it and 5 after. The text must not
// exceed 30 characters, as the unsigned subtraction would wrap.
std::string centred(const std::string& s) {
  const std::size_t left = (30 - s.size()) / 2;
  return std::string(left, ' ') + s + std::string(30 - left - s.size(), ' ');
}
std::string title() { return screen().glyphsAt(kTitleRow, 26, 30); }
// A list row is 41 wide: the code in 8 columns and a gap, then 32 for the description. The padding
// lets a comparison also prove that nothing is left over behind a short text.
std::string listLine(const std::string& code, const std::string& description) {
  std::string line = code;
  line.resize(9, ' ');
  line += description;
  line.resize(41, ' ');
  return line;
}

// The records are added out of code order, so the rows can only match if the table sorts by key
// and not by order of entry.
TEST_F(Messages, TheTableListsTheMessagesByCodeWithItsLegend) {
  addMessage("THANKS", "Thank-you note", {});
  addMessage("CASH", "Cash only", {});
  addMessage("BILL", "Billing reminder", {});
  io->then([&] {
    EXPECT_EQ(at(8, 21, 8), "Message:");
    EXPECT_EQ(at(kTableRow, 21, 41), listLine("BILL", "Billing reminder"));
    EXPECT_EQ(at(kTableRow + 1, 21, 41), listLine("CASH", "Cash only"));
    EXPECT_EQ(at(kTableRow + 2, 21, 41), listLine("THANKS", "Thank-you note"));
    EXPECT_EQ(screen().at(kTableRow, 21).attr, attrs::Highlight);
    EXPECT_EQ(screen().at(kTableRow + 1, 21).attr, (Attr{Color::Black, Color::Brown}));
    EXPECT_EQ(screen().at(7, 19).glyph, glyph::STL);
    EXPECT_EQ(screen().at(18, 63).glyph, glyph::SBR);
    EXPECT_EQ(screen().at(19, 64).glyph, glyph::LightShade);  // the shadow
    EXPECT_EQ(at(24, 3, 2), look::kScrollArrows);
    const struct {
      int col;
      const char* text;
      bool key;
    } legend[] = {{7, "Scroll", false},  {21, "Ins", true},     {25, "Add", false},
                  {35, "Enter", true},   {41, "Select", false}, {54, "Del", true},
                  {58, "Delete", false}, {71, "F10", true},     {75, "Exit", false}};
    for (const auto& l : legend) {
      EXPECT_EQ(at(24, l.col, int(std::string(l.text).size())), l.text);
      // Comparing the two booleans checks both ways: key names must have the key colour, and the
      // words beside them must not.
      EXPECT_EQ(screen().at(24, l.col).attr == attrs::KeyName, l.key) << l.text;
    }
  });
  io->key(Key::F10);
  MSG_TBL();
  // Nothing pending means that the whole script was played, so no queued check was skipped by an
  // early return.
  EXPECT_EQ(io->pending(), 0u);
}

TEST_F(Messages, AMessageAddedThroughTheFormKeepsItsTextAsFiveLinesOf72) {
  const std::string full(kLine, 'x');
  // An empty file opens the add form at once.
  io->then([&] {
    EXPECT_EQ(at(kCodeRow, 5, 12), "Message    :");
    EXPECT_EQ(at(kDescriptionRow, 5, 12), "Description:");
    EXPECT_EQ(at(12, 5, kLine), std::string(kLine, '_'));
    EXPECT_EQ(at(24, 28, 27), "Press Enter to Continue ...");
  });
  // A printable key on the hidden first field goes to the code.
  io->type("THANKS").then([&] { EXPECT_EQ(title(), centred("Message will be Added")); });
  io->key(Key::Enter).type("Thank-you note").key(Key::Enter);
  // A short line, a full line (typing on goes to the next line), another short one.
  io->type("Thank you for your visit.").key(Key::Enter).type(full).type("Call 555-0100.");
  io->then([&] {
    EXPECT_EQ(at(kTextRow, 5, kLine), memoOf({"Thank you for your visit."}).substr(0, kLine));
    EXPECT_EQ(at(kTextRow + 1, 5, kLine), full);
    EXPECT_EQ(at(kTextRow + 2, 5, 14), "Call 555-0100.");
  });
  io->key(Key::F2).then([&] {
    EXPECT_EQ(at(kTableRow, 21, 41), listLine("THANKS", "Thank-you note"));
    EXPECT_EQ(screen().at(kTableRow, 21).attr, attrs::Highlight);
  });
  io->key(Key::F10);
  MSG_TBL();
  ASSERT_EQ(INV_MSG_DAT.records(), 1);
  const InvoiceMsg m = onFile("THANKS");
  EXPECT_EQ(m.DESCRIPTION.trimmed(), "Thank-you note");
  // The untrimmed comparison fixes where each line starts in the memo: the short first line keeps
  // its blanks, so the full line begins at offset 72 and the third at 144.
  EXPECT_EQ(m.MESSAGE.str(), memoOf({"Thank you for your visit.", full, "Call 555-0100."}));
}

// Each pass fills in a code and a description before leaving, so the zero record count shows that
// typed data is discarded and not merely that an untouched form saves nothing.
TEST_F(Messages, AnEmptyFileWhoseAddFormIsLeftLeavesTheTable) {
  for (Key leave : {Key::F10, Key::Esc}) {
    io->then([&] { EXPECT_EQ(at(kCodeRow, 5, 12), "Message    :"); });
    io->type("X").key(Key::Enter).type("Not kept").key(leave);
    MSG_TBL();  // returns by itself: no list is shown
    EXPECT_EQ(io->pending(), 0u);
    EXPECT_EQ(INV_MSG_DAT.records(), 0);
    EXPECT_EQ(at(kCodeRow, 5, 12), std::string(12, ' '));  // the windows are gone
  }
}

TEST_F(Messages, ABlankCodeIsAccepted) {
  // After this one Enter the typed words land in the description, which leaves the code blank.
  io->key(Key::Enter).then([&] { EXPECT_EQ(io->beeps(), 0); });
  io->type("No code").key(Key::F2).then([&] { EXPECT_EQ(at(kTableRow, 21, 41), listLine("", "No code")); });
  io->key(Key::F10);
  MSG_TBL();
  ASSERT_EQ(INV_MSG_DAT.records(), 1);
  // A failed lookup also returns a blank code, so it is the description that proves the record was
  // found.
  EXPECT_EQ(onFile("").DESCRIPTION.trimmed(), "No code");
}

TEST_F(Messages, EnterChangesTheHighlightedMessageAndItsText) {
  addMessage("APPT", "Appointments", {"Call to book."});
  addMessage("BILL", "Billing reminder", {"Bills are due", "in thirty days."});
  io->keys({Key::Down, Key::Enter}).then([&] {
    EXPECT_EQ(at(kCodeRow, 18, 8), "BILL    ");
    EXPECT_EQ(at(kDescriptionRow, 18, 32), "Billing reminder                ");
    EXPECT_EQ(at(kTextRow, 5, kLine), memoOf({"Bills are due"}).substr(0, kLine));
    EXPECT_EQ(at(kTextRow + 1, 5, 15), "in thirty days.");
  });
  // Through the code (its own code is no duplicate) to the description.
  io->key(Key::Enter).type("Reminder").key(Key::Enter).then([&] {
    EXPECT_EQ(title(), centred("Message will be Changed"));
  });
  // Two Downs pass the two existing lines, so the new text goes on the third and the first two
  // must come back unchanged.
  io->keys({Key::Down, Key::Down}).type("Thank you.").key(Key::F2).then([&] {
    EXPECT_EQ(at(kTableRow + 1, 21, 41), listLine("BILL", "Reminder"));
    EXPECT_EQ(screen().at(kTableRow + 1, 21).attr, attrs::Highlight);
  });
  io->key(Key::F10);
  MSG_TBL();
  // No beep in the whole run shows that passing the code field with the message's own code was not
  // refused.
  EXPECT_EQ(io->beeps(), 0);
  ASSERT_EQ(INV_MSG_DAT.records(), 2);
  const InvoiceMsg m = onFile("BILL");
  EXPECT_EQ(m.DESCRIPTION.trimmed(), "Reminder");
  EXPECT_EQ(m.MESSAGE.str(), memoOf({"Bills are due", "in thirty days.", "Thank you."}));
  EXPECT_EQ(onFile("APPT").MESSAGE.str(), memoOf({"Call to book."}));
}

TEST_F(Messages, DelDeletesTheHighlightedMessageOnlyAfterEnter) {
  addMessage("APPT", "Appointments", {});
  addMessage("BILL", "Billing reminder", {});
  addMessage("CASH", "Cash only", {});
  // The delete form asks at once; only Enter or F2 go on.
  io->keys({Key::Down, Key::Del}).then([&] {
    EXPECT_EQ(at(kCodeRow, 18, 8), "BILL    ");
    EXPECT_EQ(title(), centred("Press Enter to Delete"));
  });
  // The form answers any other key with a beep and keeps waiting. The count of 3 shows that
  // nothing was deleted before the confirmation.
  io->type("x").then([&] {
    EXPECT_EQ(io->beeps(), 1);
    EXPECT_EQ(INV_MSG_DAT.records(), 3);
  });
  // The list closes up after the delete: CASH moves to the second row and the third is blank.
  io->key(Key::Enter).then([&] {
    EXPECT_EQ(at(kTableRow, 21, 41), listLine("APPT", "Appointments"));
    EXPECT_EQ(at(kTableRow + 1, 21, 41), listLine("CASH", "Cash only"));
    EXPECT_EQ(at(kTableRow + 2, 21, 41), std::string(41, ' '));
  });
  io->key(Key::F10);
  MSG_TBL();
  EXPECT_EQ(INV_MSG_DAT.records(), 2);
  EXPECT_TRUE(onFile("BILL").MSG.blank());
}

// The refused code keeps the cursor in the code field, so another code can be typed straight away.
// Both records are read back to show that the existing message was not overwritten.
TEST_F(Messages, TheCodeOfAnotherMessageCreatesADuplicateKey) {
  addMessage("THANKS", "Thank-you note", {"Thanks."});
  io->key(Key::Ins).type("THANKS").key(Key::Enter).then([&] {
    EXPECT_EQ(title(), centred("CREATES DUPLICATE KEY"));
    EXPECT_EQ(io->beeps(), 1);
    EXPECT_TRUE(cursorAt(kCodeRow, 18));
  });
  io->type("THANKS2").key(Key::Enter).type("Second note").key(Key::F2);
  io->key(Key::F10);
  MSG_TBL();
  EXPECT_EQ(INV_MSG_DAT.records(), 2);
  EXPECT_EQ(onFile("THANKS").DESCRIPTION.trimmed(), "Thank-you note");
  EXPECT_EQ(onFile("THANKS2").DESCRIPTION.trimmed(), "Second note");
}

TEST_F(Messages, InLookupModeTheLocatorFindsAMessageAndEnterReturnsIt) {
  addMessage("APPT", "Appointments", {});
  addMessage("BILL", "Billing reminder", {});
  addMessage("CASH", "Cash only", {"Cash or cheque only."});
  requestCode = kRequestLookup;
  // The buffer still holds CASH from the last add. Without this clear the final checks could pass
  // even if the table returned nothing.
  INV_MSG_DAT.clear();
  // The typed letter appears in the locator beside the "Message:" label, and the highlight jumps
  // to the first code beginning with it, here the third row.
  io->type("C").then([&] {
    EXPECT_EQ(at(8, 30, 8), "C       ");
    EXPECT_EQ(screen().at(8, 30).attr, (Attr{Color::White, Color::Brown}));
    EXPECT_EQ(screen().at(kTableRow + 2, 21).attr, attrs::Highlight);
  });
  io->key(Key::Enter);
  // No F10 is queued: in lookup mode Enter itself ends the table, with the chosen record in MSG
  // and requestCode set to done.
  MSG_TBL();
  EXPECT_EQ(requestCode, kRequestDone);
  EXPECT_EQ(MSG.MSG.trimmed(), "CASH");
  EXPECT_EQ(MSG.MESSAGE.str(), memoOf({"Cash or cheque only."}));
}

TEST_F(Messages, AChangeToTheTextByAnotherStationIsNotOverwritten) {
  addMessage("BILL", "Billing reminder", {"Bills are due."});
  // A second RecordFile with its own buffer plays the other station, so its reads and writes leave
  // this station's MSG alone.
  InvoiceMsg theirs;
  RecordFile other(theirs);
  ASSERT_TRUE(other.open());
  // This station opens the message; meanwhile the other station changes its text only.
  io->key(Key::Enter).then([&] {
    theirs.MSG = "BILL";
    ASSERT_TRUE(other.get(MSG_MSG_KEY));
    // Only the memo differs, so a comparison of code and description alone would miss the change.
    theirs.MESSAGE = memoOf({"Bills are due on receipt."});
    ASSERT_TRUE(other.put());
  });
  io->keys({Key::Enter, Key::Enter}).type("Mine").key(Key::F2).then([&] {
    EXPECT_EQ(title(), centred("CHANGED BY ANOTHER STATION"));
    EXPECT_EQ(at(kTextRow, 5, 25), "Bills are due on receipt.");  // the other station's version
    EXPECT_EQ(at(kDescriptionRow, 18, 16), "Billing reminder");
  });
  // The first F10 leaves the form that now shows the other station's text, the second leaves the
  // table.
  io->key(Key::F10).key(Key::F10);
  MSG_TBL();
  const InvoiceMsg m = onFile("BILL");
  EXPECT_EQ(m.DESCRIPTION.trimmed(), "Billing reminder");
  EXPECT_EQ(m.MESSAGE.str(), memoOf({"Bills are due on receipt."}));
  other.close();
}

// ---- the selection list ------------------------------------------------------

class MessagesSelection : public Messages {
 protected:
  // The choice and the cancel flag start with values that a successful pick must replace, and the
  // buffer is cleared so that the last message added cannot pass for a selection.
  void SetUp() override {
    Messages::SetUp();
    addMessage("APPT", "Appointments", {"Call to book."});
    addMessage("BILL", "Billing reminder", {"Bills are due", "in thirty days."});
    addMessage("CASH", "Cash only", {});
    chosenMessage = "OLD";
    selectionCancelled = 1;
    INV_MSG_DAT.clear();
  }
};

TEST_F(MessagesSelection, EnterOrF2PicksTheHighlightedMessage) {
  for (Key pick : {Key::Enter, Key::F2}) {
    // The first pass has changed both values, so they are set again for the second key.
    chosenMessage = "OLD";
    selectionCancelled = 1;
    requestCode = kRequestChange;
    io->then([&] {
      EXPECT_EQ(at(kSelectRow, 22, 41), listLine("APPT", "Appointments"));
      EXPECT_EQ(at(kSelectRow + 2, 22, 41), listLine("CASH", "Cash only"));
      EXPECT_EQ(screen().at(kSelectRow + 1, 22).attr, (Attr{Color::Black, Color::Brown}));
      EXPECT_EQ(screen().at(9, 20).glyph, glyph::STL);
      EXPECT_EQ(screen().at(9, 20).attr, (Attr{Color::LightGrey, Color::Red}));
      EXPECT_EQ(screen().at(18, 64).glyph, glyph::SBR);
      EXPECT_EQ(at(24, 10, 38), "Select the desired  MESSAGE  and press");
      EXPECT_EQ(at(24, 49, 7), " Enter ");
      EXPECT_EQ(screen().at(24, 49).attr, attrs::KeyName);
      EXPECT_EQ(at(24, 57, 11), "to Continue");
      EXPECT_EQ(at(24, 69, 3), "...");
    });
    io->keys({Key::Down, pick});
    MSG_SEL();
    EXPECT_EQ(chosenMessage.trimmed(), "BILL") << keyName(pick);
    EXPECT_EQ(selectionCancelled, 0);
    EXPECT_EQ(MSG.MESSAGE.str(), memoOf({"Bills are due", "in thirty days."}));
    // MSG_SEL must hand back the request code it was called with, whatever it does with it while
    // the list is open.
    EXPECT_EQ(requestCode, kRequestChange);  // the caller's
    EXPECT_EQ(at(24, 10, 38), std::string(38, ' '));
  }
}

TEST_F(MessagesSelection, F10OrEscLeavesWithoutAChoice) {
  for (Key leave : {Key::F10, Key::Esc}) {
    // Starting from 0 proves that the 1 is set by leaving. Moving to BILL first shows that a
    // highlighted message is not taken as chosen.
    selectionCancelled = 0;
    io->keys({Key::Down, leave});
    MSG_SEL();
    EXPECT_EQ(io->pending(), 0u);
    EXPECT_EQ(selectionCancelled, 1) << keyName(leave);
    EXPECT_EQ(chosenMessage.trimmed(), "OLD");
  }
}

TEST_F(Messages, SelectingFromAnEmptyFileSaysSoAndIsNoCancellation) {
  // The flag starts at 1, so the 0 checked below must come from MSG_SEL: an empty file does not
  // count as the user cancelling.
  selectionCancelled = 1;
  io->then([&] {
    EXPECT_EQ(at(24, 11, 56), "NO INVOICE MESSAGE IN FILE  -  Press any key to Continue");
    EXPECT_EQ(at(24, 68, 3), "...");
    EXPECT_EQ(io->beeps(), 1);
  });
  io->key(Key::Space);
  MSG_SEL();
  EXPECT_EQ(io->pending(), 0u);
  EXPECT_EQ(selectionCancelled, 0);
  EXPECT_EQ(at(24, 11, 56), std::string(56, ' '));
}

}  // namespace
}  // namespace kvt::acc
