// VIS_TBL: the patient's visits and charges. Every transaction of the patient
// in PAT (charges, payments, adjustments; pending and billed), newest first,
// with the account's balance. Ins adds a charge through CHG_UPD; Enter and Del
// change and delete a pending charge (a billed transaction, or a payment or
// adjustment, which the accounts program keeps, is refused); F4 enters the
// charges of a ticked superbill (SBIL_CHG).
#include <climits>
#include <cstdint>
#include <string>

#include "accounts/transaction_frame.h"
#include "patients/patients.h"
#include "patients/visits.h"
#include "runtime/screen/console.h"
#include "runtime/screen/window.h"
#include "runtime/store/memtable.h"
#include "shared/books.h"
#include "shared/browse.h"
#include "shared/look.h"
#include "shared/program.h"

namespace kvt::pat {
namespace {

using acc::showAccountBalance;
const Attr kBase = acc::kFrameBase;
const Attr kHeading = acc::kFrameHeading;

// One listed transaction: newest date first, then by number and type.
struct VisitEntry {
  RecPtr PTR = 0;
  Long SORT = 0;
  Byte TRAN = 0;
  Str<1> TYPE;
};

class VisitList : public EntryList<VisitEntry> {
 public:
  explicit VisitList(Decimal<13, 0> patient) : patient_(patient) {}

 protected:
  void read() override {
    // The patient's transactions in TRA:PAT_KEY order (patient, date, number, type).
    TRANSACT_DAT.clear();
    TRA.PAT_ID = patient_;
    TRA.DATE = INT32_MIN;
    TRANSACT_DAT.setValue(TRA_PAT_KEY);
    {
      RecordFile::ReadScope scope(TRANSACT_DAT);
      for (;;) {
        if (Status st = readNext(TRANSACT_DAT); !st) {
          readFailed(st);
          break;
        }
        if (TRA.PAT_ID != patient_) break;
        add({TRANSACT_DAT.pointer(), -TRA.DATE, TRA.TRAN, TRA.TYPE});
      }
    }
    TRANSACT_DAT.clear();
  }
  std::optional<VisitEntry> entryOf() const override {
    if (TRA.PAT_ID != patient_) return std::nullopt;
    return VisitEntry{0, -TRA.DATE, TRA.TRAN, TRA.TYPE};
  }
  void sort(MemTable<VisitEntry>& t) const override {
    t.sort(by(&VisitEntry::SORT), by(&VisitEntry::TRAN), by(&VisitEntry::TYPE));
  }
  // Filled again after the form, so that what another station wrote for the
  // patient meanwhile shows too.
  Updated update(Request, RecPtr, RecPtr) override { return Updated::FillAgain; }

