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

// The form's window stands at row 5 over the account table; row 24 stays the
// screen's message line.
constexpr Place kAt{5, 1};

void drawForm() {
  Screen& s = screen();
  s.fill(kAt.row(1), kAt.col(14), 18, 53, glyph::Blank, kForm);
  s.box(kAt.row(1), kAt.col(14), kAt.row(18), kAt.col(66), BoxStyle::Single, kForm);
  s.fill(kAt.row(2), kAt.col(67), 17, 1, glyph::DV, kShadowEdge);
  s.fill(kAt.row(19), kAt.col(15), 1, 52, glyph::DH, kShadowEdge);
  s.put(kAt.row(19), kAt.col(67), glyph::DBR, kShadowEdge);
  look::labels({{kAt.row(4), kAt.col(16), " First      :"},
                {kAt.row(5), kAt.col(16), " Last       :"},
                {kAt.row(6), kAt.col(16), " Sex        : "},
                {kAt.row(7), kAt.col(17), "SS No      :"},
                {kAt.row(9), kAt.col(16), " Address    :"},
                {kAt.row(10), kAt.col(15), "  City       :"},
                {kAt.row(11), kAt.col(17), "State      : "},
                {kAt.row(11), kAt.col(40), "Zip :"},
                {kAt.row(11), kAt.col(51), "-"},
                {kAt.row(12), kAt.col(16), " Phone      :"},
                {kAt.row(13), kAt.col(17), "Employment : "},
                {kAt.row(15), kAt.col(16), " Insurance 1: "},
                {kAt.row(16), kAt.col(17), "Insurance 2: "}},
               kForm);
  s.fill(24, 1, 1, Screen::kCols, glyph::Blank, look::LegendText);
  look::legend(24, {{3, "F3", true}, {6, "Account Members"}, {62, "F4", true}, {65, "Account Ledger"}});
}

// The name of an insurance company beside its code; blanks when there is none.
void showCompany(int row, Short code) {
  INSURCO_DAT.clear();
  INS.CODE = code;
  std::string name = INSURCO_DAT.get(INS_CODE_KEY) ? std::string(INS.NAME.view()) : std::string();
  display(row, kAt.col(35), Picture::text(30), name, kForm);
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
  Window window(kAt, 20, Screen::kCols);
  drawForm();
  using F = FormField;
  Form form({
      .file = &ACCOUNT_DAT,
      .addText = "Account will be Added",
      .changeText = "Account will be Changed",
      .titleRow = kAt.row(2),
      .titleCol = kAt.col(26),
      .titleAttr = kTitle,
      .fields =
          {
              F::entry(kAt.row(4), kAt.col(30), Picture::text(12), &Account::FIRST, kEntry),
              F::entry(kAt.row(5), kAt.col(30), Picture::text(16), &Account::LAST, kEntry).check([](Form& form, Key) {
                return ACC.LAST.blank() ? form.refuse() : Form::Check::Next;
              }),
              F::choice({{kAt.row(6), kAt.col(33), "Male", 'M', ""}, {kAt.row(6), kAt.col(39), "Female", 'F', ""}},
                        "MF", &Account::SEX, kForm, attrs::Highlight)
                  .check([](Form& form, Key) {
                    // A locked number is not offered for editing.
                    if (numberLocked(form)) form.select(&Account::ADDRESS);
                    return Form::Check::Next;
                  }),
              F::entry(kAt.row(7), kAt.col(30), Picture::pattern("###-##-####"), &Account::ACCT_ID, kEntry)
                  .check([](Form& form, Key) { return accountNumber(form); })
                  .recheckAtSave(),
              F::entry(kAt.row(9), kAt.col(30), Picture::text(26), &Account::ADDRESS, kEntry),
              F::entry(kAt.row(10), kAt.col(30), Picture::text(18), &Account::CITY, kEntry),
              F::entry(kAt.row(11), kAt.col(30), Picture::text(2), &Account::STATE, kEntry, {.upper = true}),
              F::entry(kAt.row(11), kAt.col(46), Picture::number(5).zeroFill(), &Account::ZIP, kEntry),
              F::entry(kAt.row(11), kAt.col(52), Picture::number(4).zeroFill(), &Account::ZIP4, kEntry),
              F::entry(kAt.row(12), kAt.col(30), Picture::pattern("(###) ###-####"), &Account::PHONE, kEntry),
              F::entry(kAt.row(13), kAt.col(30), Picture::text(30), &Account::EMPLOYMENT, kEntry),
              F::entry(kAt.row(15), kAt.col(30), Picture::number(3).zeroFill(), &Account::INSURANCE1, kEntry)
                  .check([](Form& form, Key) { return insuranceCode(form, &Account::INSURANCE1); }),
              F::entry(kAt.row(16), kAt.col(30), Picture::number(3).zeroFill(), &Account::INSURANCE2, kEntry)
                  .check([](Form& form, Key) { return insuranceCode(form, &Account::INSURANCE2); }),
          },
      .pause = {24, 28, "- Press Enter to continue -", attrs::Message.blinking()},
      .confirm = Form::Prompt{24, 54, "", attrs::Message},
      .refresh =
          [](Form&) {
            showCompany(kAt.row(15), ACC.INSURANCE1);
            showCompany(kAt.row(16), ACC.INSURANCE2);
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
