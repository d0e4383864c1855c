// AGD_UPD: the contact form. Adds, changes and deletes one contact of
// AGENDA.DAT; from the form the contact can also be dialled, and a label, an
// envelope or a letter printed for it, with the fields as they stand, saved or
// not.
//
// A date of birth typed with a two-digit year is never in the future.
//
// A write that fails shows the runtime's text in the error window, and the form
// stays open with what was typed, so that the user can save again or leave with
// F10; nothing is taken for written.
#include <string>

#include "agenda/agenda.h"
#include "agenda/criteria.h"
#include "agenda/dial.h"
#include "runtime/screen/console.h"
#include "runtime/screen/window.h"
#include "shared/form.h"
#include "shared/look.h"
#include "shared/program.h"

namespace kvt::agd {
namespace {

// The form's window: 18 rows by 78 columns at screen row 7, column 2.
constexpr Place kAt{7, 2};

const Attr kBase{Color::Yellow, Color::Black};
const Attr kBox{Color::Black, Color::Cyan};
const Attr kTitle{Color::White, Color::Cyan};
const Attr kEntry{Color::Blue, Color::Cyan};

void drawForm() {
  Screen& s = screen();
  s.fill(kAt.row(1), kAt.col(3), 14, 51, glyph::Blank, kBox);
  s.box(kAt.row(1), kAt.col(3), kAt.row(14), kAt.col(53), BoxStyle::Single, kBox);
  s.shadow(kAt.row(1), kAt.col(3), kAt.row(14), kAt.col(53), glyph::LightShade, look::Shadow);
  look::labels({{kAt.row(3), kAt.col(5), "First  :"},
                {kAt.row(3), kAt.col(28), "Last:"},
                {kAt.row(4), kAt.col(5), "Honor  :"},
                {kAt.row(5), kAt.col(5), "Company:"},
                {kAt.row(6), kAt.col(5), "Title  :"},
                {kAt.row(7), kAt.col(5), "DOB    :"},
                {kAt.row(7), kAt.col(31), "Keyword:"},
                {kAt.row(8), kAt.col(5), "Phone 1:"},
                {kAt.row(8), kAt.col(29), "-"},
                {kAt.row(8), kAt.col(31), "Home"},
                {kAt.row(9), kAt.col(5), "Phone 2:"},
                {kAt.row(9), kAt.col(29), "-"},
                {kAt.row(9), kAt.col(31), "Office"},
                {kAt.row(10), kAt.col(5), "Address:"},
                {kAt.row(11), kAt.col(5), "City   :"},
                {kAt.row(12), kAt.col(5), "State  :"},
                {kAt.row(12), kAt.col(18), "Zip:"},
                {kAt.row(13), kAt.col(5), "Country:"}},
               kBox);
  s.fill(kAt.row(6), kAt.col(57), 7, 20, glyph::Blank, kBox);
  s.box(kAt.row(6), kAt.col(57), kAt.row(12), kAt.col(76), BoxStyle::Single, kBox);
  s.shadow(kAt.row(6), kAt.col(57), kAt.row(12), kAt.col(76), glyph::LightShade, look::Shadow);
  s.text(kAt.row(6), kAt.col(64), "Notes", kBox);
  look::legend(kAt.row(18),
               {{kAt.col(2), "F2", true},
                {kAt.col(5), "Save"},
                {kAt.col(10), "F4", true},
                {kAt.col(13), "Dial Home"},
                {kAt.col(23), "F6", true},
                {kAt.col(26), "Dial Office"},
                {kAt.col(38), "F7", true},
                {kAt.col(41), "Label"},
                {kAt.col(47), "F8", true},
                {kAt.col(50), "Envelope"},
                {kAt.col(59), "F9", true},
                {kAt.col(62), "Letter"},
                {kAt.col(70), "F10", true},
                {kAt.col(74), "Back"}},
               kBase);
}

// The honorific menu, its items on one row.
std::vector<MenuItem> honorifics() {
  const struct {
    int col;
    const char* text;
  } items[] = {{19, "Mr."}, {23, "Mrs."}, {28, "Ms."}, {32, "Miss"},
               {37, "Dr."}, {41, "MD"},   {44, "DDS"}, {48, "Fam."}};
  std::vector<MenuItem> menu;
  for (const auto& i : items) menu.push_back({kAt.row(4), kAt.col(i.col), i.text, 0, ""});
  return menu;
}

// A number that must lie within 0 .. highest; otherwise the bell, and the
// field is accepted again.
FormField::Check within(Long Contact::*member, Long highest) {
  return [member, highest](Form& form, Key) {
    const Long v = CLT.*member;
    return v < 0 || v > highest ? form.refuse() : Form::Check::Next;
  };
}

// F4 and F6: the number on the form, as it stands.
void dial(const Decimal<11, 0>& phone) {
  DIAL_PHONE = phone;
  DIAL_NAME = std::string(CLT.FIRST.trimmed()) + " " + std::string(CLT.LAST.view());
  if (dialable(DIAL_PHONE)) COMM1();
}

// The error window of a failed write: the runtime's text on row 24 until a key.
void errorWindow(const Status& failed) {
  Window window(24, 1, 1, Screen::kCols, attrs::Message);
  std::string text = failed.text();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  screen().center(24, 1, Screen::kCols, text, attrs::Message);
  console::waitKey();
}

}  // namespace

void AGD_UPD() {
  Window window(kAt, 18, 78, kBase);
  drawForm();
  using F = FormField;
  Form form({
      .file = &AGENDA_DAT,
      .addText = "Record will be Added",
      .changeText = "Record will be Changed",
      .titleRow = kAt.row(1),
      .titleCol = kAt.col(13),
      .titleAttr = kTitle,
      .fields =
          {
              F::entry(kAt.row(3), kAt.col(14), Picture::text(12), &Contact::FIRST, kEntry),
              F::entry(kAt.row(3), kAt.col(34), Picture::text(18), &Contact::LAST, kEntry),
              F::choiceText(honorifics(), &Contact::TITLE, kBox, attrs::Highlight),
              F::entry(kAt.row(5), kAt.col(14), Picture::text(30), &Contact::COMPANY, kEntry),
              F::entry(kAt.row(6), kAt.col(14), Picture::text(12), &Contact::POSITION, kEntry),
              F::entry(kAt.row(7), kAt.col(14), Picture::date(8).birthDate(), &Contact::DOB, kEntry),
              F::entry(kAt.row(7), kAt.col(40), Picture::text(8), &Contact::KEYWORD, kEntry),
              F::entry(kAt.row(8), kAt.col(14), Picture::pattern("(###) ###-####"), &Contact::PHONE1, kEntry),
              F::entry(kAt.row(9), kAt.col(14), Picture::pattern("(###) ###-####"), &Contact::PHONE2, kEntry),
              F::entry(kAt.row(10), kAt.col(14), Picture::text(34), &Contact::ADDRESS, kEntry),
              F::entry(kAt.row(11), kAt.col(14), Picture::text(18), &Contact::CITY, kEntry),
              F::entry(kAt.row(12), kAt.col(14), Picture::text(2), &Contact::STATE, kEntry),
              F::entry(kAt.row(12), kAt.col(23), Picture::number(5).zeroFill(), &Contact::ZIP, kEntry)
                  .check(within(&Contact::ZIP, 99999))
                  .recheckAtSave(),
              F::entry(kAt.row(12), kAt.col(28), Picture::pattern("-####"), &Contact::ZIP4, kEntry)
                  .check(within(&Contact::ZIP4, 9999))
                  .recheckAtSave(),
              F::entry(kAt.row(13), kAt.col(14), Picture::text(18), &Contact::COUNTRY, kEntry),
              F::text(kAt.row(7), kAt.col(59), 5, 16, &Contact::OBSERVATII, kEntry),
          },
      .pause = Form::Prompt{0, 0, "", kBase},  // none (withPause below)
      .confirm = Form::Prompt{kAt.row(18), kAt.col(1), "", kBase},
      .ownKeys = {Key::F4, Key::F6, Key::F7, Key::F8, Key::F9},
      .ownKey =
          [](Form&, Key k) {
            switch (k) {
              case Key::F4: dial(CLT.PHONE1); break;
              case Key::F6: dial(CLT.PHONE2); break;
              case Key::F7: AGD_LBL(); break;
              case Key::F8: AGD_ENVL(); break;
              default:
                singleLetter = kSingleLetter;
                MAIL_MERGE();
                break;
            }
            return Form::Handled::Done;
          },
      .onWriteFailure = Form::OnWriteFailure::Stay,
      .withPause = false,
      .failedWrite = [](Form&, const Status& failed) { errorWindow(failed); },
  });
  form.run();
}

}  // namespace kvt::agd
