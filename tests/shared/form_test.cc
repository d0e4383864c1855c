// The update-form engine on real files through the headless console: F2, the
// pause, delete confirmation, the message line, the unique-key check, and two
// stations saving the same record (a second connection to the same file).
#include "shared/form.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/screen/console.h"
#include "runtime/screen/headless.h"
#include "shared/program.h"
#include "shared/records/account.h"
#include "shared/records/patient.h"
#include "testing/faulty_vfs.h"
#include "testing/temp_dir.h"

namespace kvt {
namespace {

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    io = &useHeadless();
    testing::FaultyVfs::install();  // passes everything through until a test arms it
    ASSERT_TRUE(file.create());
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(other.open());
    requestCode = kRequestDone;
    messageLine = "";
  }
  void TearDown() override {
    file.close();
    other.close();
    console::install(nullptr);
  }

  RecPtr addAccount(const std::string& last, int id, const std::string& city = "") {
    file.clear();
    acc.LAST = last;
    acc.CITY = city;
    acc.ACCT_ID = Decimal<11, 0>::fromRaw(id);
    EXPECT_TRUE(file.add());
    return file.pointer();
  }

  // A small account form: last name (required), number (unique) and city.
  Form::Setup setup() {
    using F = FormField;
    Form::Setup s;
    s.file = &file;
    s.addText = "Record will be Added";
    s.changeText = "Record will be Changed";
    s.titleRow = 2;
    s.titleCol = 10;
    s.fields = {
        F::entry(4, 10, Picture::text(16), &Account::LAST, attrs::Normal).check([this](Form& form, Key) {
          return acc.LAST.blank() ? form.refuse() : Form::Check::Next;
        }),
        F::entry(5, 10, Picture::pattern("###-##-####"), &Account::ACCT_ID, attrs::Normal).check([](Form& form, Key) {
          return form.uniqueKey(ACC_ACCT_KEY) ? Form::Check::Next : Form::Check::Stop;
        }),
        F::entry(6, 10, Picture::text(18), &Account::CITY, attrs::Normal),
    };
    s.pause = {8, 10, "Press Enter", attrs::Message};
    s.confirm = Form::Prompt{8, 30, "", attrs::Message};
    return s;
  }
  // Runs the form with the request code; returns the request code it left.
  Short runForm(Short request, Form::Setup s) {
    requestCode = request;
    Form form(std::move(s));
    form.run();
    return requestCode;
  }
  Short runForm(Short request) { return runForm(request, setup()); }
  std::string title() const { return screen().rowUtf8(2).substr(9, 30); }
  static std::string centred(const std::string& s) {
    std::string t(30, ' ');
    t.replace((30 - s.size()) / 2, s.size(), s);
    return t;
  }
  Account readBack(int id) {
    Account a;
    RecordFile f{a};
    EXPECT_TRUE(f.open());
    a.ACCT_ID = Decimal<11, 0>::fromRaw(id);
    EXPECT_TRUE(f.get(ACC_ACCT_KEY));
    return a;
  }

  Headless* io = nullptr;
  testing::TempDir dir;
  Account acc;
  RecordFile file{acc};
  Account acc2;
  RecordFile other{acc2};  // a second station on the same file
};

TEST_F(FormTest, F2OnAValidFormSavesItAndAnEmptyRequiredFieldStopsIt) {
  file.clear();
  io->key(Key::F2);  // the first key goes on to Last, which is blank: stop there
  io->then([&] { EXPECT_EQ(title(), centred("Record will be Added")); });
  io->type("Smith").key(Key::Tab).type("123456789").key(Key::F2);
  const int beeps = io->beeps();
  EXPECT_EQ(runForm(kRequestAdd), kRequestDone);
  EXPECT_EQ(io->beeps(), beeps + 1);
  EXPECT_EQ(file.records(), 1);
  EXPECT_EQ(readBack(123456789).LAST.trimmed(), "Smith");
  EXPECT_EQ(acc.LAST.trimmed(), "Smith");  // the buffer holds the record written
}