 private:
  Decimal<13, 0> patient_;
};

// One list line, columns 4 to 76.
void showVisit(int row) {
  static const Picture kMoney = Picture::number(5, 2).currency().commas().trailingMinus();
  std::string line = (TRA.STATUS.blank() ? " " : "*") + Picture::date(8).format(TRA.DATE) + " " +
                     Picture::number(1).format(TRA.TRAN) + " " + std::string(TRA.TYPE.view()) + "  " +
                     Picture::number(2).zeroFill().format(TRA.DOC_ID) + " " +
                     Picture::text(40).format(TRA.DESCR.view());
  line.resize(62, ' ');
  line += kMoney.format(TRA.AMOUNT.raw());
  line.resize(73, ' ');
  screen().text(row, 4, line, kBase);
}

// "Last, First", the last name without its trailing blanks.
template <class Record>
std::string nameOf(const Record& r) {
  return std::string(r.LAST.trimmed()) + ", " + std::string(r.FIRST.view());
}

void drawHeader() {
  display(3, 13, Picture::text(30), nameOf(PAT), kBase);
  display(3, 66, Picture::pattern("###-##-####-#"), PAT.PAT_ID.raw(), kBase);
  display(4, 13, Picture::text(30), nameOf(ACC), kBase);
  display(4, 66, Picture::pattern("###-##-####"), ACC.ACCT_ID.raw(), kBase);
  INSURCO_DAT.clear();
  INS.CODE = ACC.INSURANCE1;
  const bool insured = ACC.INSURANCE1 != 0 && INSURCO_DAT.get(INS_CODE_KEY);
  display(5, 13, Picture::text(30), insured ? INS.NAME.str() : std::string(), kBase);
  showAccountBalance();
}

void drawTable() {
  acc::drawTransactionFrame("V I S I T S   A N D   C H A R G E S", 22,
                            {{5, 8}, {13, 2}, {16, 2}, {19, 2}, {22, 40}, {66, 10}}, "F4", "Superbill");
  look::labels({{3, 3, "Patient :"},
                {3, 57, "Pat No :"},
                {4, 3, "Account :"},
                {4, 57, "Acct No:"},
                {5, 3, "Insurer :"},
                {5, 57, "Balance:"}},
               kBase);
  look::labels({{9, 5, "Date"}, {9, 13, "No"}, {9, 16, "Ty"}, {9, 19, "Dr"}, {9, 22, "Description"}, {9, 70, "Amount"}},
               kHeading);
}

// Only the patient's pending charges are changed here.
Browse::Act mayTouch() {
  if (!acc::stillPending()) return Browse::Act::Drop;
  if (transKind(TRA) != TransKind::Charge) {
    look::notice("Payments and adjustments are changed in the accounts program - Press any key");
    return Browse::Act::Drop;
  }
  return Browse::Act::Go;
}

// A patient without transactions: a charge typed, the superbill, or out.
void firstCharge() {
  Key k = Key::None;
  {
    Window line(24, 1, 1, Screen::kCols, attrs::Message);
    screen().text(24, 3, "No charges yet", attrs::Message);
    look::legend(24,
                 {{20, "Ins", true}, {24, "Add"}, {32, "F4", true}, {35, "Superbill"}, {50, "F10", true}, {54, "Exit"}},
                 attrs::Message);
    for (;;) {
      // A fresh field each time: a hidden field keeps a printable key as type-ahead.
      Fields keys;
      keys.hidden();
      for (Key a : {Key::F4, Key::F10, Key::Ins}) keys.alert(a);
      k = keys.accept();
      if (k == Key::Ins || k == Key::F4 || k == Key::F10 || k == Key::Esc) break;
      console::beep();
    }
  }
  if (k == Key::Ins) {
    TRANSACT_DAT.clear();
    requestCode = kRequestAdd;
    CHG_UPD();
  } else if (k == Key::F4) {
    SBIL_CHG();
  }
}

}  // namespace

void VIS_TBL() {
  const Decimal<13, 0> patient = PAT.PAT_ID;
  const Decimal<11, 0> account = PAT.ACCT_ID;
  if (!readAccountOf(account)) return;
  Window table = Window::fullScreen(kBase);
  screen().hideCursor();
  drawTable();
  drawHeader();

  VisitList visits(patient);
  Browse browse({
      .file = &TRANSACT_DAT,
      .memory = &visits,
      .list = acc::kTransactionArea,
      .showLine = showVisit,
      .form =
          [&visits, account] {
            // The list is empty: the user chooses how the first charge comes.
            if (visits.size() == 0 && requestCode == kRequestAdd) {
              firstCharge();
            } else {
              CHG_UPD();
            }
            // The balance as billing left it.
            if (readAccountOf(account)) showAccountBalance();
          },
      .f2Selects = false,
      .ownKeys = {Key::F4},
      .ownKey =
          [account](Browse&, Key) {
            SBIL_CHG();
            if (readAccountOf(account)) showAccountBalance();
            return Browse::After::Reload;
          },
      .leave = [](Browse&) { return Browse::Exit::Leave; },
      .whenEmpty = [](Browse&) { return Browse::Exit::Leave; },
      .mayAct = [](Browse&, Key) { return mayTouch(); },
  });
  browse.run();
}

}  // namespace kvt::pat
