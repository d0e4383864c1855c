// The contact form: every field in its place, the ZIP and ZIP+4 ranges, the
// delete confirmation, the dial keys on the fields as they stand, another
// station's change and delete, and a write that fails.
#include <cstdio>
#include <string>
#include <vector>

#include "agenda_fixture.h"
#include "runtime/base/clock.h"
#include "runtime/base/date.h"
#include "testing/faulty_vfs.h"

namespace kvt::agd {
namespace {

using Form = AgendaTest;

TEST_F(Form, AContactTypedIntoEveryFieldIsAddedWithItsMemo) {
  addContact({"Young", "Al"});
  io->key(Key::Ins).type("Ann").key(Key::Enter).type("Lee").key(Key::Enter);
  io->keys({Key::Right, Key::Right, Key::Right, Key::Enter});  // none chosen yet: Mr., Mrs., Ms.
  io->type("Acme Inc").key(Key::Enter).type("Buyer").key(Key::Enter).type("03/15/90").key(Key::Enter);
  io->type("VIP").key(Key::Enter).type("3125550123").key(Key::Enter).key(Key::Enter);
  io->type("12 Elm St").key(Key::Enter).type("Auburn").key(Key::Enter).type("IL").key(Key::Enter);
  io->type("62615").key(Key::Enter).type("0012").key(Key::Enter).type("USA").key(Key::Enter);
  io->type("Likes tea").key(Key::Enter).type("Calls Mondays").then([&] {
    EXPECT_EQ(formTitle(), "Record will be Added");
    EXPECT_EQ(at(9, 6, 40), "First  : Ann           Last: Lee        ");
    EXPECT_EQ(at(10, 6, 47), "Honor  :      Mr. Mrs. Ms. Miss Dr. MD DDS Fam.");
    EXPECT_EQ(screen().at(10, 29).attr, attrs::Highlight);  // Ms.
    EXPECT_EQ(at(13, 6, 43), "DOB    :  3/15/90         Keyword: VIP     ");
    EXPECT_EQ(at(14, 6, 33), "Phone 1: (312) 555-0123 - Home   ");
    EXPECT_EQ(at(18, 6, 28), "State  : IL  Zip: 62615-0012");
    EXPECT_EQ(at(12, 65, 5), "Notes");
    EXPECT_EQ(at(13, 60, 16), "Likes tea       ");
    EXPECT_EQ(at(14, 60, 16), "Calls Mondays   ");
  });
  io->key(Key::Tab).then([&] {
    EXPECT_EQ(listed()[0], "Lee Ann");
    EXPECT_EQ(barLine(), 1);
  });
  runTable();
  ASSERT_EQ(AGENDA_DAT.records(), 2);
  AGENDA_DAT.set(CLT_ZIP_KEY);
  ASSERT_TRUE(AGENDA_DAT.next());
  EXPECT_EQ(CLT.LAST.trimmed(), "Young");
  ASSERT_TRUE(AGENDA_DAT.next());
  EXPECT_EQ(CLT.FIRST.trimmed(), "Ann");
  EXPECT_EQ(CLT.TITLE.str(), "Ms. ");
  EXPECT_EQ(CLT.COMPANY.trimmed(), "Acme Inc");
  EXPECT_EQ(CLT.POSITION.trimmed(), "Buyer");
  EXPECT_EQ(CLT.DOB, *dayNumber(1990, 3, 15));
  EXPECT_EQ(CLT.KEYWORD.trimmed(), "VIP");
  EXPECT_EQ(CLT.PHONE1.raw(), 3125550123);
  EXPECT_EQ(CLT.PHONE2.raw(), 0);
  EXPECT_EQ(CLT.ADDRESS.trimmed(), "12 Elm St");
  EXPECT_EQ(CLT.CITY.trimmed(), "Auburn");
  EXPECT_EQ(CLT.STATE.str(), "IL");
  EXPECT_EQ(CLT.ZIP, 62615);
  EXPECT_EQ(CLT.ZIP4, 12);
  EXPECT_EQ(CLT.COUNTRY.trimmed(), "USA");
  EXPECT_EQ(CLT.OBSERVATII.str().substr(0, 32), "Likes tea       Calls Mondays   ");
}

struct RangeCase {
  Long zip, zip4;
  int row, col;  // where the cursor stays
};

class ZipRanges : public AgendaTest, public ::testing::WithParamInterface<RangeCase> {};

// A contact whose ZIP or ZIP+4 is out of range (imported so) cannot be saved.
TEST_P(ZipRanges, AnOutOfRangeValueCannotBeLeft) {
  const RangeCase c = GetParam();
  // addContact() writes straight to the file and so gets past the form's range checks, as an
  // import would.
  addContact({"Adams", "Zoe", 0, 0, c.zip, c.zip4});
  int beeps = 0;
  // The beeps are counted just before F2, so that only those caused by the attempt to save are
  // compared.
  io->key(Key::Enter).type("Zed").then([&] { beeps = io->beeps(); });
  io->key(Key::F2).then([&, c] {
    EXPECT_EQ(io->beeps(), beeps + 1);
    EXPECT_TRUE(cursorAt(c.row, c.col));
    EXPECT_EQ(formTitle(), "Record will be Changed");
  });
  io->key(Key::F10);
  runTable();
  AGENDA_DAT.set(CLT_ZIP_KEY);
  ASSERT_TRUE(AGENDA_DAT.next());
  EXPECT_EQ(CLT.FIRST.trimmed(), "Zoe");
}

// The limits are 0 to 99999 and 0 to 9999. On row 18 the ZIP starts at column 24; five digits and
// the dash put the ZIP+4 at column 30. The ZIP+4 cases carry a good ZIP, so the cursor has to stop
// at the second field.
INSTANTIATE_TEST_SUITE_P(Form, ZipRanges,
                         ::testing::Values(RangeCase{100000, 0, 18, 24}, RangeCase{-1, 0, 18, 24},
                                           RangeCase{62615, 10000, 18, 30}, RangeCase{62615, -5, 18, 30}));

TEST_F(Form, TheHighestZipAndZip4AreSaved) {
  addContact({"Adams", "Zoe", 0, 0, 99999, 9999});
  io->key(Key::Enter).type("Zed").key(Key::F2);
  runTable();
  AGENDA_DAT.set(CLT_ZIP_KEY);
  ASSERT_TRUE(AGENDA_DAT.next());
  EXPECT_EQ(CLT.FIRST.trimmed(), "Zed");
  EXPECT_EQ(CLT.ZIP, 99999);
  EXPECT_EQ(CLT.ZIP4, 9999);
}

struct ConfirmCase {
  Key key;
  bool deletes, beeps;
};

class DeleteConfirmation : public AgendaTest, public ::testing::WithParamInterface<ConfirmCase> {};

// Keys fall into three groups: those that delete, those refused with a beep, and F10, F4 and F7,
// which do neither. The record count is read after the run, when the form has been left or
// unwound.
TEST_P(DeleteConfirmation, OnlyEnterOrF2Delete) {
  const ConfirmCase c = GetParam();
  addContact({"Adams", "Zoe"});
  addContact({"Brown", "Al"});
  int beeps = 0;
  io->key(Key::Del).then([&] {
    EXPECT_EQ(formTitle(), "Press Enter to Delete");
    beeps = io->beeps();
  });
  io->key(c.key).then([&, c] { EXPECT_EQ(io->beeps(), beeps + (c.beeps ? 1 : 0)); });
  runTable();
  EXPECT_EQ(AGENDA_DAT.records(), c.deletes ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(Form, DeleteConfirmation,
                         ::testing::Values(ConfirmCase{Key::Enter, true, false}, ConfirmCase{Key::F2, true, false},
                                           ConfirmCase{Key::F10, false, false}, ConfirmCase{Key('x'), false, true},
                                           ConfirmCase{Key::Down, false, true}, ConfirmCase{Key::Tab, false, true},
                                           ConfirmCase{Key::Backspace, false, true},
                                           ConfirmCase{Key::PgDn, false, true}, ConfirmCase{Key::F4, false, false},
                                           ConfirmCase{Key::F7, false, false}));

// F4 and F6 dial what the form shows, saved or not. COMM.SET is empty, so
// COMM1 tells why on row 24 and waits for a key.
TEST_F(Form, TheDialKeysUseTheFieldsAsTheyStand) {
  addContact({"Adams", "Zoe", 0, 0});
  io->key(Key::Enter).type("Zed").key(Key::Enter).type("Abbot");
  // Six Enters go from Last through the honorific, company, position, date of birth and keyword to
  // Phone 1.
  for (int i = 0; i < 6; ++i) io->key(Key::Enter);  // to Phone 1
  // F4 is pressed with the cursor still in Phone 1, so the number must be taken from the field
  // without an Enter to complete it.
  io->type("3125550123").key(Key::F4).then([&] {
    EXPECT_EQ(DIAL_PHONE.raw(), 3125550123);
    EXPECT_EQ(DIAL_NAME.trimmed(), "Zed Abbot");
    EXPECT_NE(at(24, 3, 2), "F2");  // COMM1's row 24
  });
  io->key(Key::Enter).then([&] { EXPECT_EQ(at(24, 3, 2), "F2"); });
  // Phone 2 is 0: F6 does not dial.
  io->key(Key::F6).then([&] { EXPECT_EQ(at(24, 3, 2), "F2"); });
  io->key(Key::F10);
  runTable();
  AGENDA_DAT.set(CLT_ZIP_KEY);
  ASSERT_TRUE(AGENDA_DAT.next());
  EXPECT_EQ(CLT.FIRST.trimmed(), "Zoe");  // nothing saved
}

TEST_F(Form, AContactAnotherStationChangedIsShownAndNotOverwritten) {
  const RecPtr adams = addContact({"Adams", "Zoe"});
  openStation();
  // The other station writes after the form has read the contact and before F2, the only order
  // that produces the conflict. An ASSERT that fails in a callback leaves just the callback; the
  // script goes on.
  io->key(Key::Enter).type("Zed").key(Key::Enter).then([&] {
    ASSERT_TRUE(station.getByPointer(adams));
    other.FIRST = "Zara";
    other.CITY = "Peoria";
    ASSERT_TRUE(station.put());
  });
  int beeps = 0;
  io->then([&] { beeps = io->beeps(); });
  io->key(Key::F2).then([&] {
    EXPECT_EQ(formTitle(), "CHANGED BY ANOTHER STATION");
    EXPECT_EQ(io->beeps(), beeps + 1);
    EXPECT_EQ(at(9, 15, 12), "Zara        ");
    EXPECT_EQ(at(17, 15, 6), "Peoria");
    // The cursor is back on First, ready for the change to be made again on the other station's
    // version.
    EXPECT_TRUE(cursorAt(9, 15));
  });
  io->key(Key::F10);
  runTable();
  ASSERT_TRUE(AGENDA_DAT.getByPointer(adams));
  EXPECT_EQ(CLT.FIRST.trimmed(), "Zara");
}

// The phone number is never typed here. Finding it in the new record shows that the whole contact
// is written again, not just the edited field.
TEST_F(Form, AChangeOfAContactAnotherStationDeletedIsWrittenAsANewOne) {
  const RecPtr adams = addContact({"Adams", "Zoe", 3125550123});
  openStation();
  io->key(Key::Enter).type("Zed").key(Key::Enter).then([&] {
    ASSERT_TRUE(station.getByPointer(adams));
    ASSERT_TRUE(station.del());
  });
  io->key(Key::F2).then([&] {
    EXPECT_EQ(listed().front(), "Adams Zed");
    EXPECT_EQ(barLine(), 1);
  });
  runTable();
  ASSERT_EQ(AGENDA_DAT.records(), 1);
  // The old pointer must stay dead: the contact comes back as a different record, not in its
  // former place.
  EXPECT_FALSE(AGENDA_DAT.getByPointer(adams));
  AGENDA_DAT.set(CLT_ZIP_KEY);
  ASSERT_TRUE(AGENDA_DAT.next());
  EXPECT_NE(AGENDA_DAT.pointer(), adams);
  EXPECT_EQ(CLT.FIRST.trimmed(), "Zed");
  EXPECT_EQ(CLT.PHONE1.raw(), 3125550123);
}

// The store's files opened through the fault-injecting VFS.
class FailedWrite : public AgendaTest {
 protected:
  void SetUp() override {
    // Installed before the base SetUp() because that opens the files; the faults have to reach
    // them through this VFS.
    vfs = &testing::FaultyVfs::install();
    AgendaTest::SetUp();
  }
  void TearDown() override {
    // Disarmed first, so that a test that stopped early does not leave a fault to hit the closing
    // of the files.
    vfs->disarm();
    AgendaTest::TearDown();
  }
  testing::FaultyVfs* vfs = nullptr;
};

TEST_F(FailedWrite, KeepsTheFormOpenWithWhatWasTypedAndTheTableUnchanged) {
  addContact({"Adams", "Zoe"});
  addContact({"Brown", "Al"});
  Short requestAfter = -1;
  // Armed only once the form is open and filled in, so that the fault meets the save and not the
  // reading of the contact.
  io->key(Key::Enter).type("Zed").key(Key::Enter).then([&] { vfs->arm(testing::Fault::DiskFull, 0); });
  io->key(Key::F2).then([&] {
    // The error window: the runtime's text centred on row 24.
    EXPECT_NE(trimmed(at(24, 1, 80)).find("full"), std::string::npos) << at(24, 1, 80);
    EXPECT_EQ(at(24, 1, 3), "   ");
    EXPECT_GT(vfs->faults(), 0);
  });
  io->key(Key('x')).then([&] {
    EXPECT_EQ(at(24, 3, 2), "F2");  // the window is gone, the form still open
    EXPECT_EQ(at(9, 15, 12), "Zed         ");
    EXPECT_NE(formTitle(), "Record will be Changed");  // the runtime's text
    requestAfter = requestCode;
    // The disk works again before F10, so the list that follows shows what is really on file.
    vfs->disarm();
  });
  io->key(Key::F10).then([&] {
    EXPECT_EQ(listed()[0], "Adams Zoe");
    EXPECT_EQ(listed()[1], "Brown Al");
  });
  runTable();
  EXPECT_EQ(requestAfter, kRequestChange);
  AGENDA_DAT.set(CLT_ZIP_KEY);
  ASSERT_TRUE(AGENDA_DAT.next());
  EXPECT_EQ(CLT.FIRST.trimmed(), "Zoe");
}

TEST_F(FailedWrite, AnAddThatFailsAddsNoEntryAndCanBeSavedAgain) {
  addContact({"Brown", "Al"});
  io->key(Key::Ins).type("Ann").key(Key::Enter).type("Lee").key(Key::Enter).then([&] {
    vfs->arm(testing::Fault::IoError, 0);
  });
  // F2 fails, and the Enter after it closes the error window; the form keeps its fields for the
  // second F2.
  io->key(Key::F2).key(Key::Enter).then([&] {
    EXPECT_EQ(at(9, 15, 3), "Ann");
    vfs->disarm();
  });
  io->key(Key::F2).then([&] {
    // All 11 lines are compared, so an entry left behind by the failed add would show up as an
    // extra name.
    EXPECT_EQ(listed(), (std::vector<std::string>{"Brown Al", "Lee Ann", "", "", "", "", "", "", "", "", ""}));
  });
  runTable();
  EXPECT_EQ(AGENDA_DAT.records(), 2);
}

// A contact as the demo office holds one: a birth date decades back and a
// blank honorific (a company).
RecPtr addBorn(Date dob, const char* title = "") {
  AGENDA_DAT.clear();
  CLT.LAST = "Anderson";
  CLT.FIRST = "Emma";
  CLT.TITLE = title;
  CLT.DOB = dob;
  EXPECT_TRUE(AGENDA_DAT.add());
  return AGENDA_DAT.pointer();
}

Contact storedContact(RecPtr at) {
  EXPECT_TRUE(AGENDA_DAT.getByPointer(at));
  return CLT;
}

// Walking through the form, with Enter to the end or with F2 from any field,
// stores the date of birth and the blank honorific exactly as they were.
TEST_F(Form, AWalkThroughTheFormKeepsTheBirthDateAndABlankTitle) {
  const Date born = *dayNumber(1940, 6, 1);  // its two-digit year reads as 2040 in the dates' window
  const struct {
    const char* what;
    int enters;  // Enter keys in the form before the last key
    Key last;
  } cases[] = {{"Enter to the end", 15, Key::Tab},  // Tab on the memo saves
               {"F2 after the date", 6, Key::F2},
               {"F2 on the date", 5, Key::F2},
               {"F2 on the first name", 0, Key::F2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RecPtr at = addBorn(born);
    io->key(Key::Enter).then([&] { EXPECT_EQ(this->at(13, 15, 8), " 6/01/40"); });
    for (int i = 0; i < c.enters; ++i) io->key(Key::Enter);
    io->key(c.last).then([&] { EXPECT_NE(this->at(9, 6, 8), "First  :"); });  // the form has closed
    runTable();
    EXPECT_EQ(io->pending(), 0u);
    const Contact stored = storedContact(at);
    EXPECT_EQ(stored.DOB, born);
    EXPECT_EQ(stored.TITLE.str(), "    ");
    ASSERT_TRUE(AGENDA_DAT.getByPointer(at));
    ASSERT_TRUE(AGENDA_DAT.del());
  }
}

// An honorific picked on the menu is stored; left unpicked, the blank stays.
TEST_F(Form, AnHonorificIsStoredOnlyWhenPicked) {
  const struct {
    std::vector<Key> keys;  // on the menu
    const char* title;
  } cases[] = {{{Key::Enter}, "    "},
               {{Key::Right, Key::Enter}, "Mr. "},
               {{Key::Right, Key::Right, Key::Enter}, "Mrs."},
               {{Key::End, Key::Enter}, "Fam."}};
  for (const auto& c : cases) {
    const RecPtr at = addBorn(*dayNumber(1971, 2, 3));
    io->keys({Key::Enter, Key::Enter, Key::Enter});  // the form, First, Last
    for (Key k : c.keys) io->key(k);
    io->key(Key::F2);
    runTable();
    EXPECT_EQ(io->pending(), 0u);
    EXPECT_EQ(storedContact(at).TITLE.str(), c.title);
    ASSERT_TRUE(AGENDA_DAT.getByPointer(at));
    ASSERT_TRUE(AGENDA_DAT.del());
  }
}

// A date of birth typed with a two-digit year is never in the future: the
// century puts it within the 100 years ending today.
TEST_F(Form, ATwoDigitBirthYearTakesTheCenturyThatIsNotInTheFuture) {
  clock::setFixed({*dayNumber(2026, 7, 14), 0});
  const CalendarDate today = calendarDate(clock::today());
  auto typed = [&](int month, int day) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", month, day, today.year % 100);
    return std::string(text);
  };
  const struct {
    std::string typed;
    Date stored;
  } cases[] = {
      {"12/31/40", *dayNumber(1940, 12, 31)},
      {typed(today.month, today.day), clock::today()},        // today
      {typed(1, 1), *dayNumber(today.year, 1, 1)},            // earlier this year
      {typed(12, 31), *dayNumber(today.year - 100, 12, 31)},  // later this year: a century ago
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const RecPtr at = addBorn(0);
    io->keys({Key::Enter, Key::Enter, Key::Enter, Key::Enter, Key::Enter, Key::Enter});  // to the date
    io->type(c.typed).key(Key::F2);
    runTable();
    EXPECT_EQ(io->pending(), 0u);
    EXPECT_EQ(storedContact(at).DOB, c.stored);
    ASSERT_TRUE(AGENDA_DAT.getByPointer(at));
    ASSERT_TRUE(AGENDA_DAT.del());
  }
}

}  // namespace
}  // namespace kvt::agd
