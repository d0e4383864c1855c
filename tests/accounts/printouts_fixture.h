// A fixture for the ledger card and the payment receipt: the payments fixture
// with a letterhead, the program's printer writing to a file, and PRINT.SET
// holding a visible five-character marker for each control string, so that a
// printout compared with a golden file shows where every control string went.
#pragma once

#include <regex>
#include <string>

#include "payments_fixture.h"
#include "runtime/printer.h"
#include "testing/files.h"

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
};

}  // namespace kvt::acc
