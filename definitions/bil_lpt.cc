// BIL_LPT: the superbill, the one-page encounter form of the office. Its seven
// blocks are composed byte for byte; the check-box lines come from SBILL.DAT.
#include "definitions/bil_lpt.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/base/clock.h"
#include "runtime/print/report.h"
#include "runtime/screen/window.h"
#include "shared/look.h"
#include "shared/print_frame.h"
#include "shared/print_line.h"

namespace kvt::def {
namespace {

constexpr char CR = '\r', LF = '\n', ESC = '\x1b';

// The maker's notice of the closing block: always 51 characters.
constexpr std::string_view kMakersNotice = "Encounter form printed by the practice office suite";
static_assert(kMakersNotice.size() == 51);

const std::string kUnderscores(76, '_');

// One place of a check-box line: a code and its description; free when the code
// is blank.
struct Slot {
  Str<7> code;
  Str<20> descr;
};
using Slots = std::array<Slot, 4>;

// Builds a block as the layouts give it: texts, control strings and the CR, LF
// and ESC bytes in order.
class Bytes {
 public:
  Bytes& operator<<(std::string_view s) {
    out_.append(s);
    return *this;
  }
  Bytes& operator<<(char c) {
    out_.push_back(c);
    return *this;
  }
  Bytes& blanks(int n) {
    out_.append(std::size_t(n), ' ');
    return *this;
  }
  std::string str() const { return out_; }

