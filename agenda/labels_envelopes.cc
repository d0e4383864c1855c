// AGD_LBLS, AGD_ENVS, AGD_LBL and AGD_ENVL: mailing labels and envelopes, for
// the contacts the selection criteria pick (in ZIP order) or for the contact in
// the record buffer. All four print the same five-line address block inside
// fixed byte blocks, through a report whose sections carry their own line ends:
//
//   envelope (306 bytes, 311 with the 40-column first line of AGD_ENVL):
//     CR LF, six LF; five lines of CR, 25 blanks, the line (35 or 40, 34, 34,
//     34, 18 columns), a blank, LF; then CR FF CR.
//   label (179 bytes): CR LF; five lines of CR, a blank, the line (35, 35, 34,
//     34, 18 columns), a blank, LF; then CR.
//
// The printout's frame: a NUL before the first block (the page header; the
// label selection has none, it sends its own NUL before the first label and
// two CRs after the last) and a CR when the printout is closed (the footer).
// A selection printout polls the keyboard before every record it reads: F10 or
// Esc ends it after the block being printed, any other key beeps.
#include <cstdio>
#include <string>
#include <string_view>

#include "agenda/agenda.h"
#include "agenda/criteria.h"
#include "runtime/print/report.h"
#include "runtime/screen/window.h"
#include "shared/print_frame.h"

namespace kvt::agd {
namespace {

// The five lines of the address block, before they are cut to their widths.
struct AddressBlock {
  std::string line[5];
};

std::string digits(Long value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, int(value));
  return text;
}

// The name: after the first and last name for the two honorifics that follow a
// name, otherwise in front of it (a blank honorific leaves a leading blank).
std::string nameOf(const Contact& c) {
  const std::string_view title = c.TITLE.trimmed();
  if (title == "MD" || title == "DDS")
    return std::string(c.FIRST.trimmed()) + " " + std::string(c.LAST.trimmed()) + ", " + std::string(title);
  return std::string(title) + " " + std::string(c.FIRST.trimmed()) + " " + std::string(c.LAST.view());
}

// nameMoves: a contact without company gets the name on the second line and a
// blank first line (every printout but the single label).
AddressBlock addressOf(const Contact& c, bool nameMoves) {
  AddressBlock b;
  const bool company = !c.COMPANY.blank();
  if (nameMoves && !company) {
    b.line[1] = nameOf(c);
  } else {
    b.line[0] = nameOf(c);
    b.line[1] = c.COMPANY.str();
  }
  b.line[2] = c.ADDRESS.str();
  b.line[3] = std::string(c.CITY.trimmed()) + ", " + std::string(c.STATE.trimmed()) + " " + digits(c.ZIP, 5);
  if (c.ZIP4 != 0) b.line[3] += "-" + digits(c.ZIP4, 4);
  b.line[4] = c.COUNTRY.str();
  return b;
}

// A line of a block: CR, the margin, the text cut or padded to its width, a blank, LF.
void addLine(std::string& block, int margin, const std::string& text, std::size_t width) {
  block += '\r';
  block.append(std::size_t(margin), ' ');
  block.append(text, 0, width);
  if (text.size() < width) block.append(width - text.size(), ' ');
  block += " \n";
}

std::string envelopeOf(const AddressBlock& b, std::size_t firstWidth) {
  std::string block = "\r\n" + std::string(6, '\n');
  const std::size_t widths[5] = {firstWidth, 34, 34, 34, 18};
  for (int i = 0; i < 5; ++i) addLine(block, 25, b.line[i], widths[i]);
  return block + "\r\f\r";
}

std::string labelOf(const AddressBlock& b) {
  std::string block = "\r\n";
  const std::size_t widths[5] = {35, 35, 34, 34, 18};
  for (int i = 0; i < 5; ++i) addLine(block, 1, b.line[i], widths[i]);
  return block + "\r";
}

enum class Printout { Envelopes, Labels };

std::string blockOf(Printout kind, const Contact& c) {
  const AddressBlock b = addressOf(c, true);
  return kind == Printout::Envelopes ? envelopeOf(b, 35) : labelOf(b);
}

const Report::Section kNul = {std::string(1, '\0')};
const Report::Section kCr = {"\r"};

// Opens the printout with its frame; the label selection has no page header.
Report& openFramed(PrintJob& job, bool header) {
  Report& report = job.open(0, "");
  if (header) report.setHeader([](int) { return kNul; });
  report.setFooter([](int) { return kCr; });
  return report;
}

void printOne(printer::Kind kind, const std::string& block) {
  printOut(kind, [&block](PrintJob& job) { openFramed(job, true).print({block}); });
}

void printSelection(Printout kind) {
  AGD_SEL();
  if (selectionCancelled == 1) return;
  const Window progress = sortingDataWindow();
  AGENDA_DAT.set(CLT_ZIP_KEY);
  Damaged damaged;
  Found found = nextSelected(damaged);
  if (found == Found::Stopped) return;  // stopped before anything was printed
  const printer::Kind printed = kind == Printout::Envelopes ? printer::Kind::Envelope : printer::Kind::Label;
  printOut(printed, [&found, &damaged, kind](PrintJob& job) {
    Report& report = openFramed(job, kind == Printout::Envelopes);
    const bool any = found == Found::Contact;
    if (kind == Printout::Labels && any) report.print(kNul);
    while (found == Found::Contact) {
      report.print({blockOf(kind, CLT)});
      found = nextSelected(damaged);
    }
    if (kind == Printout::Labels && any && found == Found::End) report.print({"\r\r"});
  });
  // After everything else: how many contacts could not be read.
  tellSkipped(damaged);
}

}  // namespace

void AGD_ENVS() { printSelection(Printout::Envelopes); }

void AGD_LBLS() { printSelection(Printout::Labels); }

void AGD_ENVL() { printOne(printer::Kind::Envelope, envelopeOf(addressOf(CLT, true), 40)); }

void AGD_LBL() { printOne(printer::Kind::Label, labelOf(addressOf(CLT, false))); }

}  // namespace kvt::agd
