// The printout keys of the contact table and the contact form: the form prints
// for the contact as it stands on the form, saved or not; the table prints for
// the selection and then shows the highlighted contact on the first line.
#include <string>
#include <vector>

#include "agenda/criteria.h"
#include "agenda_fixture.h"
#include "runtime/store/bytefile.h"
#include "testing/files.h"

namespace kvt::agd {
namespace {

std::string printed() { return testing::readFile("printed.out"); }

struct FormPrintCase {
  Key key;
  std::vector<std::string> typed;  // the letter window's path and name, Enter after each
};

class FormPrintouts : public AgendaTest, public ::testing::WithParamInterface<FormPrintCase> {};

TEST_P(FormPrintouts, PrintTheContactAsItStandsOnTheForm) {
  const FormPrintCase c = GetParam();
  ASSERT_TRUE(ByteFile::replace("LETTER.TXT", "To ##@1.\r\n"));
  addContact({"Adams", "Zoe"});
  io->key(Key::Enter).type("Zed").key(Key::Enter).key(c.key);
  for (const std::string& t : c.typed) io->type(t).key(Key::Enter);
  io->then([&] {
    EXPECT_EQ(at(9, 15, 3), "Zed");  // the form goes on
    EXPECT_EQ(singleLetter, 0);
  });
  io->key(Key::F10);
  runTable();
  const std::string out = printed();
  EXPECT_NE(out.find("Zed Adams"), std::string::npos) << out;
  EXPECT_EQ(out.find("Zoe"), std::string::npos) << out;
  AGENDA_DAT.set(CLT_ZIP_KEY);
  ASSERT_TRUE(AGENDA_DAT.next());
  EXPECT_EQ(CLT.FIRST.trimmed(), "Zoe");  // nothing saved
}

INSTANTIATE_TEST_SUITE_P(Form, FormPrintouts,
                         ::testing::Values(FormPrintCase{Key::F7, {}}, FormPrintCase{Key::F8, {}},
                                           FormPrintCase{Key::F9, {"./", "LETTER.TXT"}}));

TEST_F(FormPrintouts, TheLetterKeyPrintsOneLetterForTheFormsContactOnly) {
  ASSERT_TRUE(ByteFile::replace("LETTER.TXT", "To ##@1.\r\n"));
  addContact({"Adams", "Zoe"});
  addContact({"Brown", "Al"});
  io->key(Key::Enter).key(Key::F9).type("./").key(Key::Enter).type("LETTER.TXT").key(Key::Enter);
  io->key(Key::F10);
  runTable();
  const std::string out = printed();
  EXPECT_NE(out.find("Zoe Adams"), std::string::npos) << out;
  EXPECT_EQ(out.find("Brown"), std::string::npos) << out;
}

struct TablePrintCase {
  Key key;
  std::vector<std::string> typed;  // after F2 on the selection: the letter window
};

class TablePrintouts : public AgendaTest, public ::testing::WithParamInterface<TablePrintCase> {};

TEST_P(TablePrintouts, PrintTheSelectionAndShowTheHighlightedContactOnTheFirstLine) {
  const TablePrintCase c = GetParam();
  ASSERT_TRUE(ByteFile::replace("LETTER.TXT", "To ##@1.\r\n"));
  for (const char* last : {"Adams", "Baker", "Cole", "Dunn", "Ellis", "Ford", "Gray", "Hall", "Irwin", "Jones", "Kent",
                           "Lowe", "Moss", "Nash"})
    addContact({last, "Al"});
  // The bar on Cole, line 3.
  io->keys({Key::Down, Key::Down}).key(c.key).key(Key::F2);
  for (const std::string& t : c.typed) io->type(t).key(Key::Enter);
  // The printout looks for a key before every contact: ticks let it go by
  // until the table waits again.
  io->tick(40).then([&] {
    EXPECT_EQ(listed()[0], "Cole Al");
    EXPECT_EQ(barLine(), 1);
  });
  runTable();
  const std::string out = printed();
  for (const char* name : {"Al Adams", "Al Cole", "Al Nash"}) EXPECT_NE(out.find(name), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Table, TablePrintouts,
                         ::testing::Values(TablePrintCase{Key::F7, {}}, TablePrintCase{Key::F8, {}},
                                           TablePrintCase{Key::F9, {"./", "LETTER.TXT"}}));

}  // namespace
}  // namespace kvt::agd
