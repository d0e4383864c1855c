// ACCT_UPD: the account form. Adds, changes and deletes one guarantor account;
// F3 shows the account's members, F4 its ledger.
#include <string>

#include "accounts/accounts.h"
#include "runtime/screen/console.h"
#include "runtime/screen/window.h"
#include "shared/books.h"
#include "shared/form.h"
#include "shared/look.h"
#include "shared/program.h"

namespace kvt::acc {
namespace {

const Attr kForm{Color::White, Color::Blue};
const Attr kTitle{Color::LightRed, Color::Blue};
const Attr kEntry{Color::Yellow, Color::Blue};
const Attr kShadowEdge{Color::LightGrey, Color::Black};

void drawForm() {
  Screen& s = screen();
  s.fill(5, 14, 18, 53, glyph::Blank, kForm);
  s.box(5, 14, 22, 66, BoxStyle::Single, kForm);
  s.fill(6, 67, 17, 1, glyph::DV, kShadowEdge);
  s.fill(23, 15, 1, 52, glyph::DH, kShadowEdge);
  s.put(23, 67, glyph::DBR, kShadowEdge);
  look::labels({{8, 16, " First      :"},
                {9, 16, " Last       :"},
                {10, 16, " Sex        : "},
                {11, 17, "SS No      :"},
                {13, 16, " Address    :"},
                {14, 15, "  City       :"},
                {15, 17, "State      : "},
                {15, 40, "Zip :"},
                {15, 51, "-"},
                {16, 16, " Phone      :"},
                {17, 17, "Employment : "},
                {19, 16, " Insurance 1: "},
                {20, 17, "Insurance 2: "}},
               kForm);
  s.fill(24, 1, 1, Screen::kCols, glyph::Blank, look::LegendText);
  look::legend(24, {{3, "F3", true}, {6, "Account Members"}, {62, "F4", true}, {65, "Account Ledger"}});
}

// The name of an insurance company beside its code; blanks when there is none.
void showCompany(int row, Short code) {
  INSURCO_DAT.clear();
  INS.CODE = code;
  std::string name = INSURCO_DAT.get(INS_CODE_KEY) ? std::string(INS.NAME.view()) : std::string();
  display(row, 35, Picture::text(30), name, kForm);
}

// A code of an insurance company, or the company picked from the list.
Form::Check insuranceCode(Form& form, Short Account::*code) {
  INSURCO_DAT.clear();
  INS.CODE = ACC.*code;
  if (INSURCO_DAT.get(INS_CODE_KEY)) return Form::Check::Next;
  if (Form::lookup(INS_TBL)) {
    ACC.*code = INS.CODE;
    form.show(code);
    return Form::Check::Next;
  }
  return form.stayOnField();
}

// An account on file keeps its number while anything names it.
bool numberLocked(const Form& form) { return requestCode != kRequestAdd && tiesOf(form.startCopy<Account>()).any(); }

// The account number: nine digits, unique, and kept while patients,
// transactions or a balance name the account, so that they keep their account.
// Checked again at the save, however the field was left.
Form::Check accountNumber(Form& form) {
  const std::int64_t number = ACC.ACCT_ID.raw();
  if (number == 0 || number > 999999999) return form.refuse();
  if (numberLocked(form)) {
    // Reached by going back over it: the number stays what it was.
    const Account started = form.startCopy<Account>();
    if (started.ACCT_ID != ACC.ACCT_ID) {
      ACC.ACCT_ID = started.ACCT_ID;
      form.show(&Account::ACCT_ID);
      return form.refuse();
    }
  }
  if (!form.uniqueKey(ACC_ACCT_KEY) || !form.uniqueKey(ACC_NAME_KEY)) return Form::Check::Stop;
  currentAccount = ACC.ACCT_ID;
  return Form::Check::Next;
}

}  // namespace

void ACCT_UPD() {
  Window window(5, 1, 20, Screen::kCols);
  drawForm();
  using F = FormField;
  Form form({
      .file = &ACCOUNT_DAT,
      .addText = "Account will be Added",
      .changeText = "Account will be Changed",
      .titleRow = 6,
      .titleCol = 26,
      .titleAttr = kTitle,
      .fields =
          {
              F::entry(8, 30, Picture::text(12), &Account::FIRST, kEntry),
              F::entry(9, 30, Picture::text(16), &Account::LAST, kEntry).check([](Form& form, Key) {
                return ACC.LAST.blank() ? form.refuse() : Form::Check::Next;
              }),
              F::choice({{10, 33, "Male", 'M', ""}, {10, 39, "Female", 'F', ""}}, "MF", &Account::SEX, kForm,
                        attrs::Highlight)
                  .check([](Form& form, Key) {
                    // A locked number is not offered for editing.
                    if (numberLocked(form)) form.select(&Account::ADDRESS);
                    return Form::Check::Next;
                  }),
              F::entry(11, 30, Picture::pattern("###-##-####"), &Account::ACCT_ID, kEntry)
                  .check([](Form& form, Key) { return accountNumber(form); })
                  .recheckAtSave(),
              F::entry(13, 30, Picture::text(26), &Account::ADDRESS, kEntry),
              F::entry(14, 30, Picture::text(18), &Account::CITY, kEntry),
              F::entry(15, 30, Picture::text(2), &Account::STATE, kEntry, {.upper = true}),
              F::entry(15, 46, Picture::number(5).zeroFill(), &Account::ZIP, kEntry),
              F::entry(15, 52, Picture::number(4).zeroFill(), &Account::ZIP4, kEntry),
              F::entry(16, 30, Picture::pattern("(###) ###-####"), &Account::PHONE, kEntry),
              F::entry(17, 30, Picture::text(30), &Account::EMPLOYMENT, kEntry),
              F::entry(19, 30, Picture::number(3).zeroFill(), &Account::INSURANCE1, kEntry).check([](Form& form, Key) {
                return insuranceCode(form, &Account::INSURANCE1);
              }),
              F::entry(20, 30, Picture::number(3).zeroFill(), &Account::INSURANCE2, kEntry).check([](Form& form, Key) {
                return insuranceCode(form, &Account::INSURANCE2);
              }),
          },
      .pause = {24, 28, "- Press Enter to continue -", attrs::Message.blinking()},
      .confirm = Form::Prompt{24, 54, "", attrs::Message},
      .refresh =
          [](Form&) {
            showCompany(19, ACC.INSURANCE1);
            showCompany(20, ACC.INSURANCE2);
          },
      .ownKeys = {Key::F3, Key::F4},
      .ownKey =
          [](Form&, Key k) {
            if (requestCode == kRequestAdd) {
              // Nothing to show for an account not yet saved; the key goes on like any other.
              console::beep();
              return Form::Handled::PassOn;
            }
            if (k == Key::F3) ACC_PAT();
            else ACCT_HDR();
            return Form::Handled::Done;
          },
      // An account that patients, transactions or a balance still name is not
      // deleted (also when another station gave it one since the table showed it).
      .mayWrite =
          [](Form&) {
            if (requestCode == kRequestDelete && tiesOf(ACC).any()) return Form::Write::Refuse;
            return Form::Write::Go;
          },
      .refused = [](Form&) { tellTies(tiesOf(ACC)); },
  });
  form.run();
}

}  // namespace kvt::acc