TEST_F(FormTest, ThePauseGoesOnOnlyWithEnterAndF10WritesNothing) {
  file.clear();
  io->type("Jones").key(Key::Enter).type("111223333").key(Key::Enter).key(Key::Enter);
  io->key(keyOf('x'));  // on the pause: a beep
  io->key(Key::F10);
  const int beeps = io->beeps();
  EXPECT_EQ(runForm(kRequestAdd), kRequestAdd);
  EXPECT_EQ(io->beeps(), beeps + 1);
  EXPECT_EQ(file.records(), 0);
  file.clear();
  io->type("Jones").key(Key::Enter).type("111223333").key(Key::Enter).key(Key::Enter);
  io->key(Key::Enter);
  EXPECT_EQ(runForm(kRequestAdd), kRequestDone);
  EXPECT_EQ(file.records(), 1);
}

TEST_F(FormTest, AnF2AsTheFirstKeyOfADeleteDeletesToo) {
  addAccount("Brown", 5);
  addAccount("Green", 6);
  ASSERT_TRUE(file.getByPointer(1));
  io->key(Key::F2);
  const int beeps = io->beeps();
  EXPECT_EQ(runForm(kRequestDelete), kRequestDone);
  EXPECT_EQ(io->beeps(), beeps);
  EXPECT_EQ(file.records(), 1);
  EXPECT_FALSE(file.getByPointer(1));
}

TEST_F(FormTest, ADeleteAsksFromTheStartAndTheFirstEnterDeletes) {
  addAccount("Brown", 5);
  addAccount("Green", 6);
  ASSERT_TRUE(file.getByPointer(1));
  messageLine = "Record will be Added";  // what the previous form left
  io->then([&] { EXPECT_EQ(title(), centred("Press Enter to Delete")); });
  io->key(keyOf('y'));  // beeps
  io->key(Key::F10);
  int beeps = io->beeps();
  EXPECT_EQ(runForm(kRequestDelete), kRequestDelete);
  EXPECT_EQ(io->beeps(), beeps + 1);
  EXPECT_EQ(file.records(), 2);
  ASSERT_TRUE(file.getByPointer(1));
  io->key(Key::Enter);  // one Enter: the first key goes on to the confirmation
  beeps = io->beeps();
  EXPECT_EQ(runForm(kRequestDelete), kRequestDone);
  EXPECT_EQ(io->beeps(), beeps);
  EXPECT_EQ(file.records(), 1);
  EXPECT_FALSE(file.getByPointer(1));
}

TEST_F(FormTest, TheTitleShowsTheOldMessageUntilTheFirstKey) {
  messageLine = "Record will be Added";
  addAccount("Brown", 5);
  io->then([&] { EXPECT_EQ(title(), centred("Record will be Added")); });
  io->key(Key::Down).then([&] { EXPECT_EQ(title(), centred("Record will be Changed")); });
  io->key(Key::F10);
  runForm(kRequestChange);
}

TEST_F(FormTest, AValueOfAnotherRecordsUniqueKeyIsRefused) {
  addAccount("Brown", 5);
  const RecPtr green = addAccount("Green", 6);
  io->key(Key::Tab).type("000000005").key(Key::Enter);
  io->then([&] {
    EXPECT_EQ(title(), centred("CREATES DUPLICATE KEY"));
    EXPECT_EQ(acc.LAST.trimmed(), "Green");  // the buffer keeps the form's values
  });
  io->type("000000007").key(Key::F2);
  EXPECT_EQ(runForm(kRequestChange), kRequestDone);
  ASSERT_TRUE(file.getByPointer(green));
  EXPECT_EQ(acc.ACCT_ID.raw(), 7);
  EXPECT_EQ(readBack(5).LAST.trimmed(), "Brown");
}

