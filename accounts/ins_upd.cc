// INS_UPD: adds an insurance company. A new company is offered the number of
// companies plus one as its code.
#include "accounts/accounts.h"
#include "accounts/ins_window.h"
#include "runtime/screen/window.h"
#include "shared/form.h"
#include "shared/look.h"
#include "shared/program.h"

namespace kvt::acc {
namespace {

const Attr kWindow{Color::Yellow, Color::Black};
const Attr kLabel{Color::LightGrey, Color::Black};
const Attr kEntry{Color::White, Color::Blue};

using ins::kAt;

// Draws only the box and the fixed labels; the entries belong to the form in INS_UPD. Positions
// count from the window's corner at screen row 6, column 2, so row 4 here is screen row 9. A label
// and its entry must keep the same row in both places.
void drawForm() {
  screen().box(kAt.row(1), kAt.col(16), kAt.row(16), kAt.col(63), BoxStyle::Single, kWindow);
  const struct {
    int r;
    const char* label;
  } labels[] = {{4, "Company"}, {5, "Code"}, {7, "Address"}, {8, "City"}, {9, "State"}, {11, "Phone"}, {12, "Contact"}};
  for (const auto& l : labels) {
    screen().text(kAt.row(l.r), kAt.col(19), l.label, kLabel);
    screen().text(kAt.row(l.r), kAt.col(28), ":", kLabel);
  }
  // The two zip entries share the State row: five digits fill columns 43 to 47, the dash stands at
  // 48 and the last four digits start at 49.
  screen().text(kAt.row(9), kAt.col(38), "Zip:", kLabel);
  screen().text(kAt.row(9), kAt.col(48), "-", kLabel);
  screen().text(kAt.row(14), kAt.col(19), "Form Type: ", kLabel);
}

}  // namespace

// INS_TBL hands this procedure to its list as the form. The checks read and write the shared
// record buffer INS, which the fields are bound to.
void INS_UPD() {
  Window window(kAt, 19, 78, kWindow);
  drawForm();
  using F = FormField;
  Form form(
      {
          .file = &INSURCO_DAT,
          .addText = "Insurance Co. will be Added",
          .titleRow = kAt.row(2),
          .titleCol = kAt.col(25),
          .titleAttr = kWindow,
          .fields =
              {
                  F::entry(kAt.row(4), kAt.col(30), Picture::text(30), &InsuranceCo::NAME, kEntry)
                      .check([](Form& form, Key) {
                        if (INS.NAME.blank()) return form.refuse();
                        // The code is proposed once: a code the user changed stays.
                        if (INS.CODE == 0) {
                          // The count takes no notice of the codes in use: with codes 1, 2 and 4
                          // on file it proposes 4, which is taken. The Code field's check tests
                          // for that.
                          INS.CODE = Short(INSURCO_DAT.records() + 1);
                          form.show(&InsuranceCo::CODE);
                        }
                        return Form::Check::Next;
                      }),
                  F::entry(kAt.row(5), kAt.col(30), Picture::number(3).zeroFill(), &InsuranceCo::CODE, kEntry)
                      .check([](Form& form, Key) {
                        // Zero means no code yet to the name's check above, so it cannot be
                        // accepted as a code.
                        if (INS.CODE == 0) return form.refuse();
                        // The name is tested here too, one field after it was typed, and only once
                        // the code has proved unique. A duplicate of either stops the form from
                        // going on to the address.
                        if (!form.uniqueKey(INS_CODE_KEY) || !form.uniqueKey(INS_NAME_KEY)) return Form::Check::Stop;
                        return Form::Check::Next;
                      }),
                  F::entry(kAt.row(7), kAt.col(30), Picture::text(26), &InsuranceCo::ADDRESS, kEntry),
                  F::entry(kAt.row(8), kAt.col(30), Picture::text(18), &InsuranceCo::CITY, kEntry),
                  F::entry(kAt.row(9), kAt.col(30), Picture::text(2), &InsuranceCo::STATE, kEntry, {.upper = true}),
                  F::entry(kAt.row(9), kAt.col(43), Picture::number(5).zeroFill(), &InsuranceCo::ZIP, kEntry),
                  F::entry(kAt.row(9), kAt.col(49), Picture::number(4).zeroFill(), &InsuranceCo::ZIP4, kEntry),
                  F::entry(kAt.row(11), kAt.col(30), Picture::pattern("(###) ###-####"), &InsuranceCo::PHONE, kEntry),
                  F::entry(kAt.row(12), kAt.col(30), Picture::text(29), &InsuranceCo::CONTACT, kEntry),
                  F::choice({{kAt.row(14), kAt.col(33), "General", 'G', ""},
                             {kAt.row(14), kAt.col(42), "Blue Cross", 'B', ""},
                             {kAt.row(14), kAt.col(54), "Medicare", 'M', ""}},
                            "GBM", &InsuranceCo::FORM, kLabel, attrs::Highlight),
              },
          .pause = {kAt.row(19), kAt.col(29), "Press Enter to continue", attrs::Message.blinking()},
      });
  form.run();
}

}  // namespace kvt::acc
