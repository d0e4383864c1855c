// PAT_UPD: the patient form. Adds, changes and deletes one patient: the account
// it belongs to (picked from the accounts or made on the spot), its member
// digit and so its patient number, and every other field of the record, with
// the texts of its habit and allergy codes beside them. A patient that
// transactions name keeps its account and member, and is not deleted.
#include <optional>
#include <string>

#include "patients/patients.h"
#include "runtime/base/clock.h"
#include "runtime/screen/console.h"
#include "runtime/screen/window.h"
#include "shared/form.h"
#include "shared/look.h"
#include "shared/program.h"

namespace kvt::pat {
namespace {

const Attr kForm{Color::White, Color::Blue};
const Attr kTitle{Color::LightRed, Color::Blue};
const Attr kEntry{Color::Yellow, Color::Blue};
const Attr kLooked{Color::LightCyan, Color::Blue};

// The form's window covers rows 1 to 24 over the table; row 25 stays the
// status line.
constexpr Place kAt{1, 1};

// The member digit typed or proposed, the account it was last proposed for,
// and the patient number the checks last derived.
Str<1> memberDigit;
Decimal<11, 0> proposedFor;
Decimal<13, 0> derivedId;
// Why the last save was refused.
enum class Refusal { None, Delete, Renumber } refusal = Refusal::None;

void drawForm() {
  Screen& s = screen();
  s.fill(kAt.row(1), kAt.col(2), 23, 78, glyph::Blank, kForm);
  s.box(kAt.row(1), kAt.col(2), kAt.row(23), kAt.col(79), BoxStyle::Single, kForm);
  look::labels({{kAt.row(3), kAt.col(4), "Account    :"},  {kAt.row(4), kAt.col(4), "Member     :"},
                {kAt.row(4), kAt.col(30), "Patient No.:"}, {kAt.row(5), kAt.col(4), "Last       :"},
                {kAt.row(5), kAt.col(40), "First      :"}, {kAt.row(6), kAt.col(4), "Sex        :"},
                {kAt.row(6), kAt.col(40), "Birth date :"}, {kAt.row(7), kAt.col(4), "Address    :"},
                {kAt.row(8), kAt.col(4), "City       :"},  {kAt.row(8), kAt.col(40), "State:"},
                {kAt.row(8), kAt.col(52), "Zip:"},         {kAt.row(8), kAt.col(62), "-"},
                {kAt.row(9), kAt.col(4), "Home phone :"},  {kAt.row(9), kAt.col(40), "Work phone :"},
                {kAt.row(10), kAt.col(4), "Employment :"}, {kAt.row(11), kAt.col(4), "Relative   :"},
                {kAt.row(11), kAt.col(49), "Phone :"},     {kAt.row(12), kAt.col(4), "Referred by:"},
                {kAt.row(13), kAt.col(4), "  address  :"}, {kAt.row(14), kAt.col(4), "Habit 1    :"},
                {kAt.row(14), kAt.col(59), "Next appt.:"}, {kAt.row(15), kAt.col(4), "Habit 2    :"},
                {kAt.row(15), kAt.col(59), "Last visit:"}, {kAt.row(16), kAt.col(4), "Habit 3    :"},
                {kAt.row(17), kAt.col(4), "Allergy gen:"}, {kAt.row(18), kAt.col(4), "Allergy med:"},
                {kAt.row(19), kAt.col(4), "Family     :"}, {kAt.row(20), kAt.col(4), "Observation:"}},
               kForm);
  s.fill(24, 1, 1, Screen::kCols, glyph::Blank, look::LegendText);
  look::legend(24, {{3, "F2", true}, {6, "Save"}, {70, "F10", true}, {74, "Exit"}});
}

// ---- what the form shows beside its codes -----------------------------------

// The guarantor of the account, "LAST, FIRST"; blank when there is none.
std::string guarantorOf(Decimal<11, 0> account) {
  ACCOUNT_DAT.clear();
  ACC.ACCT_ID = account;
  if (account.raw() == 0 || !ACCOUNT_DAT.get(ACC_ACCT_KEY)) return "";
  return std::string(ACC.LAST.trimmed()) + ", " + std::string(ACC.FIRST.trimmed());
}

// The text of a definition of a type; none when the code is not defined.
std::optional<std::string> definitionText(char type, const Str<8>& code) {
  DEFINES_DAT.clear();
  DEF.TYPE = std::string(1, type);
  DEF.CODE = code;
  if (!DEFINES_DAT.get(DEF_CODE_KEY)) return std::nullopt;
  return DEF.DESCRIPTION.str();
}

void showDefinition(int row, char type, const Str<8>& code) {
  std::string text;
  if (!code.blank()) text = definitionText(type, code).value_or("");
  display(row, kAt.col(27), Picture::text(30), text, kLooked);
}

void refresh() {
  display(kAt.row(3), kAt.col(30), Picture::text(30), guarantorOf(PAT.ACCT_ID), kLooked);
  static const Picture kId = Picture::pattern("###-##-####-#").blankWhenZero();
  display(kAt.row(4), kAt.col(43), kId, PAT.PAT_ID.raw(), kLooked);
  display(kAt.row(15), kAt.col(70), Picture::date(8), PAT.LAST_APPT, kLooked);
  showDefinition(kAt.row(14), 'B', PAT.HABIT1);
  showDefinition(kAt.row(15), 'B', PAT.HABIT2);
  showDefinition(kAt.row(16), 'B', PAT.HABIT3);
  showDefinition(kAt.row(17), 'G', PAT.ALERGY_GEN);
  showDefinition(kAt.row(18), 'M', PAT.ALERGY_MED);
}

// ---- the account and the member ---------------------------------------------

// A patient on file that transactions name keeps its number.
bool numberLocked(const Form& form) {
  return requestCode != kRequestAdd && hasTransactions(form.startCopy<Patient>().PAT_ID);
}

void tellLocked() { look::notice("The patient has transactions: its account and member stay - Press any key", true); }

std::string digitOf(const Patient& p) {
  const std::int64_t member = p.PAT_ID.raw() - p.ACCT_ID.raw() * 10;
  return p.PAT_ID.raw() != 0 && member >= 0 && member <= 9 ? std::string(1, char('0' + member)) : std::string(" ");
}

// A new patient of the account in ACC: where the fields are blank, the
// account's address and phone, and for the guarantor (member 0) its names.
void proposeFromAccount(Form& form) {
  if (PAT.ADDRESS.blank() && PAT.CITY.blank()) {
    PAT.ADDRESS = ACC.ADDRESS;
    PAT.CITY = ACC.CITY;
    PAT.STATE = ACC.STATE;
    PAT.ZIP = ACC.ZIP;
    PAT.ZIP4 = ACC.ZIP4;
    if (PAT.PHON_HOME.raw() == 0) PAT.PHON_HOME = ACC.PHONE;
    form.show(&Patient::ADDRESS);
    form.show(&Patient::CITY);
    form.show(&Patient::STATE);
    form.show(&Patient::ZIP);
    form.show(&Patient::ZIP4);
    form.show(&Patient::PHON_HOME);
  }
  if (memberDigit == "0" && PAT.LAST.blank() && PAT.FIRST.blank()) {
    PAT.LAST = ACC.LAST;
    PAT.FIRST = ACC.FIRST;
    if (PAT.SEX.blank()) PAT.SEX = ACC.SEX;
    form.show(&Patient::LAST);
    form.show(&Patient::FIRST);
    form.show(&Patient::SEX);
  }
}

// The account: one on file, or the one picked from the accounts (which may be
// made there). A new account proposes the member digit. Checked again at the save.
Form::Check accountField(Form& form) {
  const Patient started = form.startCopy<Patient>();
  if (PAT.ACCT_ID != started.ACCT_ID && numberLocked(form)) {
    PAT.ACCT_ID = started.ACCT_ID;
    form.show(&Patient::ACCT_ID);
    tellLocked();
    return form.refuse();
  }
  ACCOUNT_DAT.clear();
  ACC.ACCT_ID = PAT.ACCT_ID;
  if (PAT.ACCT_ID.raw() == 0 || !ACCOUNT_DAT.get(ACC_ACCT_KEY)) {
    // The list opens at the patient's last name.
    ACCOUNT_DAT.clear();
    ACC.LAST = PAT.LAST;
    const Patient kept = PAT;
    const bool picked = Form::lookup(ACC_SEL);
    PAT = kept;
    if (!picked) return form.stayOnField();
    PAT.ACCT_ID = ACC.ACCT_ID;
    form.show(&Patient::ACCT_ID);
  }
  if (PAT.ACCT_ID == proposedFor) return Form::Check::Next;
  const int member = freeMember(PAT.ACCT_ID, started.PAT_ID);
  if (member < 0) {
    look::notice("This account has ten members: pick another account - Press any key", true);
    return form.refuse();
  }
  memberDigit = std::string(1, char('0' + member));
  form.show(&memberDigit);
  proposedFor = PAT.ACCT_ID;
  // Shown at once; the member's check makes sure no other patient has it.
  PAT.PAT_ID = Decimal<13, 0>::fromRaw(PAT.ACCT_ID.raw() * 10 + member);
  if (requestCode == kRequestAdd) proposeFromAccount(form);
  return Form::Check::Next;
}

// The member digit: the patient number is the account's times 10 plus it, and
// no other patient's. Checked again at the save.
Form::Check memberField(Form& form) {
  const char d = memberDigit.view()[0];
  if (d < '0' || d > '9') return form.refuse();
  const Patient started = form.startCopy<Patient>();
  const Decimal<13, 0> id = Decimal<13, 0>::fromRaw(PAT.ACCT_ID.raw() * 10 + (d - '0'));
  if (id != started.PAT_ID && numberLocked(form)) {
    memberDigit = digitOf(started);
    form.show(&memberDigit);
    tellLocked();
    return form.refuse();
  }
  PAT.PAT_ID = id;
  if (!form.uniqueKey(PAT_PAT_KEY)) return Form::Check::Stop;
  derivedId = id;
  return Form::Check::Next;
}

// ---- the other checks ---------------------------------------------------------

// A habit or allergy code: blank, or one the definitions of the type hold, or
// the one picked from that list.
Form::Check definitionField(Form& form, Str<8> Patient::*code, char type) {
  if ((PAT.*code).blank() || definitionText(type, PAT.*code)) return Form::Check::Next;
  def::SELECTED_TYPE = std::string(1, type);
  const Patient kept = PAT;
  const bool picked = Form::lookup(def::DEF_TBL);
  PAT = kept;
  if (!picked) return form.stayOnField();
  PAT.*code = DEF.CODE;
  form.show(code);
  return Form::Check::Next;
}

FormField definition(int row, Str<8> Patient::*code, char type) {
  return FormField::entry(kAt.row(row), kAt.col(17), Picture::text(8), code, kEntry)
      .check([code, type](Form& form, Key) { return definitionField(form, code, type); });
}

}  // namespace

void PAT_UPD() {
  Window window(kAt, 24, Screen::kCols);
  drawForm();
  refusal = Refusal::None;
  memberDigit = digitOf(PAT);
  proposedFor = requestCode == kRequestAdd ? Decimal<11, 0>() : PAT.ACCT_ID;
  derivedId = PAT.PAT_ID;
  using F = FormField;
  const Picture phone = Picture::pattern("(###) ###-####");
  Form form({
      .file = &PATIENT_DAT,
      .addText = "Patient will be Added",
      .changeText = "Patient will be Changed",
      .titleRow = kAt.row(2),
      .titleCol = kAt.col(26),
      .titleAttr = kTitle,
      .fields =
          {
              F::entry(kAt.row(3), kAt.col(17), Picture::pattern("###-##-####").blankWhenZero(), &Patient::ACCT_ID,
                       kEntry)
                  .check([](Form& form, Key) { return accountField(form); })
                  .recheckAtSave(),
              F::variable(kAt.row(4), kAt.col(17), Picture::text(1), &memberDigit, kEntry)
                  .check([](Form& form, Key) { return memberField(form); })
                  .recheckAtSave(),
              F::entry(kAt.row(5), kAt.col(17), Picture::text(16), &Patient::LAST, kEntry).check([](Form& form, Key) {
                return PAT.LAST.blank() ? form.refuse() : Form::Check::Next;
              }),
              F::entry(kAt.row(5), kAt.col(53), Picture::text(12), &Patient::FIRST, kEntry),
              F::choice({{kAt.row(6), kAt.col(17), "Male", 'M', ""}, {kAt.row(6), kAt.col(23), "Female", 'F', ""}},
                        "MF", &Patient::SEX, kForm, attrs::Highlight),
              F::entry(kAt.row(6), kAt.col(53), Picture::date(10).birthDate(), &Patient::DOB, kEntry)
                  .check([](Form& form, Key) { return PAT.DOB > clock::today() ? form.refuse() : Form::Check::Next; }),
              F::entry(kAt.row(7), kAt.col(17), Picture::text(26), &Patient::ADDRESS, kEntry),
              F::entry(kAt.row(8), kAt.col(17), Picture::text(18), &Patient::CITY, kEntry),
              F::entry(kAt.row(8), kAt.col(47), Picture::text(2), &Patient::STATE, kEntry, {.upper = true}),
              F::entry(kAt.row(8), kAt.col(57), Picture::number(5).zeroFill(), &Patient::ZIP, kEntry),
              F::entry(kAt.row(8), kAt.col(63), Picture::number(4).zeroFill(), &Patient::ZIP4, kEntry),
              F::entry(kAt.row(9), kAt.col(17), phone, &Patient::PHON_HOME, kEntry),
              F::entry(kAt.row(9), kAt.col(53), phone, &Patient::PHON_WORK, kEntry),
              F::entry(kAt.row(10), kAt.col(17), Picture::text(30), &Patient::EMPLOYMENT, kEntry),
              F::entry(kAt.row(11), kAt.col(17), Picture::text(30), &Patient::RELATIVE, kEntry),
              F::entry(kAt.row(11), kAt.col(57), phone, &Patient::PHON_REL, kEntry),
              F::entry(kAt.row(12), kAt.col(17), Picture::text(30), &Patient::REFER_NAME, kEntry),
              F::entry(kAt.row(13), kAt.col(17), Picture::text(30), &Patient::REFER_ADDR, kEntry),
              definition(14, &Patient::HABIT1, 'B'),
              definition(15, &Patient::HABIT2, 'B'),
              definition(16, &Patient::HABIT3, 'B'),
              definition(17, &Patient::ALERGY_GEN, 'G'),
              definition(18, &Patient::ALERGY_MED, 'M'),
              F::entry(kAt.row(14), kAt.col(70), Picture::date(8), &Patient::APPT_DATE, kEntry),
              F::entry(kAt.row(19), kAt.col(17), Picture::text(40), &Patient::FAMILY, kEntry),
              F::text(kAt.row(20), kAt.col(17), 3, 52, &Patient::OBSERV, kEntry),
          },
      .pause = {24, 28, "- Press Enter to continue -", attrs::Message.blinking()},
      .confirm = Form::Prompt{24, 54, "", attrs::Message},
      .refresh = [](Form&) { refresh(); },
      // With the patient held and read again: a patient that transactions name
      // (perhaps entered by another station meanwhile) is not deleted and
      // keeps its number.
      .mayWrite =
          [](Form&) {
            if (!hasTransactions(PAT.PAT_ID)) return Form::Write::Go;
            if (requestCode == kRequestDelete) refusal = Refusal::Delete;
            else if (derivedId != PAT.PAT_ID) refusal = Refusal::Renumber;
            else return Form::Write::Go;
            return Form::Write::Refuse;
          },
      .refused =
          [](Form&) {
            if (refusal == Refusal::Delete)
              look::notice("Not deleted: the patient has transactions - Press any key", true);
            else look::notice("Not changed: the patient has transactions - Press any key", true);
          },
      // The patient number is derived from the member digit: the cursor goes
      // there to put a duplicate right.
      .duplicate =
          [](Form& form) {
            messageLine = "CREATES DUPLICATE KEY";
            console::beep();
            form.selectField(form.id(&memberDigit));
            return Form::Handled::Done;
          },
  });
  form.run();
}

}  // namespace kvt::pat