TEST_F(FormTest, TheSecondStationToSaveSeesTheFirstStationsValues) {
  const RecPtr p = addAccount("Brown", 5, "Auburn");
  // This station opens the form; meanwhile the other station changes the city.
  io->key(Key::Tab).key(Key::Tab).then([&] {
    acc2.ACCT_ID = Decimal<11, 0>::fromRaw(5);
    ASSERT_TRUE(other.get(ACC_ACCT_KEY));
    acc2.CITY = "Chatham";
    ASSERT_TRUE(other.put());
  });
  io->type("Riverton").key(Key::F2);
  io->then([&] {
    EXPECT_EQ(title(), centred("CHANGED BY ANOTHER STATION"));
    EXPECT_EQ(screen().rowUtf8(6).substr(9, 7), "Chatham");  // the other station's version
  });
  io->key(Key::F10);
  const int beeps = io->beeps();
  EXPECT_EQ(runForm(kRequestChange), kRequestChange);
  EXPECT_EQ(io->beeps(), beeps + 1);
  EXPECT_EQ(readBack(5).CITY.trimmed(), "Chatham");
  // Saved again after seeing the other version, the change goes through.
  ASSERT_TRUE(file.getByPointer(p));
  io->key(Key::Tab).key(Key::Tab).type("Riverton").key(Key::F2);
  EXPECT_EQ(runForm(kRequestChange), kRequestDone);
  EXPECT_EQ(readBack(5).CITY.trimmed(), "Riverton");
}

TEST_F(FormTest, AChangeOfARecordDeletedMeanwhileAddsItBack) {
  addAccount("Brown", 5, "Auburn");
  io->key(Key::Tab).key(Key::Tab).then([&] {
    acc2.ACCT_ID = Decimal<11, 0>::fromRaw(5);
    ASSERT_TRUE(other.get(ACC_ACCT_KEY));
    ASSERT_TRUE(other.del());
  });
  io->type("Riverton").key(Key::F2);
  EXPECT_EQ(runForm(kRequestChange), kRequestDone);
  EXPECT_EQ(file.records(), 1);
  Account back = readBack(5);
  EXPECT_EQ(back.LAST.trimmed(), "Brown");
  EXPECT_EQ(back.CITY.trimmed(), "Riverton");
}

TEST_F(FormTest, ASaveThatCannotGetTheRecordWritesNothingAndMayBeTriedAgain) {
  const RecPtr p = addAccount("Brown", 5, "Auburn");
  const int timeout = store::busyTimeoutMs();
  store::setBusyTimeoutMs(100);
  ASSERT_TRUE(other.hold());  // the other station keeps the file
  io->key(Key::Tab).key(Key::Tab).type("Riverton").key(Key::F2);
  io->then([&] {
    EXPECT_NE(title(), centred("Record will be Changed"));
    EXPECT_NE(title().find_first_not_of(' '), std::string::npos);
    other.release();
  });
  io->key(Key::F2);
  ASSERT_TRUE(file.getByPointer(p));
  EXPECT_EQ(runForm(kRequestChange), kRequestDone);
  store::setBusyTimeoutMs(timeout);
  EXPECT_EQ(readBack(5).CITY.trimmed(), "Riverton");
}

TEST_F(FormTest, AWriteRefusedAsADuplicateKeyStaysInTheFormOnTheKeysField) {
  // The other station adds the same number between the check and the save.
  file.clear();
  io->type("Smith").key(Key::Tab).type("000000009").key(Key::Enter).then([&] {
    acc2.LAST = "Other";
    acc2.ACCT_ID = Decimal<11, 0>::fromRaw(9);
    ASSERT_TRUE(other.add());
  });
  std::string refused;
  io->key(Key::F2).then([&] {
    EXPECT_EQ(title(), centred("CREATES DUPLICATE KEY"));
    EXPECT_EQ(screen().rowUtf8(4).substr(9, 5), "Smith");  // what was typed stays
    EXPECT_FALSE(file.held());
  });
  // The cursor is on the number: the user types another one at once.
  io->type("000000010").key(Key::F2);
  EXPECT_EQ(runForm(kRequestAdd), kRequestDone);
  EXPECT_EQ(file.records(), 2);
  EXPECT_EQ(readBack(10).LAST.trimmed(), "Smith");
}

