// The account label (F5 in the account table), byte for byte on the printer:
// the title by sex, the ZIP+4 only when there is one, names at full width.
#include "accounts_fixture.h"
#include "runtime/print/printer.h"
#include "testing/files.h"

namespace kvt::acc {
namespace {

using Labels = AccountsTest;

void setAddress(std::int64_t id, const std::string& sex, const std::string& state, Long zip, Long zip4) {
  ACC.ACCT_ID = Decimal<11, 0>::fromRaw(id);
  ASSERT_TRUE(ACCOUNT_DAT.get(ACC_ACCT_KEY));
  ACC.SEX = sex;
  ACC.STATE = state;
  ACC.ZIP = zip;
  ACC.ZIP4 = zip4;
  ASSERT_TRUE(ACCOUNT_DAT.put());
}

TEST_F(Labels, F5PrintsTheLabelOfTheHighlightedAccount) {
  addAccount({"Adams", "Al", 101, "12 Elm St", "Auburn"});
  addAccount({"Brown", "Beatrice", 102, "4 Long Meadow Road", "Springfield"});
  addAccount({"Clark", "Chris", 103, "9 Oak Ct", "Peoria"});
  addAccount({"Wolfeschlegelste", "Maximilianaa", 104, "26 Characters Street Numbe", "Bloomington Height"});
  setAddress(101, "M", "IL", 62615, 0);
  setAddress(102, "F", "IL", 501, 12);
  setAddress(103, " ", "IL", 61602, 9);
  setAddress(104, "F", "IL", 61701, 4321);
  printer::setCurrentForTesting(printer::sinkFor("labels.out"));
  io->key(Key::F5).key(Key::Down).key(Key::F5).key(Key::Down).key(Key::F5).key(Key::Down).key(Key::F5);
  io->then([&] { EXPECT_EQ(at(10, 3, 29), "Wolfeschlegelste Maximilianaa"); });  // the table is back
  runTable();
  printer::setCurrentForTesting(nullptr);
  EXPECT_EQ(testing::readFile("labels.out"), testing::readFile(KVT_SOURCE_DIR "/tests/accounts/golden/acc_lbl.txt"));
}

}  // namespace
}  // namespace kvt::acc
