// SBIL_CHG: the charges of a superbill that came back ticked. The superbill's
// lines (SBILL.DAT, diagnoses then procedures, as the form prints them) are
// listed; the user marks the ticked ones, gives the date and the doctor once,
// and F2 writes one pending charge per marked procedure for the patient in
// PAT: its amount and short name from PROCED.DAT, the marked diagnoses in its
// description. Everything is checked before the first write, and the charges
// are written in one store transaction: all of them or none.
#include <algorithm>
#include <string>
#include <vector>

#include "patients/patients.h"
#include "patients/visits.h"
#include "runtime/base/clock.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/console.h"
#include "runtime/screen/window.h"
#include "shared/damaged.h"
#include "shared/form.h"
#include "shared/look.h"
#include "shared/status_line.h"

namespace kvt::pat {
namespace {

// Reads the superbill into memory first, then lets one object run the screen on that copy: each
// turn of its loop redraws, takes a key and acts on the field the key came from. The marks live
// only in the vector of lines, and the top line with the bar's row ties the screen to it. The
// record buffers (PAT, ACC, PRO, DOC, TRA) are shared with the rest of the program: PAT must hold
// the patient on entry, and the account is read before anything else because saving takes the
// insurer from ACC.
const Attr kBase{Color::White, Color::Blue};
const Attr kHeading{Color::Blue, Color::LightGrey};
const Attr kEntry{Color::White, Color::Black};

constexpr int kListTop = 11, kListLeft = 4, kListRows = 8, kListWidth = 73;

// One line of the superbill, with what PROCED.DAT says of a procedure line.
struct Line {
  bool procedure = false;
  Str<20> descr;
  Str<7> code;
  bool marked = false;
  bool known = false;  // a procedure line whose code PROCED.DAT has
  // Filled, like the short name, only when the code was found. It serves the list alone: save
  // reads the price again.
  Decimal<7, 0> charge;
  Str<10> shortName;
};

// The superbill's lines in BIL:SUPER_KEY order; false (told) on a read error.
bool readLines(std::vector<Line>& lines) {
  SBILL_DAT.clear();
  SBILL_DAT.set(BIL_SUPER_KEY);
  Damaged passed;
  Status st;
  while ((st = readPast(SBILL_DAT, passed))) {
    if (BIL.TYPE != "P" && BIL.TYPE != "D") continue;
    Line l;
    l.procedure = BIL.TYPE == "P";
    l.descr = BIL.DESCR;
    l.code = BIL.CODE;
    if (l.procedure) {
      PROCED_DAT.clear();
      PRO.PROC = BIL.CODE;
      // A procedure that is not found stays in the list and can be marked; save is what refuses
      // it.
      if (PROCED_DAT.get(PRO_PROC_KEY)) {
        l.known = true;
        l.charge = PRO.MED_CHRG;
        l.shortName = PRO.SHORT;
      }
    }
    lines.push_back(l);
  }
  // The loop ends on any failed status, so the end of the file has to be told apart from a read
  // error here.
  if (!st.isEndOfFile()) {
    look::notice(st.text() + " - Press any key");
    return false;
  }
  // Damage that was passed over is told but is no failure: the lines that could be read are still
  // offered.
  if (!passed.first().ok()) look::notice(passed.first().text() + " - Press any key");
  return true;
}

std::string lineText(const Line& l) {
  static const Picture kCharge = Picture::number(5).currency().commas();
  std::string s = " ";
  s += l.marked ? "[X]" : "[ ]";
  s += "  ";
  s += l.procedure ? "PRO" : "DIA";
  s += "  " + l.descr.str() + "  " + l.code.str() + "  ";
  // The pieces must keep their widths to stand under the headings of drawScreen. The text starts
  // in column 4, so offset 11 is column 15 (Description), 33 is column 37 (Code) and 42 is column
  // 46 (Charge).
  if (l.procedure) s += l.known ? kCharge.format(l.charge.raw()) + "   " + l.shortName.str() : "not on file";
  s.resize(kListWidth, ' ');
  return s;
}

void drawScreen() {
  Screen& s = screen();
  look::triangleBand(1, 14, 15, "S U P E R B I L L   C H A R G E S", 24);
  s.box(2, 1, 23, 80, BoxStyle::Double, kBase);
  look::labels({{3, 3, "Patient :"}, {3, 57, "Pat No :"}, {5, 3, "Date    :"}, {6, 3, "Doctor  :"}, {21, 3, "Marked:"}},
               kBase);
  std::string_view last = PAT.LAST.view();
  while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
  display(3, 13, Picture::text(30), std::string(last) + ", " + PAT.FIRST.str(), kBase);
  display(3, 66, Picture::pattern("###-##-####-#"), PAT.PAT_ID.raw(), kBase);
  // The frame lies just outside the list: the list takes rows 11 to 18 and columns 4 to 76, the
  // box rows 8 to 19 and columns 3 to 77.
  s.box(8, kListLeft - 1, kListTop + kListRows, kListLeft + kListWidth, BoxStyle::Single, kBase);
  s.paint(9, kListLeft, 1, kListWidth, kHeading);
  look::labels({{9, 5, "Box"},
                {9, 10, "Kind"},
                {9, 15, "Description"},
                {9, 37, "Code"},
                {9, 46, "Charge"},
                {9, 56, "Procedure"}},
               kHeading);
  const struct { int col, width; } underlines[] = {{5, 3}, {10, 4}, {15, 20}, {37, 7}, {46, 7}, {56, 10}};
  for (const auto& u : underlines) s.fill(10, u.col, 1, u.width, glyph::DH, kBase);
  s.fill(24, 1, 1, Screen::kCols, glyph::Blank, attrs::Message);
  look::legend(24,
               {{2, "Space", true},
                {8, "Enter", true},
                {14, "Mark"},
                {21, look::kScrollArrows, true},
                {25, "Scroll"},
                {34, "F2", true},
                {37, "Save"},
                {72, "F10", true},
                {76, "Exit"}},
               attrs::Message);
  paintStatusRow();
}

class SuperbillCharges {
 public:
  // Needs at least one line, since listKey indexes the vector without asking whether it is empty.
  explicit SuperbillCharges(std::vector<Line> lines) : lines_(std::move(lines)) {
    hidden_ = fields_.hidden(true);
    date_ = fields_.entry(5, 13, Picture::date(8), kEntry);
    doctor_ = fields_.entry(6, 13, Picture::number(2).zeroFill(), kEntry);
    list_ = fields_.list(kListTop, kListLeft, kListRows, kListWidth, attrs::Highlight);
    fields_.setNumber(date_, clock::today());
    fields_.setNumber(doctor_, acc::lastDoctor);
  }

