// INS_UPD: adds an insurance company. A new company is offered the number of
// companies plus one as its code.
#include "accounts/accounts.h"
#include "accounts/ins_window.h"
#include "runtime/window.h"
#include "shared/form.h"
#include "shared/look.h"
#include "shared/program.h"

namespace kvt::acc {
namespace {

const Attr kWindow{Color::Yellow, Color::Black};
const Attr kLabel{Color::LightGrey, Color::Black};
const Attr kEntry{Color::White, Color::Blue};

using ins::col;
using ins::kAt;
using ins::row;

enum Field { kName = 2, kCode, kAddress, kCity, kState, kZip, kZip4, kPhone, kContact, kFormType, kPause, kSave };

void drawForm(const Window& w) {
  w.box(1, 16, 16, 63, BoxStyle::Single, kWindow);
  const struct { int r; const char* label; } labels[] = {
      {4, "Company"}, {5, "Code"}, {7, "Address"}, {8, "City"}, {9, "State"}, {11, "Phone"}, {12, "Contact"}};
  for (const auto& l : labels) {
    w.text(l.r, 19, l.label, kLabel);
    w.text(l.r, 28, ":", kLabel);
  }
  w.text(9, 38, "Zip:", kLabel);
  w.text(9, 48, "-", kLabel);
  w.text(14, 19, "Form Type: ", kLabel);
}

}  // namespace

void INS_UPD() {
  Window window(kAt.top, kAt.left, 19, 78, kWindow);
  drawForm(window);
  Form::Setup setup;
  setup.file = &INSURCO_DAT;
  setup.addText = "Insurance Co. will be Added";
  setup.titleRow = row(2);
  setup.titleCol = col(25);
  setup.titleAttr = kWindow;
  Form* self = nullptr;
  setup.check = [&](int field, Key) {
    Form& form = *self;
    if (field == kName) {
      if (INS.NAME.blank()) return form.refuse(kName);
      // The code is proposed once: a code the user changed stays.
      if (INS.CODE == 0) {
        INS.CODE = Short(INSURCO_DAT.records() + 1);
        form.fields().setNumber(kCode, INS.CODE);
      }
    }
    if (field == kCode) {
      if (INS.CODE == 0) return form.refuse(kCode);
      if (!form.uniqueKey(INS_CODE_KEY.index, kCode) || !form.uniqueKey(INS_NAME_KEY.index, kCode))
        return Form::Check::Stop;
    }
    return Form::Check::Next;
  };
  Form form(std::move(setup));
  self = &form;
  Fields& f = form.fields();
  f.hidden();
  f.entry(row(4), col(30), Picture::text(30), kEntry);
  f.entry(row(5), col(30), Picture::number(3).zeroFill(), kEntry);
  f.entry(row(7), col(30), Picture::text(26), kEntry);
  f.entry(row(8), col(30), Picture::text(18), kEntry);
  f.entry(row(9), col(30), Picture::text(2), kEntry, {.upper = true});
  f.entry(row(9), col(43), Picture::number(5).zeroFill(), kEntry);
  f.entry(row(9), col(49), Picture::number(4).zeroFill(), kEntry);
  f.entry(row(11), col(30), Picture::pattern("(###) ###-####"), kEntry);
  f.entry(row(12), col(30), Picture::text(29), kEntry);
  f.menu({{row(14), col(33), "General", 'G', ""}, {row(14), col(42), "Blue Cross", 'B', ""},
          {row(14), col(54), "Medicare", 'M', ""}},
         kLabel, attrs::Highlight);
  f.pause(row(19), col(29), "Press Enter to continue", attrs::Message.blinking());
  f.hidden();
  form.roles(kPause, kSave, 0);
  const struct { int field; const char* name; } bound[] = {
      {kName, "NAME"}, {kCode, "CODE"},   {kAddress, "ADDRESS"}, {kCity, "CITY"},       {kState, "STATE"},
      {kZip, "ZIP"},   {kZip4, "ZIP4"},   {kPhone, "PHONE"},     {kContact, "CONTACT"}};
  for (const auto& b : bound) form.bind(b.field, b.name);
  form.bindChoice(kFormType, "FORM", "GBM");
  form.run();
}

}  // namespace kvt::acc
