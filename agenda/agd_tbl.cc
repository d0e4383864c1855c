// AGENDA: the contact table ("R O L O D E X"). The contacts are listed by last
// name, then first name, through a name list in memory built from the whole
// file (name_list.h): AGENDA.DAT has no key on the name. Adds, changes and
// deletes made through the form put the one entry concerned in its place; the
// list is built again from the file only when a contact cannot be read any more.
#include <string>

#include "agenda/agenda.h"
#include "agenda/dial.h"
#include "agenda/name_list.h"
#include "runtime/screen/window.h"
#include "shared/browse.h"
#include "shared/handover.h"
#include "shared/look.h"
#include "shared/program.h"
#include "shared/status_line.h"

namespace kvt::agd {
namespace {

const Attr kBase{Color::White, Color::Blue};
const Attr kBox{Color::Black, Color::LightGrey};
const Attr kHeading{Color::Blue, Color::LightGrey};
const Attr kEdge{Color::Black, Color::Blue};
const Attr kLocator{Color::Yellow, Color::Blue};
// The bar stands out from the list's black on white.
const Attr kBar{Color::White, Color::Black};

constexpr int kLocatorSize = 16;
// The list's area on the screen.
constexpr ListArea kArea{9, 10, 11, 1, 61};

// One list line: the name, and both telephone numbers.
void showContact(int row) {
  static const Picture kPhone = Picture::pattern("(###)###-####").blankWhenZero();
  std::string name = std::string(CLT.LAST.trimmed()) + " " + std::string(CLT.FIRST.view());
  display(row, 11, Picture::text(29), name, kBox);
  display(row, 42, kPhone, CLT.PHONE1.raw(), kBox);
  display(row, 57, kPhone, CLT.PHONE2.raw(), kBox);
}

void drawTable() {
  Screen& s = screen();
  look::triangleBand(1, 31, 30, "R O L O D E X", 35);
  // Unlike the other programs' bands, this one is bright white like its title.
  s.paint(1, 1, 1, Screen::kCols, Attr{Color::White, Color::Black});
  s.fill(2, 1, 22, Screen::kCols, glyph::Blank, kBase);
  s.box(2, 1, 23, 80, BoxStyle::Double, kBase);
  s.text(3, 10, "Name:", kBase);
  // The list's box: one column out of its area on each side, one row below it.
  const int left = kArea.left - 1, bottom = kArea.bottom() + 1, right = kArea.right() + 1;
  s.fill(6, left, bottom - 6 + 1, right - left + 1, glyph::Blank, kBox);
  s.box(6, left, bottom, right, BoxStyle::Single, kBox);
  s.fill(7, 72, 14, 1, glyph::FullBlock, kEdge);
  s.fill(21, 10, 1, 63, glyph::UpperHalf, kEdge);
  s.paint(7, 11, 1, 58, kHeading);
  s.text(7, 11, "Name", kHeading);
  s.text(7, 42, "Phone 1", kHeading);
  s.text(7, 57, "Phone 2", kHeading);
  s.fill(8, 11, 1, 29, glyph::DH, kBox);
  s.fill(8, 42, 1, 13, glyph::DH, kBox);
  s.fill(8, 57, 1, 13, glyph::DH, kBox);
  for (int col : {2, 79}) {
    s.fill(8, col, 11, 1, glyph::MediumShade, kBase);
    s.put(9, col, glyph::ArrowDown, kBox);
    s.put(19, col, glyph::ArrowUp, kBox);
  }
  s.fill(24, 1, 1, Screen::kCols, glyph::Blank, look::LegendText);
  look::legend(24, {{2, "Ins", true},
                    {6, "Add"},
                    {10, "Enter", true},
                    {16, "Select"},
                    {23, "Del", true},
                    {27, "Delete"},
                    {35, "F4", true},
                    {38, "Dial 1"},
                    {45, "F6", true},
                    {48, "Dial 2"},
                    {56, "F7", true},
                    {59, "Lbls"},
                    {64, "F8", true},
                    {67, "Envls"},
                    {73, "F9", true},
                    {76, "Ltrs"}});
  paintStatusRow();
}

// F4 and F6: the highlighted contact's first or second number.
void dial(Key k) {
  if (k == Key::F4) {
    DIAL_PHONE = CLT.PHONE1;
    DIAL_NAME = std::string(CLT.LAST.trimmed()) + ", " + std::string(CLT.FIRST.view());
  } else {
    DIAL_PHONE = CLT.PHONE2;
    DIAL_NAME = std::string(CLT.FIRST.trimmed()) + " " + std::string(CLT.LAST.view());
  }
  if (!dialable(DIAL_PHONE)) return;
  COMM1();
  requestCode = kRequestDone;
}

Browse::After ownKey(Browse& table, Key k) {
  const bool dialKey = k == Key::F4 || k == Key::F6;
  if (!dialKey && !table.listHasFocus()) return Browse::After::Next;
  if (Status st = table.readHighlighted(); !st) {
    // Another station deleted the contact: the list is built again.
    messageLine = st.text();
    return Browse::After::Reload;
  }
  if (dialKey) {
    dial(k);
    return Browse::After::Refill;
  }
  // The printouts: the list, always in order, keeps it; the highlighted
  // contact is found again and shown on the first line when the printout returns.
  if (k == Key::F7) AGD_LBLS();
  if (k == Key::F8) AGD_ENVS();
  if (k == Key::F9) {
    AGD_SEL();
    MAIL_MERGE();
  }
  return Browse::After::Refind;
}

void runTable() {
  Window table = Window::fullScreen(attrs::Normal);
  screen().hideCursor();
  drawTable();
  NameList names;
  Browse browse({
      .file = &AGENDA_DAT,
      .memory = &names,
      .list = kArea,
      .bar = kBar,
      .showLine = showContact,
      .locator = Browse::Locator{kLocatorSize, 3, 16, kLocator},
      .form = AGD_UPD,
      .clearMessageEachKey = true,
      .ownKeys = {Key::F4, Key::F6, Key::F7, Key::F8, Key::F9},
      .ownKey = ownKey,
      .leave = [](Browse&) { return Browse::Exit::Leave; },
      .whenEmpty = [](Browse&) { return Browse::Exit::Leave; },
      .lost = [](Browse&, const Status& st) { messageLine = st.text(); },
  });
  browse.run();
}

}  // namespace

void AGENDA() {
  registerShowTime();
  // A printout abandoned (printer not ready) starts the table again.
  atRestartPoint(runTable);
  handOver({"Loading MAIN MENU", 31, 49}, "KVT_MNU");
}

}  // namespace kvt::agd