 private:
  std::string out_;
};

Report::Section headerBlock(const PrintSet::CodeGroup& c, const LogoSet& logo, Date visit) {
  Bytes b;
  b << c.CYAN.view() << LF;
  for (const Str<68>* line : {&logo.LOGO1, &logo.LOGO2, &logo.LOGO3, &logo.LOGO4})
    b << CR << "       " << c.BOLDON.view() << line->view() << c.BOLDOFF.view() << LF;
  b << CR << "  " << kUnderscores << LF;
  b << CR << " " << c.BOLDON.view() << " >>>>>>>>>>>>>>  " << c.MAGENTA.view()
    << "PLEASE RETURN THIS FORM TO THE RECEPTIONIST" << c.BLACK.view() << "  " << c.CYAN.view() << "<<<<<<<<<<<<<<<"
    << c.BOLDOFF.view() << LF;
  b << CR << c.CYAN.view() << "  " << kUnderscores << LF;
  b << LF;
  b << CR << "  " << c.CPI12.view()
    << "Patient:                                   SS#:                   Doctor    :             " << c.CPI10.view()
    << LF;
  b << CR << "  " << c.CPI12.view()
    << "                                           DOB:                   Last Visit:             " << c.CPI10.view()
    << LF;
  b << CR << "  " << c.CPI12.view()
    << "                                           Sex:                   Visit Date: " << c.BLACK.view()
    << printedDate(visit) << c.CYAN.view() << " " << c.CPI10.view() << LF;
  b << CR << "  " << std::string(76, '-') << LF;
  b << CR << "  " << c.CPI12.view() << "Chief Complaint:" << c.CPI10.view() << LF;
  b << CR << "  __________________________________Physical__________________________________" << LF;
  // Three labels to a line, each at 12 characters per inch, with the blanks to
  // write in at 10.
  const auto physical = [&](std::string_view a, std::string_view b2, std::string_view b3) {
    b << CR << "  " << c.CPI12.view() << a << c.CPI10.view();
    b.blanks(15) << c.CPI12.view() << b2 << c.CPI10.view();
    if (!b3.empty()) b.blanks(14) << c.CPI12.view() << b3 << c.CPI10.view();
    b << LF;
  };
  physical("Weight     :", "Height     :", "Blood Pressure:");
  physical("Pulse      :", "Temperature:", "Respiration   :");
  physical("Chest      :", "Heart      :", "Abdomen       :");
  physical("Uro/Gyn    :", "Extremities:", "");
  b << CR << "  " << c.CPI12.view() << "Observation:" << c.CPI10.view() << LF;
  b << CR << "  " << kUnderscores << LF << CR << CR;
  return {b.str()};
}

Report::Section diagnosisTitle(const PrintSet::CodeGroup& c) {
  return {(Bytes() << "  " << c.CPI12.view() << "Diagnosti" << c.CPI10.view() << "c" << LF << CR << CR).str()};
}

// The start of a line at 1/8-inch spacing in condensed print.
Bytes& boxLineStart(Bytes& b, const PrintSet::CodeGroup& c) {
  return b << ESC << "0 " << c.CPI12.view() << " " << c.CPI17.view() << "   ";
}

Report::Section checkBoxLine(const PrintSet::CodeGroup& c, const Slots& slots) {
  Bytes b;
  boxLineStart(b, c);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (i > 0) b << "       ";
    b << c.CYAN.view() << "[_]" << c.BLACK.view() << " " << c.SUBON.view() << slots[i].code.view() << " "
      << slots[i].descr.view() << c.SSOFF.view();
  }
  b << "  " << c.CPI10.view() << LF << CR << CR;
  return {b.str()};
}

// Four empty boxes with lines to write a code and a description on.
std::string writeInLine(const PrintSet::CodeGroup& c) {
  Bytes b;
  boxLineStart(b, c) << c.CYAN.view() << "[_] " << c.SUBON.view() << "_______ ____________________" << c.SSOFF.view();
  for (int i = 0; i < 3; ++i) b << "       [_] " << c.SUBON.view() << "_______ ____________________" << c.SSOFF.view();
  b << "  " << c.CPI10.view() << LF;
  return b.str();
}

Report::Section procedureHeading(const PrintSet::CodeGroup& c) {
  Bytes b;
  b << writeInLine(c);
  b << CR << c.CPI10.view() << " " << ESC << "2" << LF;
  b << CR << "  " << c.CPI12.view() << "Procedur" << c.CPI10.view() << "e" << LF << CR << CR;
  return {b.str()};
}

Report::Section closingBlock(const PrintSet::CodeGroup& c) {
  Bytes b;
  b << writeInLine(c);
  b << CR << c.CPI10.view() << " " << ESC << "2"
    << " " << kUnderscores << LF;
  b << LF;
  b << CR << "  " << c.CPI12.view() << "Medication:" << c.CPI10.view() << LF;
  b << CR << "  " << kUnderscores << LF;
  b << LF;
  b << CR << "  " << c.CPI12.view() << "Next Appt.:" << c.CPI10.view() << " ___________  ________                "
    << c.CPI12.view() << "Signed: " << c.CPI10.view() << "______________________" << LF;
  b << CR << "          " << c.CPI12.view() << " " << c.CPI17.view() << " " << c.SUPERON.view()
    << "  Date                      Time " << c.CPI10.view() << " " << c.SSOFF.view() << LF;
  b << LF;
  b << CR << c.CPI12.view() << " " << c.CPI17.view();
  b.blanks(103) << c.SUBON.view() << kMakersNotice << c.SSOFF.view() << LF;
  b << CR << " " << c.SSOFF.view() << LF << CR << CR;
  return {b.str()};
}

Report::Section footerBlock(const PrintSet::CodeGroup& c) {
  return {(Bytes() << c.BLACK.view() << " " << c.CPI10.view() << LF << CR << CR).str()};
}

// Every line of SBILL.DAT in BIL:SUPER_KEY order, read in one read scope: the
// printing comes after it, so a slow printer keeps no other station waiting.
// A record that cannot be read is the result (never taken for the last line).
Status superbillLines(std::vector<SuperbillLine>* lines) {
  RecordFile::ReadScope scope(SBILL_DAT);
  SBILL_DAT.set(BIL_SUPER_KEY);
  Status st;
  while ((st = SBILL_DAT.next())) lines->push_back(BIL);
  return st.isEndOfFile() ? Status::OK() : st;
}

void putInFirstFree(Slots& slots, const SuperbillLine& line) {
  for (Slot& s : slots)
    if (s.code.blank()) {
      s.code = line.CODE.view();
      s.descr = line.DESCR.view();
      return;
    }
}

bool anyWaiting(const Slots& slots) {
  for (const Slot& s : slots)
    if (!s.code.blank() || !s.descr.blank()) return true;
  return false;
}

// The check-box lines of the superbill's middle part, with the diagnosis title
// and the procedure heading where they belong.
void printLines(Report& report, const PrintSet::CodeGroup& c, const std::vector<SuperbillLine>& lines) {
  Slots diagnoses{}, procedures{};
  std::int32_t pendingDiagnoses = 0, proceduresInLine = 0, recordsRead = 0;
  bool titlePrinted = false, headingPrinted = false;
  const std::int32_t records = std::int32_t(lines.size());
  for (const SuperbillLine& line : lines) {
    ++pendingDiagnoses, ++proceduresInLine, ++recordsRead;
    if (line.TYPE == "D") {
      if (!titlePrinted) {
        report.print(diagnosisTitle(c));
        titlePrinted = true;
      }
      putInFirstFree(diagnoses, line);
      if (pendingDiagnoses == 4) {
        report.print(checkBoxLine(c, diagnoses));
        diagnoses = {};
        pendingDiagnoses = proceduresInLine = 0;
      }
    } else if (line.TYPE == "P") {
      if (pendingDiagnoses != 0 && !headingPrinted) {
        // The last, incomplete line of diagnoses; when the diagnoses filled
        // whole lines (or there were none) nothing waits and no line is printed.
        if (anyWaiting(diagnoses)) report.print(checkBoxLine(c, diagnoses));
        diagnoses = {};
        pendingDiagnoses = 0;
        proceduresInLine = 1;
      }
      if (!headingPrinted) {
        report.print(procedureHeading(c));
        headingPrinted = true;
      }
      putInFirstFree(procedures, line);
      if (proceduresInLine == 4 || recordsRead == records) {
        report.print(checkBoxLine(c, procedures));
        procedures = {};
        proceduresInLine = 0;
      }
    }
    // A line of any other type is counted and otherwise left out.
  }
  if (pendingDiagnoses != 0 && !headingPrinted && anyWaiting(diagnoses)) report.print(checkBoxLine(c, diagnoses));
}

}  // namespace

void BIL_LPT() {
  SBILL_DAT.clear();
  printOut(printer::Kind::Superbill, [](PrintJob& job) {
    PrintSettings settings = readPrintSettings(PRINT_SET, LOGO_SET);
    Window notice = sortingDataWindow();
    for (Str<68>* line : {&LOGO.LOGO1, &LOGO.LOGO2, &LOGO.LOGO3, &LOGO.LOGO4}) *line = centred(line->trimmed(), 68);
    settings.letterhead = LOGO;
    std::vector<SuperbillLine> lines;
    if (Status read = superbillLines(&lines); !read) {
      // A form without some of its lines is not printed.
      look::notice(read.text() + " - Press any key");
      return;
    }
    const Date visit = clock::today();

    Report& report = job.open(0, "");
    report.setHeader([settings, visit](int) { return headerBlock(settings.codes, settings.letterhead, visit); });
    report.setFooter([codes = settings.codes](int) { return footerBlock(codes); });
    printLines(report, settings.codes, lines);
    report.print(closingBlock(settings.codes));
  });
}

}  // namespace kvt::def
