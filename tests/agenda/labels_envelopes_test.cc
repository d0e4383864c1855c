// Labels and envelopes byte for byte on the printer (a file sink), against the
// golden printouts written by hand from the block layouts (golden/write_golden.sh):
// the selection printouts in ZIP order with their frame bytes, the single label
// and envelope of the contact form, an empty selection, a cancelled selection,
// and a selection printout stopped from the keyboard.
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "contacts_fixture.h"
#include "testing/tmux.h"

namespace kvt::agd {
namespace {

std::string golden(const std::string& name) { return testing::readFile(KVT_SOURCE_DIR "/tests/agenda/golden/" + name); }

const NewContact kTyler{.first = "Rose",
                        .last = "Tyler",
                        .title = "Mrs.",
                        .address = "12 Powell St",
                        .city = "Boston",
                        .state = "MA",
                        .zip = 2134,
                        .zip4 = 56,
                        .country = "USA",
                        .keyword = "FRIEND"};
const NewContact kDoe{.first = "Jane",
                      .last = "Doe",
                      .title = "Ms.",
                      .company = "Acme Supply Company",
                      .address = "400 Main Street",
                      .city = "Chicago",
                      .state = "IL",
                      .zip = 60601,
                      .country = "USA",
                      .keyword = "SUPPLIER"};
const NewContact kGrant{.first = "Alan",
                        .last = "Grant",
                        .title = "MD",
                        .address = "9 Lake Shore Dr",
                        .city = "Chicago",
                        .state = "IL",
                        .zip = 60611,
                        .country = "USA",
                        .keyword = "DOCTOR"};
const NewContact kSmith{.first = "John",
                        .last = "Smith",
                        .title = "Mr.",
                        .address = "12 Elm St",
                        .city = "Springfield",
                        .state = "IL",
                        .zip = 62704,
                        .country = "USA",
                        .keyword = "PATIENT"};
// No honorific, and a ZIP+4 wider than its four digits: the city line runs past 34.
const NewContact kRhys{.first = "Dafydd",
                       .last = "Rhys",
                       .address = "Ty Gwyn",
                       .city = "Llanfairpwllgwyngy",
                       .state = "WA",
                       .zip = 98101,
                       .zip4 = 123456,
                       .country = "Wales",
                       .keyword = "FRIEND"};

class LabelsEnvelopes : public ContactsTest {
 protected:
  // Added out of ZIP order, so that the printouts show the key's order.
  void addAll() {
    for (const NewContact* c : {&kSmith, &kRhys, &kDoe, &kTyler, &kGrant}) addContact(*c);
  }
  static constexpr std::size_t kEnvelope = 306, kLabel = 179;
};

struct SelectionPrintout {
  const char* what;
  void (*procedure)();
  const char* golden;
};

class SelectionPrintouts : public LabelsEnvelopes, public ::testing::WithParamInterface<SelectionPrintout> {};

TEST_P(SelectionPrintouts, PrintEveryContactInZipOrderWithTheFrameBytes) {
  addAll();
  io->key(Key::F2);  // AGD_SEL: no criteria
  ASSERT_TRUE(run(GetParam().procedure));
  EXPECT_EQ(printed(), golden(GetParam().golden));
  EXPECT_EQ(io->beeps(), 0);
}

INSTANTIATE_TEST_SUITE_P(Agenda, SelectionPrintouts,
                         ::testing::Values(SelectionPrintout{"envelopes", AGD_ENVS, "envelopes.prn"},
                                           SelectionPrintout{"labels", AGD_LBLS, "labels.prn"}),
                         [](const auto& info) { return std::string(info.param.what); });

// Contacts the store cannot decode (a first name longer than its field, written
// behind the store's back) among the others in ZIP order: every other contact is
// printed as if they were not there, and row 24 then tells how many were skipped,
// until a key is pressed.
TEST_P(SelectionPrintouts, SkipDamagedContactsAndSayHowMany) {
  addAll();
  NewContact between = kDoe;  // between Doe's 60601 and Grant's 60611
  between.zip = 60605;
  const RecPtr first = addContact(between);
  NewContact last = kSmith;  // after every other contact
  last.zip = 99999;
  const RecPtr second = addContact(last);
  AGENDA_DAT.close();
  for (RecPtr p : {first, second})
    ASSERT_EQ(testing::runCommand("sqlite3 AGENDA.DAT \"UPDATE rec SET FIRST='ABCDEFGHIJKLMNOP' WHERE rowid=" +
                                  std::to_string(p) + "\""),
              0);
  ASSERT_TRUE(AGENDA_DAT.open());
  io->key(Key::F2);  // AGD_SEL: no criteria
  // The printout polls the keyboard between records: this watch answers every
  // poll with no key until the count shows on row 24, then presses Enter.
  std::string told;
  int watches = 0;
  std::function<void()> watch = [&] {
    const std::string row24 = screen().rowUtf8(24);
    if (row24.find("damaged") != std::string::npos) {
      told = row24;
      io->key(Key::Enter);
    } else if (++watches < 10000) {
      io->tick().then(watch);
    }
  };
  io->then(watch);
  ASSERT_TRUE(run(GetParam().procedure));
  EXPECT_EQ(printed(), golden(GetParam().golden));
  EXPECT_NE(told.find("2 damaged records skipped in AGENDA.DAT"), std::string::npos) << told;
  EXPECT_EQ(screen().rowUtf8(24).find("damaged"), std::string::npos) << "the notice goes with the key";
}

TEST_F(LabelsEnvelopes, TheContactFormsEnvelopeAndLabelPrintTheContactInTheBuffer) {
  struct Case {
    const NewContact* contact;
    void (*procedure)();
    const char* golden;
  };
  for (const Case& c : {Case{&kDoe, AGD_ENVL, "envelope_doe.prn"}, Case{&kSmith, AGD_LBL, "label_smith.prn"}}) {
    std::remove("printed.out");
    current(*c.contact);  // as typed on the form, not stored
    ASSERT_TRUE(run(c.procedure));
    EXPECT_EQ(printed(), golden(c.golden)) << c.golden;
  }
  EXPECT_EQ(io->pending(), 0u);
}

// On the pdf: printer each printout says what it is: a file named for
// envelopes or labels, an envelope a #10 envelope page, a label a 4 x 1 inch
// page, one contact a page in ZIP order.
TEST_F(LabelsEnvelopes, OnThePdfPrinterEnvelopesAndLabelsHavePagesOfTheirOwn) {
  if (testing::runCommand("command -v pdftotext >/dev/null && command -v pdfinfo >/dev/null") != 0)
    GTEST_SKIP() << "pdftotext and pdfinfo are missing (poppler-utils)";
  addAll();
  std::filesystem::create_directory("pdfs");
  printer::setCurrentForTesting(printer::sinkFor("pdf:pdfs"));
  const std::string program = program_invocation_short_name;
  const struct {
    void (*procedure)();
    const char* kind;
    const char* size;
    int pages;
    const char* firstPage;  // a line of the first page's text
  } cases[] = {
      {AGD_ENVS, "envelope", "684 x 297 pts", 5, "Mrs. Rose Tyler"},
      {AGD_LBLS, "label", "288 x 72 pts", 5, "Mrs. Rose Tyler"},
      {AGD_ENVL, "envelope", "684 x 297 pts", 1, "Acme Supply Company"},
      {AGD_LBL, "label", "288 x 72 pts", 1, "Mr. John Smith"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind + std::string(" pages ") + std::to_string(c.pages));
    for (const auto& e : std::filesystem::directory_iterator("pdfs")) std::filesystem::remove(e.path());
    if (c.procedure == AGD_ENVL) current(kDoe);
    if (c.procedure == AGD_LBL) current(kSmith);
    if (c.pages > 1) io->key(Key::F2);  // AGD_SEL: no criteria
    ASSERT_TRUE(run(c.procedure));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator("pdfs")) names.push_back(e.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    const std::regex name(program + "-" + c.kind + "-[0-9]{8}-[0-9]{6}(-[0-9]+)?\\.pdf");
    EXPECT_TRUE(std::regex_match(names[0], name)) << names[0];
    const std::string pdf = testing::shellQuote("pdfs/" + names[0]);
    std::string info, text, second;
    ASSERT_EQ(testing::runCommand("pdfinfo " + pdf + " 2>&1", &info), 0) << info;
    EXPECT_NE(info.find("Page size:       " + std::string(c.size)), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           " + std::to_string(c.pages) + "\n"), std::string::npos) << info;
    ASSERT_EQ(testing::runCommand("pdftotext -layout -l 1 " + pdf + " - 2>&1", &text), 0) << text;
    EXPECT_NE(text.find(c.firstPage), std::string::npos) << text;
    if (c.pages > 1) {
      ASSERT_EQ(testing::runCommand("pdftotext -layout -f 2 -l 2 " + pdf + " - 2>&1", &second), 0) << second;
      EXPECT_EQ(text.find("Acme Supply Company"), std::string::npos) << text;
      EXPECT_NE(second.find("Acme Supply Company"), std::string::npos) << "Doe's ZIP is second: " << second;
    }
  }
}

TEST_F(LabelsEnvelopes, ASelectionShowsTheProgressWindowOnRow24) {
  addAll();
  screen().text(24, 1, std::string(80, '-'), attrs::Normal);
  io->key(Key::F2).then([] {
    EXPECT_EQ(at(24, 1, 80), "  Sorting Data ..." + std::string(52, ' ') + "Esc Stop  ");
    EXPECT_EQ(screen().at(24, 16).attr, attrs::Message.blinking());
    EXPECT_EQ(screen().at(24, 71).attr, attrs::KeyName);
  });
  ASSERT_TRUE(run(AGD_ENVS));
  EXPECT_EQ(at(24, 1, 80), std::string(80, '-'));  // row 24 comes back
}

TEST_F(LabelsEnvelopes, TheCriteriaPickTheContacts) {
  addAll();
  // Keyword FRIEND: Tyler and Rhys, in ZIP order.
  io->key(Key::Enter).key(Key::Enter).type("FRI").key(Key::F2);
  ASSERT_TRUE(run(AGD_ENVS));
  const std::string all = golden("envelopes.prn");
  EXPECT_EQ(printed(), all.substr(0, 1 + kEnvelope) + all.substr(1 + 4 * kEnvelope));
}

TEST_F(LabelsEnvelopes, AnEmptySelectionPrintsOnlyTheFrame) {
  struct Case {
    void (*procedure)();
    std::string frame;
  };
  addAll();
  for (const Case& c : {Case{AGD_ENVS, std::string("\0\r", 2)}, Case{AGD_LBLS, "\r"}}) {
    std::remove("printed.out");
    io->type("Nobody").key(Key::F2);
    ASSERT_TRUE(run(c.procedure));
    EXPECT_EQ(printed(), c.frame);
  }
}

TEST_F(LabelsEnvelopes, F10OnTheSelectionPrintsNothing) {
  addAll();
  for (void (*procedure)() : {AGD_ENVS, AGD_LBLS}) {
    io->key(Key::F10);
    ASSERT_TRUE(run(procedure));
    EXPECT_EQ(printed(), "");
  }
}

TEST_F(LabelsEnvelopes, TwoContactsWithTheSameZipAndLastNameAreBothPrinted) {
  NewContact first = kSmith, second = kSmith;
  second.first = "Mary";
  second.title = "Mrs.";
  addContact(first);
  addContact(second);
  io->key(Key::F2);
  ASSERT_TRUE(run(AGD_LBLS));
  const std::string out = printed();
  ASSERT_EQ(out.size(), 1 + 2 * kLabel + 3);
  EXPECT_NE(out.find("Mr. John Smith"), std::string::npos);
  EXPECT_NE(out.find("Mrs. Mary Smith"), std::string::npos);
}

// The keys queued after F2 answer the polls before each record: a tick is a
// poll that finds no key.
TEST_F(LabelsEnvelopes, EscOrF10StopsASelectionAfterTheBlockBeingPrinted) {
  struct Case {
    void (*procedure)();
    Key stop;
    std::size_t block;
    const char* golden;
  };
  for (const Case& c :
       {Case{AGD_ENVS, Key::Esc, kEnvelope, "envelopes.prn"}, Case{AGD_LBLS, Key::Esc, kLabel, "labels.prn"},
        Case{AGD_ENVS, Key::F10, kEnvelope, "envelopes.prn"}}) {
    std::remove("printed.out");
    AGENDA_DAT.close();
    std::remove("AGENDA.DAT");
    ASSERT_TRUE(AGENDA_DAT.create());
    ASSERT_TRUE(AGENDA_DAT.open());
    addAll();
    io->key(Key::F2).tick().tick().key(c.stop);
    ASSERT_TRUE(run(c.procedure));
    // The NUL, two blocks, and the footer's CR: no further block, no closing CRs.
    EXPECT_EQ(printed(), golden(c.golden).substr(0, 1 + 2 * c.block) + "\r");
    EXPECT_EQ(io->pending(), 0u);
  }
}

TEST_F(LabelsEnvelopes, OtherKeysDuringASelectionBeepAndThePrintoutGoesOn) {
  addAll();
  io->key(Key::F2).type("x").tick().key(Key::Enter).key(Key::F5);
  ASSERT_TRUE(run(AGD_ENVS));
  EXPECT_EQ(printed(), golden("envelopes.prn"));
  EXPECT_EQ(io->beeps(), 3);
}

TEST_F(LabelsEnvelopes, StoppedBeforeTheFirstContactNothingIsPrinted) {
  addAll();
  io->key(Key::F2).key(Key::Esc);
  ASSERT_TRUE(run(AGD_ENVS));
  EXPECT_EQ(printed(), "");
}

TEST_F(LabelsEnvelopes, CancelOnThePrinterNotReadyAbandonsThePrintoutAndTheWindowsGo) {
  addAll();
  printer::setCurrentForTesting(printer::sinkFor(dir.file("no-such-folder/printed.out")));
  const std::string row24 = at(24, 1, 80);
  for (void (*procedure)() : {AGD_ENVS, AGD_LBLS, AGD_ENVL, AGD_LBL}) {
    // A selection: F2 on the criteria, and no key at the poll before the first contact.
    if (procedure == AGD_ENVS || procedure == AGD_LBLS) io->key(Key::F2).tick();
    io->then([] { EXPECT_EQ(at(24, 19, 17), "Printer NOT Ready"); }).type("C");
    EXPECT_THROW(procedure(), RestartRequest);
    EXPECT_EQ(at(24, 1, 80), row24);
    EXPECT_EQ(io->pending(), 0u);
  }
  EXPECT_FALSE(std::filesystem::exists("no-such-folder"));
}

}  // namespace
}  // namespace kvt::agd