  void run() {
    fields_.select(date_);
    for (;;) {
      showPage();
      showCounts();
      showDoctorName();
      fields_.clearAlerts();
      fields_.alert(Key::F2);
      fields_.alertLeaving(Key::F10);
      const Key k = fields_.accept();
      const int f = fields_.field();
      if (k == Key::F10) return;
      // The bar may have moved inside the list during accept; without this, showPage would put it
      // back on its old row.
      if (f == list_) bar_ = fields_.choice(list_);
      // Taken before the fields are told apart, so F2 saves from any of them. A refused save keeps
      // the marks and goes round again.
      if (k == Key::F2) {
        if (save()) return;
        continue;
      }
      if (f == hidden_) {
        if (k == Key::Esc) return;
        fields_.select(date_);
      } else if (f == date_) {
        fields_.select(dateAccepted() ? doctor_ : date_);
      } else if (f == doctor_) {
        // Going back skips the doctor check, so that a wrong number does not keep the user from
        // the date.
        if (fields_.leftBack()) {
          fields_.select(date_);
        } else {
          fields_.select(doctorAccepted() ? list_ : doctor_);
        }
      } else if (f == list_) {
        listKey(k);
      }
    }
  }

 private:
  Date date() const { return Date(fields_.number(date_)); }

  bool dateAccepted() {
    // 0 means no date and is refused before the range is asked. The refusal selects the date field
    // itself, because save relies on this check too.
    if (date() != 0 && chargeDateAccepted(date())) return true;
    console::beep();
    fields_.select(date_);
    return false;
  }

