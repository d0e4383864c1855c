// PAY_UPD: the payment form. Adds, changes and deletes one pending payment or
// adjustment of the current account's guarantor (member 0). The doctor is
// checked in DOCTOR.DAT (the list of doctors when the number is not there), the
// date must lie in the accepted range, and the transaction number must be free
// for the patient, date and type: a taken number is refused and the next one
// proposed.
#include <string>

#include "accounts/accounts.h"
#include "runtime/base/clock.h"
#include "runtime/screen/window.h"
#include "shared/form.h"
#include "shared/look.h"
#include "shared/program.h"

namespace kvt::acc {
namespace {

const Attr kForm{Color::LightGrey, Color::Black};
const Attr kLabel{Color::Cyan, Color::Black};
const Attr kEntry{Color::White, Color::Blue};

constexpr Place kAt{7, 2};

void drawForm() {
  screen().box(kAt.row(1), kAt.col(10), kAt.row(17), kAt.col(69), BoxStyle::SingleTopDoubleSide, kForm);
  const struct {
    int r;
    const char* text;
  } labels[] = {{4, "Type       :"}, {6, "Doctor     :"},  {7, "Date       :"},
                {8, "Transaction:"}, {10, "Amount     :"}, {11, "Description:"}};
  for (const auto& l : labels) screen().text(kAt.row(l.r), kAt.col(13), l.text, kLabel);
}

void showDoctorName() { display(kAt.row(6), kAt.col(30), Picture::text(29), lastDoctorName.view(), kForm); }

// The numbers every transaction written here keeps: it is the guarantor's own
// and pending. They are put back after a look at another record.
struct Owner {
  Decimal<11, 0> account;
  Decimal<13, 0> patient;
};

Form::Check doctor(Form& form) {
  if (!acceptDoctor(TRA.DOC_ID)) {
    // Nothing picked: the doctor field is passed again from the type.
    form.select(&Transact::TYPE);
    return Form::Check::Stop;
  }
  if (TRA.DOC_ID != DOC.REC_ID) {
    TRA.DOC_ID = DOC.REC_ID;
    form.show(&Transact::DOC_ID);
  }
  showDoctorName();
  if (TRA.DATE == 0) {
    TRA.DATE = clock::today();
    form.show(&Transact::DATE);
  }
  return Form::Check::Next;
}

// The number is taken: the user is told, and the field gets the next number.
void offerNextNumber(Form& form, const Owner& owner) {
  look::notice("Transaction already exists ... Press Enter");
  TRA.TRAN = Byte(TRA.TRAN + 1);
  TRA.PAT_ID = owner.patient;
  TRA.ACCT_ID = owner.account;
  form.show(&Transact::TRAN);
}

Form::Check transactionNumber(Form& form, const Owner& owner) {
  if (TRA.TRAN < 1 || TRA.TRAN > 9) return form.refuse();
  if (form.otherHasKey(TRA_PAT_KEY)) {
    offerNextNumber(form, owner);
    return form.stayOnField();
  }
  if (!form.uniqueKey(TRA_ACCT_KEY)) return Form::Check::Stop;
  return Form::Check::Next;
}

}  // namespace

void PAY_UPD() {
  Window window(kAt, 18, 78, kForm);
  screen().hideCursor();
  drawForm();
  Owner owner;
  using F = FormField;
  Form form({
      .file = &TRANSACT_DAT,
      .addText = "Payment will be Added",
      .changeText = "Payment will be Changed",
      .titleRow = kAt.row(2),
      .titleCol = kAt.col(25),
      .titleAttr = kForm,
      .fields =
          {
              F::choice({{kAt.row(4), kAt.col(30), "Payment", 'P', ""},
                         {kAt.row(4), kAt.col(39), "Ajdustment", 'A', ""}},
                        "PA", &Transact::TYPE, kForm, attrs::Highlight)
                  .check([](Form& form, Key) { return TRA.TYPE.blank() ? form.refuse() : Form::Check::Next; }),
              F::entry(kAt.row(6), kAt.col(26), Picture::number(2).zeroFill(), &Transact::DOC_ID, kEntry)
                  .check([](Form& form, Key) { return doctor(form); }),
              F::entry(kAt.row(7), kAt.col(26), Picture::date(8), &Transact::DATE, kEntry)
                  .check([](Form& form, Key) {
                    if (TRA.DATE == 0 || !paymentDateAccepted(TRA.DATE)) return form.refuse();
                    if (TRA.TRAN == 0) {
                      TRA.TRAN = 1;
                      form.show(&Transact::TRAN);
                    }
                    return Form::Check::Next;
                  })
                  .recheckAtSave(),
              F::entry(kAt.row(8), kAt.col(26), Picture::number(1), &Transact::TRAN, kEntry)
                  .check([&owner](Form& form, Key) { return transactionNumber(form, owner); })
                  .recheckAtSave(),
              F::entry(kAt.row(10), kAt.col(26), Picture::number(5, 2).currency().commas(), &Transact::AMOUNT, kEntry),
              F::entry(kAt.row(11), kAt.col(26), Picture::text(40), &Transact::DESCR, kEntry),
          },
      .pause = {kAt.row(18), kAt.col(29), "Press Enter to continue", attrs::Message.blinking()},
      .confirm = Form::Prompt{kAt.row(12), kAt.col(53), "", kForm},
      .start =
          [&owner](Form&) {
            TRA.ACCT_ID = ACC.ACCT_ID;
            TRA.STATUS = "";
            TRA.PAT_ID = Decimal<13, 0>::fromRaw(TRA.ACCT_ID.raw() * 10);
            owner = {TRA.ACCT_ID, TRA.PAT_ID};
          },
      .refresh = [](Form&) { showDoctorName(); },
      // Another station may have billed the transaction since the table read it.
      .mayWrite = [](Form&) { return TRA.STATUS.blank() ? Form::Write::Go : Form::Write::Refuse; },
      .refused = [](Form&) { tellAlreadyBilled(); },
      // Another station wrote the same number after the check: the store refused
      // it within the save, and the user gets the next number.
      .duplicate =
          [&owner](Form& form) {
            if (!form.otherHasKey(TRA_PAT_KEY)) return Form::Handled::PassOn;
            offerNextNumber(form, owner);
            form.select(&Transact::TRAN);
            return Form::Handled::Done;
          },
  });
  form.run();
}

}  // namespace kvt::acc
