// PAY_TBL: one account with its balance and its payments and adjustments
// (charges are entered elsewhere and not listed), newest first. Ins, Enter and
// Del go through the payment form for pending entries only; F3 bills the
// account's pending transactions and shows the balance again.
#include <climits>
#include <cstdint>
#include <string>

#include "accounts/accounts.h"
#include "accounts/transaction_frame.h"
#include "runtime/screen/window.h"
#include "runtime/store/memtable.h"
#include "shared/books.h"
#include "shared/browse.h"
#include "shared/handover.h"
#include "shared/look.h"
#include "shared/program.h"

namespace kvt::acc {
namespace {

const Attr kBase = kFrameBase;
const Attr kHeading = kFrameHeading;

// One listed transaction. The sort value turns the date around so that the
// newest transactions come first; equal dates go by transaction number.
struct PaymentEntry {
  RecPtr PTR = 0;
  Long SORT = 0;
  Byte TRAN = 0;
};
Long sortValueOf(Date d) { return -d; }

// The account's payments and adjustments.
class PaymentList : public EntryList<PaymentEntry> {
 public:
  explicit PaymentList(Decimal<11, 0> account) : account_(account) {}

 protected:
  void read() override {
    // The account's transactions in TRA:A1_KEY order (account, date, status).
    TRANSACT_DAT.clear();
    TRA.ACCT_ID = account_;
    TRA.DATE = INT32_MIN;
    TRANSACT_DAT.setValue(TRA_A1_KEY);
    {
      RecordFile::ReadScope scope(TRANSACT_DAT);
      // A record the store cannot decode is left out and told by the table; any
      // other read error ends the list, told, not taken for its end.
      for (;;) {
        if (Status st = readNext(TRANSACT_DAT); !st) {
          readFailed(st);
          break;
        }
        if (TRA.ACCT_ID != account_) break;
        if (std::optional<PaymentEntry> e = entryOf()) add({TRANSACT_DAT.pointer(), e->SORT, e->TRAN});
      }
    }
    TRANSACT_DAT.clear();
  }
  std::optional<PaymentEntry> entryOf() const override {
    const TransKind kind = transKind(TRA);
    if (TRA.ACCT_ID != account_ || (kind != TransKind::Payment && kind != TransKind::Adjustment)) return std::nullopt;
    return PaymentEntry{0, sortValueOf(TRA.DATE), TRA.TRAN};
  }
  void sort(MemTable<PaymentEntry>& t) const override { t.sort(by(&PaymentEntry::SORT), by(&PaymentEntry::TRAN)); }
  // Filled again after the form, so that what another station posted to the
  // account meanwhile shows too.
  Updated update(Request, RecPtr, RecPtr) override { return Updated::FillAgain; }

 private:
  Decimal<11, 0> account_;
};

// One list line, columns 4 to 76: billed marker, date, number, doctor,
// description, and the amount under Payment or Adjustment.
void showPayment(int row) {
  static const Picture kMoney = Picture::number(5, 2).currency().commas();
  const TransKind kind = transKind(TRA);
  const std::string money = kMoney.format(TRA.AMOUNT.raw());
  const std::string blank(money.size(), ' ');
  std::string line =
      (TRA.STATUS.blank() ? " " : "*") + Picture::date(8).format(TRA.DATE) + " " + Picture::number(1).format(TRA.TRAN) +
      " " + Picture::number(2).zeroFill().format(TRA.DOC_ID) + " " + Picture::text(36).format(TRA.DESCR.view()) + " " +
      (kind == TransKind::Payment ? money : blank) + " " + (kind == TransKind::Adjustment ? money : blank);
  line.resize(73, ' ');
  screen().text(row, 4, line, kBase);
}

void drawHeader() {
  static const Picture kNumber = Picture::pattern("###-##-####");
  const std::string name = std::string(ACC.LAST.trimmed()) + ", " + std::string(ACC.FIRST.view());
  std::string place = std::string(ACC.CITY.trimmed()) + " " + std::string(ACC.STATE.view()) + " " +
                      Picture::number(5).zeroFill().format(ACC.ZIP) + "-" +
                      Picture::number(4).zeroFill().format(ACC.ZIP4);
  display(3, 13, Picture::text(30), name, kBase);
  display(3, 66, kNumber, ACC.ACCT_ID.raw(), kBase);
  display(4, 13, Picture::text(26), ACC.ADDRESS.view(), kBase);
  display(5, 13, Picture::text(35), place, kBase);
  showAccountBalance();
}

void drawTable() {
  drawTransactionFrame("P A Y M E N T / A D J U S T M E N T   F O R M", 18,
                       {{5, 4}, {13, 2}, {16, 2}, {19, 11}, {56, 7}, {67, 10}}, "F3", "Bill Account");
  Screen& s = screen();
  s.text(3, 3, "Account :", kBase);
  s.text(3, 57, "Acct No:", kBase);
  s.text(5, 57, "Balance:", kBase);
  s.text(9, 5, "Date    No", kHeading);
  s.text(9, 16, "Dr", kHeading);
  s.text(9, 19, "Description                          Payment", kHeading);
  s.text(9, 67, "Adjustment", kHeading);
}

// DOCTOR.DAT, which the payment form reads: false when it cannot be used. A
// missing file, or one without a doctor, sends the user to the doctors program,
// which hands back here once the user leaves it.
bool doctorsReady() {
  Status st = DOCTOR_DAT.isOpen() ? Status::OK() : DOCTOR_DAT.open();
  if (st && DOCTOR_DAT.records(1) > 0) return true;
  if (st || st.isFileNotFound()) {
    look::notice("No DOCTOR in file  -  Press any key to Continue ...", true);
    handOverAndBack({"Loading DOCTOR module", 29, 51}, "KVT_DOC", "KVT_ACC");
  } else {
    look::notice(st.text() + " - Press any key", true);
  }
  return false;
}

}  // namespace

void tellAlreadyBilled() {
  look::notice({{13, "Transaction", false, false, true},
                {25, "already", false, false, true},
                {33, "billed", false, false, true},
                {40, "...", false, true},
                {44, "Press any Key to Continue"}});
}

bool stillPending() {
  if (TRA.STATUS.blank()) return true;
  tellAlreadyBilled();
  return false;
}

void PAY_TBL() {
  if (!doctorsReady()) return;
  Window table = Window::fullScreen(kBase);
  screen().hideCursor();
  const Decimal<11, 0> account = ACC.ACCT_ID;
  currentAccount = account;
  drawTable();
  drawHeader();

  PaymentList payments(account);
  Browse browse({
      .file = &TRANSACT_DAT,
      .memory = &payments,
      .list = kTransactionArea,
      .showLine = showPayment,
      .form = PAY_UPD,
      .f2Selects = false,
      .ownKeys = {Key::F3},
      .ownKey =
          [account](Browse&, Key) {
            PAY_BILL();
            // The totals as they are now, also when another station billed meanwhile.
            rereadAccount(account);
            showAccountBalance();
            return Browse::After::Refill;
          },
      .leave = [](Browse&) { return Browse::Exit::Leave; },
      .whenEmpty = [](Browse&) { return Browse::Exit::Leave; },
      .mayAct = [](Browse&, Key) { return stillPending() ? Browse::Act::Go : Browse::Act::Drop; },
  });
  browse.run();
}

}  // namespace kvt::acc