  // The doctor on file, or the one picked from the list of doctors.
  bool doctorAccepted() {
    const Byte typed = Byte(fields_.number(doctor_));
    if (!acc::acceptDoctor(typed)) {
      fields_.select(doctor_);
      return false;
    }
    // A doctor picked from the list can differ from the number typed. The field must follow, as
    // save takes the doctor from it.
    if (typed != DOC.REC_ID) fields_.setNumber(doctor_, DOC.REC_ID);
    return true;
  }

  void showDoctorName() {
    DOCTOR_DAT.clear();
    DOC.REC_ID = Byte(fields_.number(doctor_));
    const std::string name =
        DOCTOR_DAT.get(DOC_REC_KEY) ? std::string(DOC.FIRST.trimmed()) + " " + std::string(DOC.LAST.view()) : "";
    display(6, 17, Picture::text(29), name, kBase);
  }

  void showCounts() {
    int procedures = 0, diagnoses = 0;
    for (const Line& l : lines_)
      if (l.marked) ++(l.procedure ? procedures : diagnoses);
    display(21, 11, Picture::number(2), procedures, kBase);
    screen().text(21, 13, " procedure(s)", kBase);
    display(21, 30, Picture::number(2), diagnoses, kBase);
    screen().text(21, 32, " diagnosis(es)", kBase);
  }

  // Rows of the page that hold a line: with 10 lines and top_ at 8 it is 2, with 20 lines and top_
  // at 0 it is 8.
  int filled() const { return std::clamp(int(lines_.size()) - top_, 0, kListRows); }

  void showPage() {
    for (int i = 0; i < kListRows; ++i) {
      const std::size_t at = std::size_t(top_ + i);
      // Rows past the last line are painted blank, which wipes what an earlier page left there.
      screen().text(kListTop + i, kListLeft, at < lines_.size() ? lineText(lines_[at]) : std::string(kListWidth, ' '),
                    kBase);
    }
    fields_.setLines(list_, std::max(filled(), 1));
    // The upper bound is kept at 1 or more because std::clamp is undefined when it lies below the
    // lower one.
    bar_ = std::clamp(bar_, 1, std::max(filled(), 1));
    fields_.setChoice(list_, bar_);
  }

  void listKey(Key k) {
    fields_.select(list_);
    const int last = int(lines_.size());
    const int at = top_ + bar_;  // 1-based position of the bar's line
    switch (k) {
      case Key::Space:
      case Key::Enter: lines_[std::size_t(at - 1)].marked = !lines_[std::size_t(at - 1)].marked; break;
      case Key::Up:
        // The page moves by a line while the bar keeps its row. On the first page Up leaves the
        // list for the doctor, overriding the selection made above.
        if (top_ > 0) --top_;
        else fields_.select(doctor_);
        break;
      case Key::Down:
        if (at < last) ++top_;
        break;
      case Key::PgUp: top_ = std::max(0, top_ - kListRows); break;
      case Key::PgDn:
        // Stops at the last full page: with 20 lines top_ goes 0, 8, 12. With 5 lines the minimum
        // is -3, which becomes 0.
        top_ = std::max(0, std::min(top_ + kListRows, last - kListRows));
        if (top_ + bar_ > last) bar_ = last - top_;
        break;
      case Key::Home:
        top_ = 0;
        bar_ = 1;
        break;
      case Key::End:
        top_ = std::max(0, last - kListRows);
        // 20 lines give top_ 12 and bar 8; 5 lines give top_ 0 and bar 5.
        bar_ = last - top_;
        break;
      default: console::beep();
    }
  }

