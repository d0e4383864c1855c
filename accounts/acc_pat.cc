// ACC_PAT: the patients (members) of the account in the account form, four at a
// time, read-only.
#include <string>

#include "accounts/accounts.h"
#include "runtime/screen/console.h"
#include "runtime/screen/window.h"
#include "runtime/store/memtable.h"
#include "shared/browse.h"
#include "shared/look.h"
#include "shared/program.h"

namespace kvt::acc {
namespace {

const Attr kBox{Color::White, Color::Cyan};
const Attr kHeading{Color::Yellow, Color::Cyan};

constexpr Place kAt{13, 1};
// The list's area on the screen.
constexpr ListArea kArea{kAt.row(4), kAt.col(6), 4, 1, 70};

struct MemberEntry {
  Decimal<11, 0> ACCT_ID;
  RecPtr PTR = 0;
};

// The account's patients, in PAT:ACCT_KEY order (patient id within the account).
class Members : public EntryList<MemberEntry> {
 protected:
  void read() override {
    const Decimal<11, 0> account = ACC.ACCT_ID;
    PATIENT_DAT.clear();
    PAT.ACCT_ID = account;
    if (!PATIENT_DAT.get(PAT_A1_KEY)) return;
    // From the account's first patient id: the patient PAT:A1_KEY found first
    // need not be the lowest member of the account.
    PATIENT_DAT.clear();
    PAT.ACCT_ID = account;
    PATIENT_DAT.setValue(PAT_ACCT_KEY);
    RecordFile::ReadScope scope(PATIENT_DAT);
    // A patient the store cannot decode is left out and told by the table; any
    // other read error ends the list, told.
    Status st;
    while ((st = readNext(PATIENT_DAT)) && PAT.ACCT_ID == account) add({PAT.ACCT_ID, PATIENT_DAT.pointer()});
    readFailed(st);
  }
  void sort(MemTable<MemberEntry>& t) const override { t.sort(by(&MemberEntry::ACCT_ID)); }
};

void showMember(int row) {
  // The list was read when it opened; a patient moved to another account since
  // is no member any more and its line stays empty.
  if (PAT.ACCT_ID != ACC.ACCT_ID) PATIENT_DAT.clear();
  static const Picture kId = Picture::pattern("###-##-####-#").blankWhenZero();
  std::string name = std::string(PAT.LAST.trimmed()) + ", " + std::string(PAT.FIRST.view());
  if (PAT.LAST.blank() && PAT.FIRST.blank()) name.clear();
  const char* sex = PAT.SEX == "M" ? "Male" : PAT.SEX == "F" ? "Female" : "";
  Screen& s = screen();
  s.text(row, kAt.col(6), " ", kBox);
  display(row, kAt.col(7), Picture::text(32), name, kBox);
  s.text(row, kAt.col(39), "  ", kBox);
  display(row, kAt.col(41), Picture::text(6), sex, kBox);
  s.text(row, kAt.col(47), "  ", kBox);
  display(row, kAt.col(49), Picture::longDate(), PAT.DOB, kBox);
  s.text(row, kAt.col(60), "  ", kBox);
  display(row, kAt.col(62), kId, PAT.PAT_ID.raw(), kBox);
  s.text(row, kAt.col(75), " ", kBox);
}

bool isScrollKey(Key k) {
  switch (k) {
    case Key::Up:
    case Key::Down:
    case Key::PgUp:
    case Key::PgDn:
    case Key::CtrlPgUp:
    case Key::CtrlPgDn: return true;
    default: return false;
  }
}

}  // namespace

void ACC_PAT() {
  Window window(kAt, 13, Screen::kCols);
  Screen& s = screen();
  s.hideCursor();
  // The box: one column out of the list area on each side, one row below it.
  const int left = kArea.left - 1, bottom = kArea.bottom() + 1, right = kArea.right() + 1;
  const int top = kAt.row(1);
  s.fill(top, left, bottom - top + 1, right - left + 1, glyph::Blank, kBox);
  s.box(top, left, bottom, right, BoxStyle::Single, kBox);
  s.shadow(top, left, bottom, right, glyph::LightShade, look::Shadow);
  s.text(kAt.row(2), kAt.col(7), "Patient                           Sex     Birth date   ID Number", kHeading);
  // The rule under the headings, broken between the columns.
  s.fill(kAt.row(3), kAt.col(7), 1, 32, glyph::SH, kBox);
  s.fill(kAt.row(3), kAt.col(41), 1, 6, glyph::SH, kBox);
  s.fill(kAt.row(3), kAt.col(49), 1, 11, glyph::SH, kBox);
  s.fill(kAt.row(3), kAt.col(62), 1, 13, glyph::SH, kBox);
  s.fill(24, 1, 1, Screen::kCols, glyph::Blank, look::LegendText);
  look::legend(24, {{22, look::kScrollArrows, true}, {26, "Scroll"}, {52, "F10", true}, {56, "Exit"}});

  Members members;
  Browse browse({
      .file = &PATIENT_DAT,
      .key = PAT_ACCT_KEY,
      .memory = &members,
      .list = kArea,
      .showLine = showMember,
      .insert = false,
      .remove = false,
      .enter = Browse::EnterMode::Nothing,
      .whenEmpty =
          [](Browse&) {
            look::notice(
                {{13, "No Patient / Member under this account"}, {52, "...", false, true}, {56, "Press any Key"}});
            return Browse::Exit::Leave;
          },
      .beforeKey =
          [](Browse&, Key k) {
            // The patient file emptied by another station: nothing left to list.
            if (!isScrollKey(k) || PATIENT_DAT.records(1) != 0) return Browse::Exit::Stay;
            PATIENT_DAT.clear();
            console::beep();
            return Browse::Exit::Leave;
          },
  });
  browse.run();
}

}  // namespace kvt::acc
