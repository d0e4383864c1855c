// CHG_UPD: the charge form. Adds, changes and deletes one pending charge of the
// patient in PAT. The date lies in the payment form's range; the transaction
// number is the first free one of the patient's day (a taken one is refused
// and the next proposed); the doctor is on file (else the doctor list); the
// procedure code is on file (else the procedure list) and proposes its charge
// and short name; the insurer, proposed from the account's first, is on file
// or none.
#include <string>

#include "patients/patients.h"
#include "patients/visits.h"
#include "runtime/base/clock.h"
#include "runtime/screen/window.h"
#include "shared/form.h"
#include "shared/look.h"
#include "shared/program.h"

namespace kvt::pat {
namespace {

const Attr kForm{Color::LightGrey, Color::Black};
const Attr kLabel{Color::Cyan, Color::Black};
const Attr kEntry{Color::White, Color::Blue};

constexpr Place kAt{7, 2};

void drawForm() {
  screen().box(kAt.row(1), kAt.col(10), kAt.row(17), kAt.col(69), BoxStyle::SingleTopDoubleSide, kForm);
  look::labels({{kAt.row(4), kAt.col(13), "Date       :"},
                {kAt.row(5), kAt.col(13), "Transaction:"},
                {kAt.row(7), kAt.col(13), "Doctor     :"},
                {kAt.row(8), kAt.col(13), "Procedure  :"},
                {kAt.row(9), kAt.col(13), "Insurer    :"},
                {kAt.row(11), kAt.col(13), "Amount     :"},
                {kAt.row(12), kAt.col(13), "Description:"}},
               kLabel);
}

// The names beside the codes, as the files hold them now; blanks when not there.
void showNames(const Str<7>& procedure) {
  DOCTOR_DAT.clear();
  DOC.REC_ID = TRA.DOC_ID;
  const std::string doctor =
      DOCTOR_DAT.get(DOC_REC_KEY) ? std::string(DOC.FIRST.trimmed()) + " " + std::string(DOC.LAST.view()) : "";
  display(kAt.row(7), kAt.col(30), Picture::text(29), doctor, kForm);
  PROCED_DAT.clear();
  PRO.PROC = procedure;
  const bool known = !procedure.blank() && PROCED_DAT.get(PRO_PROC_KEY);
  display(kAt.row(8), kAt.col(35), Picture::text(10), known ? PRO.SHORT.str() : std::string(), kForm);
  INSURCO_DAT.clear();
  INS.CODE = TRA.INS_CODE;
  const bool insured = TRA.INS_CODE != 0 && INSURCO_DAT.get(INS_CODE_KEY);
  display(kAt.row(9), kAt.col(30), Picture::text(30), insured ? INS.NAME.str() : std::string(), kForm);
}

// What the form keeps between its steps.
struct ChargeState {
  Decimal<11, 0> account;
  Decimal<13, 0> patient;
  RecPtr self = 0;     // the charge changed or deleted; 0 for an add
  Str<7> procedure;    // the code typed (not stored)
  Str<7> proposedFor;  // the procedure whose charge and name were last proposed
  void restore() const {
    TRA.ACCT_ID = account;
    TRA.PAT_ID = patient;
    TRA.TYPE = "C";
  }
};

void tellDayFull() { look::notice("Nine charges on this date already ... Press Enter"); }

Form::Check date(Form& form, const ChargeState& st) {
  if (TRA.DATE == 0 || !chargeDateAccepted(TRA.DATE)) return form.refuse();
  if (TRA.TRAN == 0 || form.otherHasKey(TRA_PAT_KEY)) {
    const Byte n = firstFreeNumber(st.patient, TRA.DATE, st.self);
    if (n == 0) {
      tellDayFull();
      return form.stayOnField();
    }
    TRA.TRAN = n;
    form.show(&Transact::TRAN);
  }
  return Form::Check::Next;
}

Form::Check transactionNumber(Form& form, const ChargeState& st) {
  if (TRA.TRAN < 1 || TRA.TRAN > 9) return form.refuse();
  if (form.otherHasKey(TRA_PAT_KEY)) {
    const Byte n = firstFreeNumber(st.patient, TRA.DATE, st.self, Byte(TRA.TRAN % 9 + 1));
    st.restore();
    if (n == 0) {
      tellDayFull();
      form.select(&Transact::DATE);
      return Form::Check::Stop;
    }
    look::notice("Transaction already exists ... Press Enter");
    TRA.TRAN = n;
    form.show(&Transact::TRAN);
    return form.stayOnField();
  }
  if (!form.uniqueKey(TRA_ACCT_KEY)) return Form::Check::Stop;
  return Form::Check::Next;
}

Form::Check doctor(Form& form) {
  if (!acc::acceptDoctor(TRA.DOC_ID)) return form.stayOnField();
  if (TRA.DOC_ID != DOC.REC_ID) {
    TRA.DOC_ID = DOC.REC_ID;
    form.show(&Transact::DOC_ID);
  }
  return Form::Check::Next;
}

Form::Check procedure(Form& form, ChargeState& st) {
  // A change may keep its amount and text without naming the procedure.
  if (st.procedure.blank() && requestCode != kRequestAdd) return Form::Check::Next;
  PROCED_DAT.clear();
  PRO.PROC = st.procedure;
  if (st.procedure.blank() || !PROCED_DAT.get(PRO_PROC_KEY)) {
    if (!Form::lookup(def::BPRO_TBL)) return form.stayOnField();
    st.procedure = PRO.PROC;
    form.show(&st.procedure);
  }
  if (PRO.PROC != st.proposedFor) {
    st.proposedFor = PRO.PROC;
    TRA.AMOUNT = Decimal<9, 2>::from(PRO.MED_CHRG);
    TRA.DESCR = PRO.SHORT.view();
    form.show(&Transact::AMOUNT);
    form.show(&Transact::DESCR);
  }
  return Form::Check::Next;
}

Form::Check insurer(Form& form) {
  if (TRA.INS_CODE == 0) return Form::Check::Next;
  INSURCO_DAT.clear();
  INS.CODE = TRA.INS_CODE;
  if (INSURCO_DAT.get(INS_CODE_KEY)) return Form::Check::Next;
  if (!Form::lookup(acc::INS_TBL)) return form.stayOnField();
  TRA.INS_CODE = INS.CODE;
  form.show(&Transact::INS_CODE);
  return Form::Check::Next;
}

}  // namespace

void CHG_UPD() {
  Window window(kAt, 18, 78, kForm);
  screen().hideCursor();
  drawForm();
  ChargeState st;
  using F = FormField;
  Form form({
      .file = &TRANSACT_DAT,
      .addText = "Charge will be Added",
      .changeText = "Charge will be Changed",
      .titleRow = kAt.row(2),
      .titleCol = kAt.col(25),
      .titleAttr = kForm,
      .fields =
          {
              F::entry(kAt.row(4), kAt.col(26), Picture::date(8), &Transact::DATE, kEntry)
                  .check([&st](Form& form, Key) { return date(form, st); })
                  .recheckAtSave(),
              F::entry(kAt.row(5), kAt.col(26), Picture::number(1), &Transact::TRAN, kEntry)
                  .check([&st](Form& form, Key) { return transactionNumber(form, st); })
                  .recheckAtSave(),
              F::entry(kAt.row(7), kAt.col(26), Picture::number(2).zeroFill(), &Transact::DOC_ID, kEntry)
                  .check([](Form& form, Key) { return doctor(form); })
                  .recheckAtSave(),
              F::variable(kAt.row(8), kAt.col(26), Picture::text(7), &st.procedure, kEntry)
                  .check([&st](Form& form, Key) { return procedure(form, st); })
                  .recheckAtSave(),
              F::entry(kAt.row(9), kAt.col(26), Picture::number(3).zeroFill(), &Transact::INS_CODE, kEntry)
                  .check([](Form& form, Key) { return insurer(form); })
                  .recheckAtSave(),
              F::entry(kAt.row(11), kAt.col(26), Picture::number(5, 2).currency().commas(), &Transact::AMOUNT, kEntry),
              F::entry(kAt.row(12), kAt.col(26), Picture::text(40), &Transact::DESCR, kEntry),
          },
      .pause = {kAt.row(18), kAt.col(29), "Press Enter to continue", attrs::Message.blinking()},
      .confirm = Form::Prompt{kAt.row(13), kAt.col(53), "", kForm},
      .start =
          [&st](Form&) {
            st.account = PAT.ACCT_ID;
            st.patient = PAT.PAT_ID;
            st.self = requestCode == kRequestAdd ? 0 : TRANSACT_DAT.pointer();
            st.restore();
            TRA.STATUS = "";
            if (requestCode != kRequestAdd) return;
            if (TRA.DATE == 0) TRA.DATE = clock::today();
            if (TRA.TRAN == 0) TRA.TRAN = firstFreeNumber(st.patient, TRA.DATE, 0);
            if (TRA.DOC_ID == 0) TRA.DOC_ID = acc::lastDoctor;
            if (TRA.INS_CODE == 0) TRA.INS_CODE = ACC.INSURANCE1;
          },
      .refresh = [&st](Form&) { showNames(st.procedure); },
      // Another station may have billed the charge since the table read it.
      .mayWrite = [](Form&) { return TRA.STATUS.blank() ? Form::Write::Go : Form::Write::Refuse; },
      .refused = [](Form&) { acc::tellAlreadyBilled(); },
      // Another station wrote the same number after the check: the store refused
      // it within the save, and the user gets the next free number.
      .duplicate =
          [&st](Form& form) {
            if (!form.otherHasKey(TRA_PAT_KEY)) return Form::Handled::PassOn;
            look::notice("Transaction already exists ... Press Enter");
            const Byte n = firstFreeNumber(st.patient, TRA.DATE, st.self, Byte(TRA.TRAN % 9 + 1));
            st.restore();
            if (n == 0) {
              tellDayFull();
              form.select(&Transact::DATE);
              return Form::Handled::Done;
            }
            TRA.TRAN = n;
            form.show(&Transact::TRAN);
            form.select(&Transact::TRAN);
            return Form::Handled::Done;
          },
  });
  form.run();
}

}  // namespace kvt::pat