  // The charges, each checked before the first is written; all or none.
  bool save() {
    // Both fields are checked again, since F2 can come before the user has left either of them.
    if (!dateAccepted()) return false;
    if (!doctorAccepted()) return false;
    std::vector<std::string> diagnoses;
    std::vector<Line> procedures;
    for (const Line& l : lines_) {
      if (!l.marked) continue;
      if (l.procedure) {
        procedures.push_back(l);
      } else {
        const std::string_view code = l.code.trimmed();
        // A diagnosis line without a code is named by its description instead.
        diagnoses.emplace_back(code.empty() ? std::string(l.descr.trimmed()) : std::string(code));
      }
    }
    // Diagnoses alone make no charge: they only go into the description of a procedure's charge.
    if (procedures.empty()) {
      console::beep();
      return false;
    }
    // As PROCED.DAT holds them now.
    for (Line& l : procedures) {
      PROCED_DAT.clear();
      PRO.PROC = l.code;
      if (!PROCED_DAT.get(PRO_PROC_KEY)) {
        look::notice("Procedure " + std::string(l.code.trimmed()) + " is not on file - Press any key");
        return false;
      }
      // Only the copy is changed, so the amount written can differ from the one still shown in the
      // list.
      l.charge = PRO.MED_CHRG;
      l.shortName = PRO.SHORT;
    }
    const Decimal<13, 0> patient = PAT.PAT_ID;
    const Decimal<11, 0> account = PAT.ACCT_ID;
    const Short insurer = ACC.INSURANCE1;
    const Date day = date();
    const Byte doctor = Byte(fields_.number(doctor_));

    Transaction txn{&TRANSACT_DAT};
    if (Status st = txn.begin(); !st) return failed(st);
    // The numbers are read inside the transaction: no other station can take
    // one of them before the commit.
    const std::vector<Byte> free = freeNumbers(patient, day);
    // A patient has the numbers 1 to 9 for the charges of one date. With seven taken, three marked
    // procedures are refused as a whole rather than two of them written.
    if (free.size() < procedures.size()) {
      // Ended before the notice, so that the transaction is not held open while the user reads it.
      txn.rollback();
      look::notice("Only " + std::to_string(free.size()) + " more charges fit on " + Picture::date(8).format(day) +
                   " - Press any key");
      return false;
    }
    for (std::size_t i = 0; i < procedures.size(); ++i) {
      TRANSACT_DAT.clear();
      TRA.PAT_ID = patient;
      TRA.ACCT_ID = account;
      TRA.DOC_ID = doctor;
      TRA.INS_CODE = insurer;
      TRA.DATE = day;
      TRA.TYPE = "C";
      // The numbers need not be consecutive: with 1 and 3 taken, two procedures get 2 and 4.
      TRA.TRAN = free[i];
      // The blank status is what makes the charge pending.
      TRA.STATUS = "";
      TRA.AMOUNT = Decimal<9, 2>::from(procedures[i].charge);
      TRA.DESCR = superbillDescription(procedures[i].shortName.view(), diagnoses);
      // One failed add takes back the charges added before it in this loop.
      if (Status st = TRANSACT_DAT.add(); !st) {
        txn.rollback();
        return failed(st);
      }
    }
    if (Status st = txn.commit(); !st) {
      // A disk that fails after the commit point (the journal's last sync)
      // reports the commit failed when the charges are in the file: they are
      // looked for, so that the user is not told to enter them again.
      if (allWritten(patient, day, free, procedures.size())) return true;
      return failed(st);
    }
    return true;
  }

  // Looks up each charge by its full key. The list of free numbers can be longer than the charges,
  // so only the first count of them are tried, and a single miss makes the save count as failed.
  static bool allWritten(Decimal<13, 0> patient, Date day, const std::vector<Byte>& numbers, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      TRANSACT_DAT.clear();
      TRA.PAT_ID = patient;
      TRA.DATE = day;
      TRA.TRAN = numbers[i];
      TRA.TYPE = "C";
      if (!TRANSACT_DAT.get(TRA_PAT_KEY)) return false;
    }
    return true;
  }

  bool failed(const Status& st) {
    TRANSACT_DAT.clear();
    look::notice(st.text() + " - Press any key");
    return false;
  }

  std::vector<Line> lines_;
  Fields fields_;
  int hidden_ = 0, date_ = 0, doctor_ = 0, list_ = 0;
  // top_ is the 0-based index of the first line shown, bar_ the 1-based row on the page: top_ 8
  // and bar_ 2 mean lines_[9].
  int top_ = 0, bar_ = 1;
};

}  // namespace

void SBIL_CHG() {
  if (!readAccountOf(PAT.ACCT_ID)) return;
  std::vector<Line> lines;
  if (!readLines(lines)) return;
  if (lines.empty()) {
    look::notice("The superbill has no lines - Press any key");
    return;
  }
  Window window = Window::fullScreen(kBase);
  screen().hideCursor();
  drawScreen();
  SuperbillCharges(std::move(lines)).run();
}

}  // namespace kvt::pat
