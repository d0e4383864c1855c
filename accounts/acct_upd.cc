// ACCT_UPD: the account form. Adds, changes and deletes one guarantor account;
// F3 shows the account's members, F4 its ledger.
#include <cstring>
#include <string>

#include "accounts/accounts.h"
#include "runtime/console.h"
#include "runtime/window.h"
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

// Field numbers, in the order the form declares them.
enum Field {
  kFirst = 2, kLast, kSex, kSsNo, kAddress, kCity, kState, kZip, kZip4, kPhone, kEmployment,
  kInsurance1, kInsurance2, kPause, kSave, kConfirm
};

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

}  // namespace

void ACCT_UPD() {
  Window window(5, 1, 20, Screen::kCols);
  drawForm();
  Form::Setup setup;
  setup.file = &ACCOUNT_DAT;
  setup.addText = "Account will be Added";
  setup.changeText = "Account will be Changed";
  setup.titleRow = 6;
  setup.titleCol = 26;
  setup.titleAttr = kTitle;
  Form* self = nullptr;
  auto fields = [&self]() -> Fields& { return self->fields(); };
  setup.refresh = [] {
    showCompany(19, ACC.INSURANCE1);
    showCompany(20, ACC.INSURANCE2);
  };
  setup.ownKeys = {Key::F3, Key::F4};
  setup.ownKey = [](Key k) {
    if (requestCode == kRequestAdd) {
      // Nothing to show for an account not yet saved; the key goes on like any other.
      console::beep();
      return false;
    }
    if (k == Key::F3) ACC_PAT();
    else ACCT_HDR();
    return true;
  };

  // A code of an insurance company, or the company picked from the list.
  auto insuranceCode = [&](int field, Short* code) {
    INSURCO_DAT.clear();
    INS.CODE = *code;
    if (INSURCO_DAT.get(INS_CODE_KEY)) return Form::Check::Next;
    if (Form::lookup(INS_TBL)) {
      *code = INS.CODE;
      fields().setNumber(field, *code);
      return Form::Check::Next;
    }
    fields().select(field);
    return Form::Check::Stop;
  };

  setup.check = [&](int field, Key) {
    Form& form = *self;
    switch (field) {
      case kLast:
        if (ACC.LAST.blank()) return form.refuse(kLast);
        break;
      case kSex:
        // The number of an account with a balance is not offered for editing.
        if (balanceCents(ACC) != 0) fields().select(kAddress);
        break;
      case kSsNo: {
        const std::int64_t number = ACC.ACCT_ID.raw();
        if (number == 0 || number > 999999999) return form.refuse(kSsNo);
        if (balanceCents(ACC) != 0 && requestCode != kRequestAdd) {
          // Reached by going back over it: the number stays what it was, so the
          // account's transactions keep their account.
          Account started;
          std::memcpy(&started, form.copy().data(), sizeof started);
          if (started.ACCT_ID != ACC.ACCT_ID) {
            ACC.ACCT_ID = started.ACCT_ID;
            fields().setNumber(kSsNo, ACC.ACCT_ID.raw());
            return form.refuse(kSsNo);
          }
        }
        if (!form.uniqueKey(ACC_ACCT_KEY.index, kSsNo)) return Form::Check::Stop;
        if (!form.uniqueKey(ACC_NAME_KEY.index, kSsNo)) return Form::Check::Stop;
        currentAccount = ACC.ACCT_ID;
        break;
      }
      case kInsurance1:
        return insuranceCode(kInsurance1, &ACC.INSURANCE1);
      case kInsurance2:
        return insuranceCode(kInsurance2, &ACC.INSURANCE2);
      default:
        break;
    }
    return Form::Check::Next;
  };

  Form form(std::move(setup));
  self = &form;
  Fields& f = form.fields();
  f.hidden();
  f.entry(8, 30, Picture::text(12), kEntry);
  f.entry(9, 30, Picture::text(16), kEntry);
  f.menu({{10, 33, "Male", 'M', ""}, {10, 39, "Female", 'F', ""}}, kForm, attrs::Highlight);
  f.entry(11, 30, Picture::pattern("###-##-####"), kEntry);
  f.entry(13, 30, Picture::text(26), kEntry);
  f.entry(14, 30, Picture::text(18), kEntry);
  f.entry(15, 30, Picture::text(2), kEntry, {.upper = true});
  f.entry(15, 46, Picture::number(5).zeroFill(), kEntry);
  f.entry(15, 52, Picture::number(4).zeroFill(), kEntry);
  f.entry(16, 30, Picture::pattern("(###) ###-####"), kEntry);
  f.entry(17, 30, Picture::text(30), kEntry);
  f.entry(19, 30, Picture::number(3).zeroFill(), kEntry);
  f.entry(20, 30, Picture::number(3).zeroFill(), kEntry);
  f.pause(24, 28, "- Press Enter to continue -", attrs::Message.blinking());
  f.hidden();
  f.pause(24, 54, "", attrs::Message);
  form.roles(kPause, kSave, kConfirm);
  const struct { int field; const char* name; } bound[] = {
      {kFirst, "FIRST"},   {kLast, "LAST"},   {kSsNo, "ACCT_ID"}, {kAddress, "ADDRESS"},
      {kCity, "CITY"},     {kState, "STATE"}, {kZip, "ZIP"},      {kZip4, "ZIP4"},
      {kPhone, "PHONE"},   {kEmployment, "EMPLOYMENT"}, {kInsurance1, "INSURANCE1"}, {kInsurance2, "INSURANCE2"}};
  for (const auto& b : bound) form.bind(b.field, b.name);
  form.bindChoice(kSex, "SEX", "MF");
  form.run();
}

}  // namespace kvt::acc