TEST_F(FormTest, AFormsDuplicateStepTakesItsOwnPathWhenTheStoreRefusesTheKey) {
  Form::Setup s = setup();
  int asked = 0;
  s.duplicate = [&asked](Form& form) {
    ++asked;
    messageLine = "Number taken";
    form.select(&Account::CITY);
    return Form::Handled::Done;
  };
  file.clear();
  io->type("Smith").key(Key::Tab).type("000000009").key(Key::Enter).then([&] {
    acc2.LAST = "Other";
    acc2.ACCT_ID = Decimal<11, 0>::fromRaw(9);
    ASSERT_TRUE(other.add());
  });
  io->key(Key::F2).then([&] { EXPECT_EQ(title(), centred("Number taken")); });
  // Typed into the city: the step put the cursor there.
  io->type("Auburn").key(Key::Enter).then([&] { EXPECT_EQ(screen().rowUtf8(6).substr(9, 6), "Auburn"); });
  io->key(Key::F10);
  EXPECT_EQ(runForm(kRequestAdd, std::move(s)), kRequestAdd);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(file.records(), 1);
}

TEST_F(FormTest, SavesFromTheMiddleAddOnceThenRewriteWithoutTheComparison) {
  Form::Setup s = setup();
  // Leaving the number or the city saves the record at once, as a form does
  // from a field.
  auto saveNow = [](Form& form, Key) {
    EXPECT_TRUE(form.saveNow());
    return Form::Check::Next;
  };
  s.fields[1].check(
      [saveNow](Form& form, Key k) { return form.uniqueKey(ACC_ACCT_KEY) ? saveNow(form, k) : Form::Check::Stop; });
  s.fields[2].check(saveNow);
  file.clear();
  io->type("Smith").key(Key::Tab).type("000000009").key(Key::Enter).then([&] {
    EXPECT_EQ(file.records(), 1);  // added
    EXPECT_EQ(title(), centred("Record will be Added"));
  });
  io->type("Auburn").key(Key::Enter).then([&] {
    EXPECT_EQ(file.records(), 1);  // rewritten, not added again
    EXPECT_EQ(readBack(9).CITY.trimmed(), "Auburn");
    // Another station changes the record now: the final save does not compare.
    acc2.ACCT_ID = Decimal<11, 0>::fromRaw(9);
    ASSERT_TRUE(other.get(ACC_ACCT_KEY));
    acc2.CITY = "Chatham";
    ASSERT_TRUE(other.put());
  });
  io->key(Key::Enter);
  EXPECT_EQ(runForm(kRequestAdd, std::move(s)), kRequestDone);
  EXPECT_EQ(file.records(), 1);
  EXPECT_EQ(readBack(9).CITY.trimmed(), "Auburn");
}

TEST_F(FormTest, AFormLeftAfterItsOwnSavesKeepsWhatWasSaved) {
  Form::Setup s = setup();
  // The number saves the record; the city is typed after it and not saved.
  s.fields[1].check([](Form& form, Key) {
    EXPECT_TRUE(form.saveNow());
    return Form::Check::Next;
  });
  file.clear();
  io->type("Smith").key(Key::Tab).type("000000009").key(Key::Enter).type("Auburn").key(Key::F10);
  EXPECT_EQ(runForm(kRequestAdd, std::move(s)), kRequestDone);
  EXPECT_EQ(acc.CITY.trimmed(), "");  // the buffer holds the record as written
  EXPECT_EQ(acc.LAST.trimmed(), "Smith");
  EXPECT_EQ(file.pointer(), 1);
  EXPECT_EQ(readBack(9).CITY.trimmed(), "");
}

TEST_F(FormTest, AFormSetToStayKeepsWhatWasTypedWhenAWriteFails) {
  Form::Setup s = setup();
  s.onWriteFailure = Form::OnWriteFailure::Stay;
  s.fields[2].check([](Form& form, Key) {
    // The other station's add below makes this save fail.
    EXPECT_FALSE(form.saveNow());
    return Form::Check::Stop;
  });
  file.clear();
  io->type("Smith").key(Key::Tab).type("000000009").key(Key::Enter).then([&] {
    acc2.LAST = "Other";
    acc2.ACCT_ID = Decimal<11, 0>::fromRaw(9);
    ASSERT_TRUE(other.add());
  });
  io->type("Auburn").key(Key::Enter).then([&] {
    EXPECT_EQ(title(), centred("CREATES DUPLICATE KEY"));
    EXPECT_EQ(acc.CITY.trimmed(), "Auburn");
    EXPECT_EQ(file.records(), 1);
  });
  io->key(Key::F10);
  EXPECT_EQ(runForm(kRequestAdd, std::move(s)), kRequestAdd);
  EXPECT_EQ(file.records(), 1);
}

