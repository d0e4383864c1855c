// A table without Ins may still ask for a first record when it is empty
// (Setup::addWhenEmpty, the selection lists); by default an empty table calls
// its form only when it has Ins.
#include <gtest/gtest.h>

#include <string>

#include "runtime/screen/console.h"
#include "runtime/screen/headless.h"
#include "shared/browse.h"
#include "shared/program.h"
#include "shared/records/account.h"
#include "testing/temp_dir.h"

namespace kvt {
namespace {

class BrowseEmptyAdd : public ::testing::Test {
 protected:
  void SetUp() override {
    io = &useHeadless();
    ASSERT_TRUE(file.create());
    ASSERT_TRUE(file.open());
    requestCode = kRequestDone;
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

TEST_F(BrowseEmptyAdd, TheFormIsCalledOnAnEmptyTableAsTheSetupSays) {
  const struct {
    bool insert;
    std::optional<bool> addWhenEmpty;
    bool formCalled;
  } cases[] = {
      {true, std::nullopt, true},
      {false, std::nullopt, false},
      {false, true, true},
      {true, false, false},
  };
  for (const auto& c : cases) {
    int calls = 0;
    Browse b({
        .file = &file,
        .key = ACC_NAME_KEY,
        .showLine = [&](int row) { screen().text(row, 1, acc.LAST.str(), attrs::Normal); },
        .form = [&] { ++calls; },  // adds nothing: the table stays empty and is left
        .insert = c.insert,
        .addWhenEmpty = c.addWhenEmpty,
    });
    b.run();
    EXPECT_EQ(calls, c.formCalled ? 1 : 0) << c.insert;
    EXPECT_EQ(io->pending(), 0u);
  }
}

TEST_F(BrowseEmptyAdd, ASelectionListWithoutInsShowsTheRecordAddedAndPicksIt) {
  requestCode = kRequestLookup;
  Browse b({
      .file = &file,
      .key = ACC_NAME_KEY,
      .list = {.top = 5},
      .showLine = [&](int row) { screen().text(row, 1, acc.LAST.str(), attrs::Normal); },
      .form =
          [&] {
            EXPECT_EQ(requestCode, kRequestAdd);
            file.clear();
            acc.LAST = "First";
            ASSERT_TRUE(file.add());
            requestCode = kRequestDone;
          },
      .insert = false,
      .remove = false,
      .addWhenEmpty = true,
      .enter = Browse::EnterMode::Pick,
  });
  io->then([&] { EXPECT_EQ(screen().glyphsAt(5, 1, 5), "First"); });
  io->key(Key::Ins).key(Key::Enter);  // Ins does nothing here
  b.run();
  EXPECT_EQ(requestCode, kRequestDone);
  EXPECT_EQ(acc.LAST.trimmed(), "First");
  EXPECT_EQ(file.records(), 1);
}

}  // namespace
}  // namespace kvt
