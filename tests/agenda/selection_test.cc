// The selection criteria of the bulk printouts: the one test of a contact against
// them as a table of cases, and AGD_SEL on the headless console (the window and
// its texts, F2, F10 and the cancel flag, the criteria cleared on entry).
#include <string>
#include <vector>

#include "contacts_fixture.h"

namespace kvt::agd {
namespace {

// Blank members stand for criteria left open, so a case names only the ones it tests. The cases
// that give all six do so by position and depend on this member order.
struct Criteria {
  std::string first{}, last{}, keyword{}, city{}, state{}, country{};
};

struct SelectionCase {
  const char* what;
  Criteria criteria;
  bool selected;
};

// The contact every case is tested against.
const NewContact kContact{.first = "Annabel",
                          .last = "Van Dyke",
                          .city = "Springfield",
                          .state = "IL",
                          .country = "USA",
                          .keyword = "MEDICAL"};

// Runs without the console fixture: the test reads nothing but the six criteria and the contact
// handed to it.
class Selection : public ::testing::TestWithParam<SelectionCase> {};

// The criteria are globals that outlive a case, so all six are assigned each time; one left out
// would carry over from the case before.
TEST_P(Selection, OfTheContact) {
  const Criteria& c = GetParam().criteria;
  selFirst = c.first, selLast = c.last, selKeyword = c.keyword;
  selCity = c.city, selState = c.state, selCountry = c.country;
  EXPECT_EQ(selected(contactOf(kContact)), GetParam().selected) << GetParam().what;
}

// The fields follow different rules, all sensitive to letter case. First name, last name, city and
// country match anywhere in the field, the keyword only from its start, the state only as a whole:
// "DIC" sits inside "MEDICAL" at its third letter and still fails. Criteria combine with AND, so
// one mismatch among six rejects the contact.
INSTANTIATE_TEST_SUITE_P(
    Criteria, Selection,
    ::testing::Values(
        SelectionCase{"every criterion blank", {}, true}, SelectionCase{"first name contained", {.first = "nab"}, true},
        SelectionCase{"first name whole", {.first = "Annabel"}, true},
        SelectionCase{"first name in the wrong case", {.first = "annabel"}, false},
        SelectionCase{"first name not there", {.first = "Anne"}, false},
        SelectionCase{"last name contained across a blank", {.last = "n D"}, true},
        SelectionCase{"last name in capitals", {.last = "VAN DYKE"}, false},
        SelectionCase{"last name longer than the field's text", {.last = "Van Dyke Jr"}, false},
        SelectionCase{"keyword as a prefix", {.keyword = "MED"}, true},
        SelectionCase{"keyword contained but not at the start", {.keyword = "DIC"}, false},
        SelectionCase{"keyword whole", {.keyword = "MEDICAL"}, true},
        SelectionCase{"keyword in lower case", {.keyword = "med"}, false},
        SelectionCase{"city contained", {.city = "field"}, true},
        SelectionCase{"city not there", {.city = "Peoria"}, false}, SelectionCase{"state equal", {.state = "IL"}, true},
        SelectionCase{"state of one letter", {.state = "I"}, false},
        SelectionCase{"state in lower case", {.state = "il"}, false},
        SelectionCase{"country contained", {.country = "US"}, true},
        SelectionCase{"country in lower case", {.country = "usa"}, false},
        SelectionCase{"all six holding", {"Ann", "Dyke", "MEDI", "Spring", "IL", "USA"}, true},
        SelectionCase{"five holding, the state not", {"Ann", "Dyke", "MEDI", "Spring", "IN", "USA"}, false},
        SelectionCase{"five holding, the country not", {"Ann", "Dyke", "MEDI", "Spring", "IL", "Canada"}, false}));

// The other half of the whole-field rule for the state: "I" fails against "IL" in the table but
// holds when the contact's own state is "I".
TEST(SelectionBlankField, AOneLetterStateSelectsAContactWithThatLetterAndABlank) {
  selFirst.clear(), selLast.clear(), selKeyword.clear(), selCity.clear(), selCountry.clear();
  selState = "I";
  NewContact n = kContact;
  n.state = "I";
  EXPECT_TRUE(selected(contactOf(n)));
  // Clears the global so that this criterion does not reach a later test.
  selState.clear();
}

using SelectionScreen = ContactsTest;

TEST_F(SelectionScreen, ShowsItsWindowAndTakesTheSixCriteriaInOrder) {
  // Stale values on purpose: the checks below hold only if AGD_SEL resets both the criteria and
  // the cancel flag on entry.
  selFirst = "left over";
  selectionCancelled = 1;
  // Queued ahead of the typed keys, so it sees the open window before any criterion is filled.
  io->then([] {
    EXPECT_EQ(at(10, 26, 13), "First Name  :");
    EXPECT_EQ(at(11, 26, 13), "Last Name   :");
    EXPECT_EQ(at(12, 26, 13), "Keyword     :");
    EXPECT_EQ(at(13, 26, 13), "City        :");
    EXPECT_EQ(at(14, 26, 13), "State       :");
    EXPECT_EQ(at(15, 26, 13), "Country     :");
    EXPECT_EQ(at(10, 39, 12), std::string(12, ' '));  // the criteria start blank
    EXPECT_EQ(at(24, 3, 2), "F2");
    EXPECT_EQ(at(24, 6, 2), "Go");
    EXPECT_EQ(at(24, 19, 45), "- Select any combination as output criteria -");
    EXPECT_EQ(at(24, 71, 3), "F10");
    EXPECT_EQ(at(24, 75, 4), "Back");
    EXPECT_EQ(screen().at(24, 3).attr, attrs::KeyName);
    EXPECT_EQ(screen().at(24, 6).attr, attrs::Message);
    // Column 25 is the box's inside just left of the labels; column 39 is the first input cell,
    // right after the 13 characters that start at 26.
    EXPECT_EQ(screen().at(10, 25).attr, (Attr{Color::LightGrey, Color::Red}));
    EXPECT_EQ(screen().at(10, 39).attr, (Attr{Color::Black, Color::LightGrey}));
    // The box's corners and its shadow.
    EXPECT_EQ(screen().at(9, 24).glyph, glyph::STL);
    EXPECT_EQ(screen().at(16, 58).glyph, glyph::SBR);
    EXPECT_EQ(screen().at(12, 58).glyph, glyph::SV);
    // The box spans rows 9 to 16 and columns 24 to 58. Its shadow falls one row down and one
    // column right, hence column 59 and row 17, and leaves the top row 9 without any.
    EXPECT_EQ(screen().at(10, 59).glyph, glyph::LightShade);
    EXPECT_EQ(screen().at(17, 59).glyph, glyph::LightShade);
    EXPECT_EQ(screen().at(17, 25).glyph, glyph::LightShade);
    EXPECT_NE(screen().at(9, 59).glyph, glyph::LightShade);
  });
  // Every field waits for its own Enter, the state included; the Enter after the country ends the
  // window without F2.
  io->type("Ann").key(Key::Enter).type("Smith").key(Key::Enter).type("MED").key(Key::Enter);
  io->type("Peoria").key(Key::Enter).type("IL").key(Key::Enter).type("USA").key(Key::Enter);
  const std::string before = at(10, 1, 80);
  ASSERT_TRUE(run(AGD_SEL));
  EXPECT_EQ(selFirst, "Ann");
  EXPECT_EQ(selLast, "Smith");
  EXPECT_EQ(DIAL_NAME, "Smith");  // one and the same text
  EXPECT_EQ(selKeyword, "MED");
  EXPECT_EQ(selCity, "Peoria");
  EXPECT_EQ(selState, "IL");
  EXPECT_EQ(selCountry, "USA");
  EXPECT_EQ(selectionCancelled, 0);
  EXPECT_EQ(at(10, 1, 80), before);  // the window is gone
}

// F10 keeps what was typed just as F2 does, so only the flag tells a caller that the selection was
// cancelled.
TEST_F(SelectionScreen, F2EndsAtOnceAndF10EndsWithTheCancelFlag) {
  struct Case {
    Key key;
    Byte cancelled;
  };
  for (const Case c : {Case{Key::F2, 0}, Case{Key::F10, 1}}) {
    selCountry = "left over";
    io->type("Ann").key(Key::Enter).type("Smi").key(c.key);
    ASSERT_TRUE(run(AGD_SEL));
    EXPECT_EQ(selFirst, "Ann");
    EXPECT_EQ(selLast, "Smi");  // what was typed on the field F2 or F10 ended
    EXPECT_TRUE(selKeyword.blank());
    EXPECT_TRUE(selCountry.blank());
    EXPECT_EQ(selectionCancelled, c.cancelled);
    EXPECT_EQ(io->pending(), 0u);
  }
}

// The city field is never reached here, so its old text can only go by the clearing on entry.
TEST_F(SelectionScreen, F2OnTheFirstKeyLeavesEveryCriterionBlank) {
  selCity = "Peoria";
  io->key(Key::F2);
  ASSERT_TRUE(run(AGD_SEL));
  EXPECT_TRUE(selCity.blank());
  EXPECT_EQ(selectionCancelled, 0);
}

// If opening the window swallowed a key, one Enter would be lost and "MED" would land in the last
// name.
TEST_F(SelectionScreen, TheFirstKeyActsOnTheFirstCriterion) {
  io->key(Key::Enter).key(Key::Enter).type("MED").key(Key::F2);
  ASSERT_TRUE(run(AGD_SEL));
  EXPECT_TRUE(selFirst.blank());
  EXPECT_TRUE(selLast.blank());
  EXPECT_EQ(selKeyword, "MED");
}

// Esc keeps "Ann" and stays in the window. The Enter after it then leads from the first name to
// the last, where "Lee" goes; had Esc moved on a field, "Lee" would end up in the keyword.
TEST_F(SelectionScreen, EscGoesBackToTheFirstCriterionAndTheScreenGoesOn) {
  io->type("Ann").key(Key::Esc).key(Key::Enter).type("Lee").key(Key::F2);
  ASSERT_TRUE(run(AGD_SEL));
  EXPECT_EQ(selFirst, "Ann");
  EXPECT_EQ(selLast, "Lee");
}

}  // namespace
}  // namespace kvt::agd
