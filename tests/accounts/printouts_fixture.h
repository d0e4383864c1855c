// A fixture for the ledger card and the payment receipt: the payments fixture
// with a letterhead, the program's printer writing to a file, and PRINT.SET
// holding a visible five-character marker for each control string, so that a
// printout compared with a golden file shows where every control string went.
#pragma once

#include <functional>
#include <regex>
#include <string>

#include "payments_fixture.h"
#include "runtime/print/printer.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace kvt::acc {

class PrintoutsTest : public PaymentsTest {
 protected:
  void SetUp() override {
    PaymentsTest::SetUp();
    fromDate = toDate = 0;
    ledgerStart = 0;
    chosenMessage = "";
    selectionCancelled = 0;
    ASSERT_TRUE(LOGO_SET.create());
    ASSERT_TRUE(LOGO_SET.open());
    LOGO_SET.clear();
    LOGO.LOGO1 = "LAKESIDE FAMILY MEDICINE";
    LOGO.LOGO2 = "200 North Shore Drive";
    LOGO.LOGO3 = "Auburn, Illinois 62615";
    LOGO.LOGO4 = "";
    ASSERT_TRUE(LOGO_SET.add());
    PRINT_SET.clear();
    PrintSet::CodeGroup& c = PRINT.CODEGRP;
    c.WIDE_ON = "{WON}", c.WIDE_OFF = "{WOF}", c.HIGH_ON = "{HON}", c.HIGH_OFF = "{HOF}";
    c.BOLDON = "{BON}", c.BOLDOFF = "{BOF}", c.SUPERON = "{SUP}", c.SUBON = "{SUB}", c.SSOFF = "{SSO}";
    c.ITLICON = "{ION}", c.ITLICOFF = "{IOF}", c.CPI10 = "{C10}", c.CPI12 = "{C12}", c.CPI17 = "{C17}";
    c.BLACK = "{BLK}", c.MAGENTA = "{MAG}", c.CYAN = "{CYN}", c.VIOLET = "{VIO}", c.RED = "{RED}";
    ASSERT_TRUE(PRINT_SET.add());
    PRINT_SET.clear();
    printTo("printed.out");
  }
  void TearDown() override {
    printer::setCurrentForTesting(nullptr);
    PaymentsTest::TearDown();
  }

  static void printTo(const std::string& file) { printer::setCurrentForTesting(printer::sinkFor(file)); }
  // PRINT.SET without its record, as the programs create it: every control
  // string prints as five blanks.
  static void emptyPrintSettings() {
    PRINT_SET.setPhysical();
    ASSERT_TRUE(PRINT_SET.next());
    ASSERT_TRUE(PRINT_SET.del());
  }
  static std::string golden(const std::string& name) {
    return testing::readFile(KVT_SOURCE_DIR "/tests/accounts/golden/" + name);
  }
  // A printout with every marker turned into the five blanks of an empty PRINT.SET.
  static std::string unmarked(const std::string& printout) {
    static const std::regex kMarker("\\{[A-Z0-9]{3}\\}");
    return std::regex_replace(printout, kMarker, "     ");
  }

  // The account the tests print for: Quinn, Mary, with a full address.
  static constexpr std::int64_t kQuinn = 111223333;
  void addQuinn() {
    addAccount({"Quinn", "Mary", kQuinn, "12 Elm St", "Auburn", 310, 25000});
    ACC.ACCT_ID = Decimal<11, 0>::fromRaw(kQuinn);
    ASSERT_TRUE(ACCOUNT_DAT.get(ACC_ACCT_KEY));
    ACC.STATE = "IL";
    ACC.ZIP = 62615;
    ACC.ZIP4 = 42;
    ASSERT_TRUE(ACCOUNT_DAT.put());
  }
  // A billed transaction of an account.
  RecPtr billed(std::int64_t account, Date date, const std::string& type, int tran, std::int64_t cents,
                const std::string& descr) {
    return addTransaction({account, 0, date, type, tran, cents, "*", descr});
  }
  RecPtr pending(std::int64_t account, Date date, const std::string& type, int tran, std::int64_t cents,
                 const std::string& descr) {
    return addTransaction({account, 0, date, type, tran, cents, "", descr});
  }
  // Makes a transaction one the store cannot decode: its description, written
  // behind the store's back, longer than its 40 characters.
  static void damage(RecPtr p) {
    ASSERT_EQ(testing::runCommand("sqlite3 TRANSACT.DAT \"UPDATE rec SET DESCR='" + std::string(41, 'D') +
                                  "' WHERE rowid=" + std::to_string(p) + "\""),
              0);
  }
  // Answers the printout's polls of the keyboard with no key until row 24 holds
  // `word`; then keeps the row in told, calls `seen` and presses Enter.
  void pressEnterWhenRow24Shows(const std::string& word, std::function<void()> seen = {}) {
    watchedWord_ = word;
    onSeen_ = std::move(seen);
    polls_ = 0;
    told.clear();
    io->then([this] { watchRow24(); });
  }
  std::string told;

 private:
  void watchRow24() {
    const std::string row24 = screen().rowUtf8(24);
    if (row24.find(watchedWord_) != std::string::npos) {
      told = row24;
      if (onSeen_) onSeen_();
      io->key(Key::Enter);
    } else if (++polls_ < 10000) {
      io->tick().then([this] { watchRow24(); });
    }
  }
  std::string watchedWord_;
  std::function<void()> onSeen_;
  int polls_ = 0;
};

}  // namespace kvt::acc
