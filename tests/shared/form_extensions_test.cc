// Two additions to the update form: a choice laid out in columns (Up and Down go
// a row, the chosen item's code stored), and an entry bound to a variable of
// the procedure, shown and taken back before every key but never written to
// the file, which a check may change and show again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/screen/console.h"
#include "runtime/screen/headless.h"
#include "shared/form.h"
#include "shared/program.h"
#include "shared/records/account.h"
#include "testing/temp_dir.h"

namespace kvt {
namespace {

class FormExtensions : public ::testing::Test {
 protected:
  void SetUp() override {
    io = &useHeadless();
    ASSERT_TRUE(file.create());
    ASSERT_TRUE(file.open());
    requestCode = kRequestAdd;
    messageLine = "";
    file.clear();
  }
  void TearDown() override {
    file.close();
    console::install(nullptr);
  }
  Headless* io = nullptr;
  testing::TempDir dir;
  Account acc;
  RecordFile file{acc};
};

TEST_F(FormExtensions, AChoiceInColumnsStoresTheCodeOfTheItemChosenByRowsAndColumns) {
  const struct {
    Key key;
    const char* sex;
  } cases[] = {{Key::Enter, "M"}, {Key::Right, "F"}, {Key::Down, "U"}, {Key::Up, "U"}, {Key::Left, "X"}};
  int id = 0;
  for (const auto& c : cases) {
    file.clear();
    acc.ACCT_ID = Decimal<11, 0>::fromRaw(++id);  // the account number is a unique key
    acc.SEX = "M";                                // item 1 chosen at the start
    requestCode = kRequestAdd;
    using F = FormField;
    Form form({
        .file = &file,
        .fields = {F::choice({{4, 10, "Male", 'M', ""},
                              {4, 20, "Female", 'F', ""},
                              {5, 10, "Unknown", 'U', ""},
                              {5, 20, "Other", 'X', ""}},
                             "MFUX", &Account::SEX, attrs::Normal, attrs::Highlight)
                       .columns(2)},
        .pause = {8, 10, "Press Enter", attrs::Message},
    });
    if (c.key != Key::Enter) io->key(c.key);
    io->keys({Key::Enter, Key::Enter});
    form.run();
    EXPECT_EQ(requestCode, kRequestDone);
    EXPECT_EQ(acc.SEX.str(), c.sex);
  }
}

TEST_F(FormExtensions, AChoiceKeepsABlankUntilAnItemIsChosen) {
  const struct {
    std::vector<Key> keys;
    const char* sex;
  } cases[] = {{{}, " "}, {{Key::Down}, "M"}, {{Key::End}, "F"}, {{keyOf('f')}, "F"}};
  int id = 0;
  for (const auto& c : cases) {
    file.clear();
    acc.ACCT_ID = Decimal<11, 0>::fromRaw(++id);
    requestCode = kRequestAdd;
    using F = FormField;
    Form form({
        .file = &file,
        .fields = {F::choice({{4, 10, "Male", 'M', ""}, {4, 20, "Female", 'F', ""}}, "MF", &Account::SEX, attrs::Normal,
                             attrs::Highlight)},
        .pause = {8, 10, "Press Enter", attrs::Message},
    });
    io->then([&] {
      EXPECT_EQ(screen().at(4, 10).attr, attrs::Normal);  // no item shows chosen
      EXPECT_EQ(screen().at(4, 20).attr, attrs::Normal);
    });
    for (Key k : c.keys) io->key(k);
    if (c.keys.empty() || c.keys[0] != keyOf('f')) io->key(Key::Enter);  // a hot letter completes by itself
    io->key(Key::Enter);
    form.run();
    EXPECT_EQ(requestCode, kRequestDone);
    EXPECT_EQ(acc.SEX.str(), c.sex);
  }
}

TEST_F(FormExtensions, AVariableFieldIsShownTakenBackAndNeverWritten) {
  Str<12> name = "start";
  std::string seenByCheck;
  using F = FormField;
  Form form({
      .file = &file,
      .titleRow = 2,
      .titleCol = 10,
      .fields =
          {
              F::entry(4, 10, Picture::text(16), &Account::LAST, attrs::Normal),
              F::variable(5, 10, Picture::text(12), &name, attrs::Normal).check([&](Form& f, Key) {
                seenByCheck = name.str();
                // A check may change the variable and show it again.
                name = std::string(name.trimmed()) + "!";
                f.show(&name);
                return Form::Check::Next;
              }),
          },
      .pause = {8, 10, "Press Enter", attrs::Message},
  });
  EXPECT_EQ(form.id(&name), 3);
  io->then([&] { EXPECT_EQ(screen().glyphsAt(5, 10, 12), "start       "); });
  io->type("Smith").key(Key::Enter).type("typed").key(Key::Enter).then([&] {
    EXPECT_EQ(screen().glyphsAt(5, 10, 12), "typed!      ");
  });
  io->key(Key::Enter);
  form.run();
  EXPECT_EQ(requestCode, kRequestDone);
  EXPECT_EQ(seenByCheck, "typed       ");
  EXPECT_EQ(name.str(), "typed!      ");
  // The record holds only its own fields.
  ASSERT_TRUE(file.getByPointer(file.pointer()));
  EXPECT_EQ(acc.LAST.trimmed(), "Smith");
  EXPECT_EQ(acc.FIRST.trimmed(), "");
  EXPECT_THROW((void)form.id(&seenByCheck), std::logic_error);
}

}  // namespace
}  // namespace kvt
