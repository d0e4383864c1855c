// PAY_UPD: the payment form. Adds, changes and deletes one pending payment or
// adjustment of the current account's guarantor (member 0). The doctor is
// checked in DOCTOR.DAT (the list of doctors when the number is not there), the
// date must lie in the accepted range, and the transaction number must be free
// for the patient, date and type: a taken number is refused and the next one
// proposed.
#include <string>

#include "accounts/accounts.h"
#include "runtime/clock.h"
#include "runtime/window.h"
#include "shared/form.h"
#include "shared/look.h"
#include "shared/program.h"

namespace kvt::acc {
namespace {

const Attr kForm{Color::LightGrey, Color::Black};
const Attr kLabel{Color::Cyan, Color::Black};
const Attr kEntry{Color::White, Color::Blue};

constexpr look::Place kAt{7, 2};
constexpr int row(int r) { return kAt.row(r); }
constexpr int col(int c) { return kAt.col(c); }

enum Field { kType = 2, kDoctor, kDate, kTran, kAmount, kDescr, kPause, kSave, kConfirm };

void drawForm(const Window& w) {
  w.box(1, 10, 17, 69, BoxStyle::SingleTopDoubleSide, kForm);
  const struct { int r; const char* text; } labels[] = {{4, "Type       :"}, {6, "Doctor     :"},
                                                       {7, "Date       :"}, {8, "Transaction:"},
                                                       {10, "Amount     :"}, {11, "Description:"}};
  for (const auto& l : labels) w.text(l.r, 13, l.text, kLabel);
}

void showDoctorName() { display(row(6), col(30), Picture::text(29), lastDoctorName.view(), kForm); }

}  // namespace

void PAY_UPD() {
  Window window(kAt.top, kAt.left, 18, 78, kForm);
  screen().hideCursor();
  drawForm(window);
  Form::Setup setup;
  setup.file = &TRANSACT_DAT;
  setup.addText = "Payment will be Added";
  setup.changeText = "Payment will be Changed";
  setup.titleRow = row(2);
  setup.titleCol = col(25);
  setup.titleAttr = kForm;
  Form* self = nullptr;
  auto fields = [&self]() -> Fields& { return self->fields(); };

  // Every transaction written here is the guarantor's own and pending. The two
  // numbers are put back after a look at another record.
  Decimal<11, 0> account;
  Decimal<13, 0> patient;
  setup.start = [&] {
    TRA.ACCT_ID = ACC.ACCT_ID;
    TRA.STATUS = "";
    TRA.PAT_ID = Decimal<13, 0>::fromRaw(TRA.ACCT_ID.raw() * 10);
    account = TRA.ACCT_ID;
    patient = TRA.PAT_ID;
  };
  setup.refresh = showDoctorName;
  // Another station may have billed the transaction since the table read it.
  setup.mayWrite = stillPending;

  auto doctor = [&]() {
    DOCTOR_DAT.clear();
    DOC.REC_ID = TRA.DOC_ID;
    if (!DOCTOR_DAT.get(DOC_REC_KEY)) {
      if (!Form::lookup(DOC_SEL)) {
        // Nothing picked: the doctor field is passed again from the type.
        fields().select(kType);
        return Form::Check::Stop;
      }
      TRA.DOC_ID = DOC.REC_ID;
      fields().setNumber(kDoctor, TRA.DOC_ID);
    }
    lastDoctor = DOC.REC_ID;
    lastDoctorName = std::string(DOC.FIRST.trimmed()) + " " + std::string(DOC.LAST.view());
    showDoctorName();
    if (TRA.DATE == 0) {
      TRA.DATE = clock::today();
      fields().setNumber(kDate, TRA.DATE);
    }
    return Form::Check::Next;
  };

  auto transactionNumber = [&]() {
    Form& form = *self;
    if (TRA.TRAN < 1 || TRA.TRAN > 9) return form.refuse(kTran);
    if (form.otherHasKey(TRA_PAT_KEY.index)) {
      look::notice("Transaction already exists ... Press Enter");
      TRA.TRAN = Byte(TRA.TRAN + 1);
      TRA.PAT_ID = patient;
      TRA.ACCT_ID = account;
      fields().setNumber(kTran, TRA.TRAN);
      fields().select(kTran);
      return Form::Check::Stop;
    }
    if (!form.uniqueKey(TRA_ACCT_KEY.index, kTran)) return Form::Check::Stop;
    return Form::Check::Next;
  };

  setup.check = [&](int field, Key) {
    Form& form = *self;
    switch (field) {
      case kType:
        if (TRA.TYPE.blank()) return form.refuse(kType);
        break;
      case kDoctor:
        return doctor();
      case kDate:
        if (TRA.DATE == 0 || !paymentDateAccepted(TRA.DATE)) return form.refuse(kDate);
        if (TRA.TRAN == 0) {
          TRA.TRAN = 1;
          fields().setNumber(kTran, TRA.TRAN);
        }
        break;
      case kTran:
        return transactionNumber();
      default:
        break;
    }
    return Form::Check::Next;
  };

  Form form(std::move(setup));
  self = &form;
  Fields& f = form.fields();
  f.hidden();
  f.menu({{row(4), col(30), "Payment", 'P', ""}, {row(4), col(39), "Ajdustment", 'A', ""}}, kForm,
         attrs::Highlight);
  f.entry(row(6), col(26), Picture::number(2).zeroFill(), kEntry);
  f.entry(row(7), col(26), Picture::date(8), kEntry);
  f.entry(row(8), col(26), Picture::number(1), kEntry);
  f.entry(row(10), col(26), Picture::number(5, 2).currency().commas(), kEntry);
  f.entry(row(11), col(26), Picture::text(40), kEntry);
  f.pause(row(18), col(29), "Press Enter to continue", attrs::Message.blinking());
  f.hidden();
  f.pause(row(12), col(53), "", kForm);
  form.roles(kPause, kSave, kConfirm);
  const struct { int field; const char* name; } bound[] = {
      {kDoctor, "DOC_ID"}, {kDate, "DATE"}, {kTran, "TRAN"}, {kAmount, "AMOUNT"}, {kDescr, "DESCR"}};
  for (const auto& b : bound) form.bind(b.field, b.name);
  form.bindChoice(kType, "TYPE", "PA");
  form.run();
}

}  // namespace kvt::acc