TEST_F(FormTest, AWriteTheDiskRefusesKeepsTheFormWithTheStoresTextOrStopsTheProgram) {
  std::optional<testing::ArmedFault> full;
  auto typeAndSave = [&] {
    io->type("Smith").key(Key::Tab).type("000000009").key(Key::Enter).key(Key::Enter);
    io->then([&] { full.emplace(testing::Fault::DiskFull); }).key(Key::Enter);
  };
  // A form set to stop: the program ends with the store's text, nothing written.
  Form::Setup stops = setup();
  stops.onWriteFailure = Form::OnWriteFailure::StopProgram;
  file.clear();
  typeAndSave();
  try {
    runForm(kRequestAdd, std::move(stops));
    FAIL() << "the form went on after a failed write";
  } catch (const ProgramStop& e) {
    EXPECT_NE(std::string(e.what()).find("Error "), std::string::npos) << e.what();
  }
  full.reset();
  EXPECT_FALSE(file.held());
  EXPECT_EQ(file.records(), 0);
  // Every other form keeps what was typed, the store's text in its title and
  // the cursor on the pause: once the disk has room, Enter saves.
  Form::Setup s = setup();
  file.clear();
  typeAndSave();
  io->key(Key::Enter);  // ends the store's text on row 24 (longer than the title)
  io->then([&] {
    EXPECT_NE(title(), centred("Record will be Added"));
    EXPECT_NE(title().find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(screen().rowUtf8(4).substr(9, 5), "Smith");
    EXPECT_EQ(file.records(), 0);
    full.reset();
  });
  io->key(Key::Enter);
  EXPECT_EQ(runForm(kRequestAdd, std::move(s)), kRequestDone);
  EXPECT_EQ(readBack(9).LAST.trimmed(), "Smith");
}

TEST_F(FormTest, TheFirstKeyActsOnTheFieldAfterTheHiddenOne) {
  struct Case {
    const char* what;
    Short request;
    std::vector<Key> keys;
    Short left;        // the request code the form leaves
    int beeps;         // beeps on the way
    const char* last;  // Last of the record numbered 5 afterwards; "" when none
  };
  const Case cases[] = {
      // Enter on a new form is Enter on Last, which is blank: refused at once.
      {"Enter on a new form", kRequestAdd, {Key::Enter, Key::F10}, kRequestAdd, 1, ""},
      // A letter starts Last.
      {"a letter on a new form",
       kRequestAdd,
       {keyOf('S'), Key::Tab, keyOf('0'), keyOf('0'), keyOf('0'), keyOf('0'), keyOf('0'), keyOf('0'), keyOf('0'),
        keyOf('0'), keyOf('5'), Key::F2},
       kRequestDone,
       0,
       "S"},
      // Four Enters: Last, the number, the city and the pause.
      {"Enter through a change",
       kRequestChange,
       {Key::Enter, Key::Enter, Key::Enter, Key::Enter},
       kRequestDone,
       0,
       "Brown"},
      // Down leaves Last like Enter; the city is then typed.
      {"Down on a change", kRequestChange, {Key::Down, Key::Down, keyOf('X'), Key::F2}, kRequestDone, 0, "Brown"},
  };
  for (const Case& c : cases) {
    file.clear();
    if (c.request == kRequestChange) {
      addAccount("Brown", 5, "Auburn");
    }
    for (Key k : c.keys) io->key(k);
    const int beeps = io->beeps();
    EXPECT_EQ(runForm(c.request), c.left) << c.what;
    EXPECT_EQ(io->beeps() - beeps, c.beeps) << c.what;
    if (*c.last) {
      EXPECT_EQ(readBack(5).LAST.trimmed(), c.last) << c.what;
    } else {
      EXPECT_EQ(file.records(), 0) << c.what;
    }
    if (std::string(c.what) == "Down on a change") {
      EXPECT_EQ(readBack(5).CITY.trimmed(), "X");
    }
    file.close();
    std::filesystem::remove("ACCOUNT.DAT");
    ASSERT_TRUE(file.create());
    ASSERT_TRUE(file.open());
  }
}

TEST_F(FormTest, FieldsTheFormDoesNotEditAreTakenAsTheFileHoldsThem) {
  const RecPtr p = addAccount("Brown", 5, "Auburn");
  // Meanwhile another station changes the totals, which the form does not edit.
  io->key(Key::Tab).key(Key::Tab).then([&] {
    acc2.ACCT_ID = Decimal<11, 0>::fromRaw(5);
    ASSERT_TRUE(other.get(ACC_ACCT_KEY));
    acc2.CHARGES = Decimal<11, 0>::fromRaw(125);
    acc2.PAYMENTS = Decimal<9, 2>::fromRaw(4050);
    ASSERT_TRUE(other.put());
  });
  io->type("Riverton").key(Key::F2);
  ASSERT_TRUE(file.getByPointer(p));
  const int beeps = io->beeps();
  EXPECT_EQ(runForm(kRequestChange), kRequestDone);
  EXPECT_EQ(io->beeps(), beeps);
  const Account back = readBack(5);
  EXPECT_EQ(back.CITY.trimmed(), "Riverton");  // the user's edit
  EXPECT_EQ(back.CHARGES.raw(), 125);          // the other station's totals
  EXPECT_EQ(back.PAYMENTS.raw(), 4050);
}

TEST_F(FormTest, AFieldTheFormsStepChangedIsAConflictWhenTheFileChangedItToo) {
  const RecPtr p = addAccount("Brown", 5, "Auburn");
  Form::Setup s = setup();
  // The form's start step sets the state, which no field of the form edits.
  s.start = [this](Form&) { acc.STATE = "NY"; };
  io->key(Key::Tab).key(Key::Tab).then([&] {
    acc2.ACCT_ID = Decimal<11, 0>::fromRaw(5);
    ASSERT_TRUE(other.get(ACC_ACCT_KEY));
    acc2.STATE = "CA";
    ASSERT_TRUE(other.put());
  });
  io->type("Riverton").key(Key::F2).then([&] { EXPECT_EQ(title(), centred("CHANGED BY ANOTHER STATION")); });
  io->key(Key::F10);
  ASSERT_TRUE(file.getByPointer(p));
  EXPECT_EQ(runForm(kRequestChange, std::move(s)), kRequestChange);
  EXPECT_EQ(readBack(5).STATE.trimmed(), "CA");
  EXPECT_EQ(readBack(5).CITY.trimmed(), "Auburn");
}

TEST_F(FormTest, AStoreTextLongerThanTheTitleShowsWholeOnRow24) {
  std::optional<testing::ArmedFault> full;
  file.clear();
  io->type("Smith").key(Key::Tab).type("000000009").key(Key::Enter).key(Key::Enter);
  std::string row24;
  io->then([&] { full.emplace(testing::Fault::DiskFull); }).key(Key::Enter);
  io->then([&] { row24 = screen().rowUtf8(24); });
  io->then([&] { full.reset(); }).key(Key::Enter);                                 // the key that ends the notice
  io->then([&] { EXPECT_EQ(screen().rowUtf8(8).substr(9, 11), "Press Enter"); });  // the pause is back
  io->key(Key::Enter);                                                             // saved again
  EXPECT_EQ(runForm(kRequestAdd), kRequestDone);
  EXPECT_EQ(readBack(9).LAST.trimmed(), "Smith");
  // The whole text of the store, not cut to the title's 30 columns.
  std::string trimmed = row24.substr(row24.find_first_not_of(' '));
  trimmed = trimmed.substr(0, trimmed.find_last_not_of(' ') + 1);
  EXPECT_GT(trimmed.size(), 30u) << row24;
  EXPECT_NE(trimmed.find("ACCOUNT.DAT"), std::string::npos) << row24;
}

TEST_F(FormTest, AFormTableTheEngineCannotServeIsRefusedAtOnce) {
  struct Case {
    const char* what;
    std::function<void(Form::Setup&)> change;
  };
  const Case cases[] = {
      {"no file", [](Form::Setup& s) { s.file = nullptr; }},
      {"a field of another record",
       [](Form::Setup& s) { s.fields.push_back(FormField::entry(7, 10, Picture::text(5), &Patient::LAST, Attr{})); }},
      {"a choice without a code per item",
       [](Form::Setup& s) {
         s.fields.push_back(FormField::choice({{7, 10, "Male", 'M', ""}}, "MF", &Account::SEX, Attr{}, Attr{}));
       }},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(
        {
          Form::Setup s = setup();
          c.change(s);
          Form f(std::move(s));
        },
        std::logic_error)
        << c.what;
  }
  Form form(setup());
  EXPECT_EQ(form.id(&Account::LAST), 2);
  EXPECT_EQ(form.id(&Account::CITY), 4);
  EXPECT_EQ(form.pauseField(), 5);
  EXPECT_EQ(form.confirmField(), 7);
  EXPECT_THROW(form.id(&Account::ZIP), std::logic_error);
  EXPECT_THROW(form.startCopy<Patient>(), std::logic_error);
}

// Fields the user walks through without changing them write the record's
// values exactly, also those their pictures cannot show: a sum too wide for
// its picture (shown as '*'s), a text longer than its entry.
TEST_F(FormTest, AWalkThroughUntouchedFieldsWritesTheStoredValues) {
  for (Key last : {Key::Enter, Key::F2}) {
    SCOPED_TRACE(int(last));
    const int id = last == Key::Enter ? 401 : 402;
    file.clear();
    acc.LAST = "Brown";
    acc.CITY = "Springfield";
    acc.ACCT_ID = Decimal<11, 0>::fromRaw(id);
    acc.PAYMENTS = Decimal<9, 2>::fromRaw(1234567);  // 12,345.67
    ASSERT_TRUE(file.add());
    Form::Setup s = setup();
    s.fields[2] = FormField::entry(6, 10, Picture::text(5), &Account::CITY, attrs::Normal);
    s.fields.push_back(FormField::entry(7, 10, Picture::number(3, 2), &Account::PAYMENTS, attrs::Normal));
    io->then([&] {
      EXPECT_EQ(screen().glyphsAt(6, 10, 5), "Sprin");
      EXPECT_EQ(screen().glyphsAt(7, 10, 6), "******");
    });
    const int beeps = io->beeps();
    if (last == Key::Enter) io->keys({Key::Enter, Key::Enter, Key::Enter, Key::Enter, Key::Enter});  // and the pause
    else io->keys({Key::Enter, Key::Enter, Key::F2});
    EXPECT_EQ(runForm(kRequestChange, std::move(s)), kRequestDone);
    EXPECT_EQ(io->pending(), 0u);
    EXPECT_EQ(io->beeps(), beeps);
    const Account a = readBack(id);
    EXPECT_EQ(a.CITY.trimmed(), "Springfield");
    EXPECT_EQ(a.PAYMENTS.raw(), 1234567);
  }
}

// A text its picture refuses keeps the form open on its field, whichever way
// the user tries to leave it; F10 leaves without writing.
TEST_F(FormTest, ARefusedTextKeepsTheFormOpenOnItsField) {
  for (Key leave : {Key::F2, Key::Up, Key::Enter}) {
    SCOPED_TRACE(int(leave));
    addAccount("Brown", 501);
    Form::Setup s = setup();
    s.fields.push_back(FormField::entry(7, 10, Picture::number(3, 2), &Account::PAYMENTS, attrs::Normal));
    io->keys({Key::Enter, Key::Enter, Key::Enter}).type("1234").then([&] { EXPECT_EQ(screen().cursorRow(), 7); });
    int beeps = 0;
    io->then([&] { beeps = io->beeps(); });
    io->key(leave).then([&] {
      EXPECT_EQ(io->beeps(), beeps + 1);
      EXPECT_EQ(screen().cursorRow(), 7);
      EXPECT_EQ(screen().glyphsAt(7, 10, 6), "1234  ");
    });
    io->key(Key::F10);
    EXPECT_EQ(runForm(kRequestChange, std::move(s)), kRequestChange);
    EXPECT_EQ(io->pending(), 0u);
    EXPECT_EQ(readBack(501).PAYMENTS.raw(), 0);
    ASSERT_TRUE(file.getByPointer(file.pointer()));
    ASSERT_TRUE(file.del());
  }
}

// A menu whose items stand for their texts: the stored text chooses the item
// shown; the item chosen is stored as its text; a text that is none of the
// items shows no item and stays until one is chosen.
TEST_F(FormTest, AChoiceOfTextsShowsAndStoresTheItemsText) {
  struct Case {
    const char* stored;
    int shownAt;  // the column of the item highlighted when the form starts (0: none)
    std::vector<Key> keys;
    const char* saved;
  };
  const Case cases[] = {{"Joliet", 17, {Key::Enter}, "Joliet"},
                        {"Chicago", 0, {Key::Enter}, "Chicago"},             // none of the items: kept
                        {"Chicago", 0, {Key::Right, Key::Enter}, "Peoria"},  // an arrow chooses the first
                        {"Joliet", 17, {Key::Right, Key::Enter}, "Quincy"}};
  int id = 100;
  for (const Case& c : cases) {
    addAccount("Brown", ++id, c.stored);
    Form::Setup s = setup();
    s.fields[2] = FormField::choiceText({{6, 10, "Peoria", 0, ""}, {6, 17, "Joliet", 0, ""}, {6, 24, "Quincy", 0, ""}},
                                        &Account::CITY, attrs::Normal, attrs::Highlight);
    // The first Enter goes on from the hidden first field to the last name.
    io->keys({Key::Enter, Key::Enter}).then([c] {
      for (int col : {10, 17, 24})
        EXPECT_EQ(screen().at(6, col).attr, col == c.shownAt ? attrs::Highlight : attrs::Normal) << c.stored;
    });
    for (Key k : c.keys) io->key(k);
    io->key(Key::Enter);  // the pause
    EXPECT_EQ(runForm(kRequestChange, std::move(s)), kRequestDone) << c.stored;
    EXPECT_EQ(readBack(id).CITY.trimmed(), c.saved);
    EXPECT_EQ(io->pending(), 0u) << c.stored;
  }
}

TEST_F(FormTest, AFormWithoutThePauseSavesWhenItsLastFieldCompletes) {
  Form::Setup s = setup();
  s.withPause = false;
  io->type("Lee").key(Key::Enter).type("111223333").key(Key::Enter).type("Peoria").key(Key::Enter);
  EXPECT_EQ(runForm(kRequestAdd, std::move(s)), kRequestDone);
  EXPECT_EQ(readBack(111223333).CITY.trimmed(), "Peoria");
}

// A failed write of a form with its own failed-write step: the step is told
// the store's text, the form stays with what was typed, and without a pause
// the cursor goes to the first data field.
TEST_F(FormTest, AFailedWriteStepIsToldAndTheFormStays) {
  Form::Setup s = setup();
  s.withPause = false;
  s.onWriteFailure = Form::OnWriteFailure::Stay;
  std::vector<std::string> told;
  s.failedWrite = [&told](Form&, const Status& failed) { told.push_back(failed.text()); };
  testing::FaultyVfs& vfs = testing::FaultyVfs::install();
  io->type("Lee").key(Key::Enter).type("111223333").key(Key::Enter).type("Peoria").then([&vfs] {
    vfs.arm(testing::Fault::DiskFull, 0);
  });
  io->key(Key::Enter).then([&] {
    vfs.disarm();
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(messageLine.trimmed(), told.empty() ? "" : told[0].substr(0, 30));
    EXPECT_EQ(screen().cursorRow(), 4);
    EXPECT_EQ(screen().glyphsAt(6, 10, 6), "Peoria");
  });
  io->key(Key::F2);  // saved now
  EXPECT_EQ(runForm(kRequestAdd, std::move(s)), kRequestDone);
  EXPECT_EQ(readBack(111223333).CITY.trimmed(), "Peoria");
  EXPECT_EQ(told.size(), 1u);
}

}  // namespace
}  // namespace kvt
