// MAIL_MERGE: form letters. The user names a plain-text letter file (a path and
// a name, joined as typed); the letter is printed once per contact, its field
// codes replaced by the contact's address lines and salutation, one letter per
// page (each followed by FF CR). With the single-letter flag at kSingleLetter
// (the contact form's F9) one letter for the contact in the buffer; otherwise
// one for every contact the criteria select, in ZIP order, until F10 or Esc.
//
// Field codes: "##", a code character and a digit, always four bytes consumed.
// "@" with 1 to 4 prints that address line without trailing blanks, "&" with 1
// the salutation without trailing blanks and a comma; every other code prints
// nothing. A "#" followed by anything but "#" prints both; a "#" as the last
// byte prints nothing. The escape state starts clear for every letter, so the
// end of one letter never reaches into the next.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "agenda/agenda.h"
#include "agenda/criteria.h"
#include "runtime/print/report.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/console.h"
#include "runtime/screen/window.h"
#include "runtime/store/bytefile.h"
#include "shared/look.h"
#include "shared/print_frame.h"

namespace kvt::agd {
namespace {

const Attr kBox{Color::LightGrey, Color::Red};
const Attr kEntry{Color::Black, Color::LightGrey};

// The letter window's layout is counted from its top-left cell at screen row 8, column 1.
constexpr Place kAt{8, 1};

// The last letter chosen, kept from call to call.
Str<20> letterPath;
Str<12> letterName;

// The full name: the path and the name without trailing blanks, nothing put
// between them; a backslash in the path separates directories.
std::string fullName() {
  std::string path(letterPath.trimmed());
  for (char& c : path)
    if (c == '\\') c = '/';
  return path + std::string(letterName.trimmed());
}

void paintLetterWindow() {
  Screen& s = screen();
  s.fill(kAt.row(1), kAt.col(22), 8, 38, glyph::Blank, kBox);
  s.put(kAt.row(1), kAt.col(22), glyph::STL, kBox);
  s.fill(kAt.row(1), kAt.col(23), 1, 36, glyph::SH, kBox);
  s.put(kAt.row(1), kAt.col(59), glyph::SDTR, kBox);
  s.fill(kAt.row(2), kAt.col(22), 6, 1, glyph::SV, kBox);
  s.fill(kAt.row(2), kAt.col(59), 6, 1, glyph::DV, kBox);
  s.put(kAt.row(8), kAt.col(22), glyph::DSBL, kBox);
  s.fill(kAt.row(8), kAt.col(23), 1, 36, glyph::DH, kBox);
  s.put(kAt.row(8), kAt.col(59), glyph::DBR, kBox);
  s.shadow(kAt.row(1), kAt.col(22), kAt.row(8), kAt.col(59), glyph::MediumShade, look::Shadow);
  look::labels({{kAt.row(2), kAt.col(27), "Select Letter for Mail-Merge"},
                {kAt.row(5), kAt.col(25), "Letter Path"},
                {kAt.row(6), kAt.col(32), "Name"}},
               kBox);
  s.fill(kAt.row(3), kAt.col(25), 1, 32, glyph::DH, kBox);
  s.fill(kAt.row(17), 1, 1, Screen::kCols, glyph::Blank, attrs::Message);
  look::legend(kAt.row(17), {{kAt.col(37), "Esc", true}, {kAt.col(41), "Exit"}}, attrs::Message);
}

// Asks for the letter in the letter window until one opens (true, the file
// open) or Esc (false).
bool chooseLetter(ByteFile& letter) {
  paintLetterWindow();
  screen().hideCursor();
  Fields f;
  const int path = f.entry(kAt.row(5), kAt.col(37), Picture::text(20), kEntry);
  const int name = f.entry(kAt.row(6), kAt.col(37), Picture::text(12), kEntry);
  f.setText(path, letterPath.view());
  f.setText(name, letterName.view());
  f.alert(Key::Esc);
  for (;;) {
    const Key k = f.accept();
    letterPath = f.text(path);
    letterName = f.text(name);
    if (k == Key::Esc) return false;
    if (f.field() != name) continue;  // the path goes on to the name
    if (letter.open(fullName())) return true;
    letterName.clear();
    f.setText(name, letterName.view());
    f.showAll();
    f.select(name);
  }
}

// The contact's address lines and salutation, each at most 30 characters.
struct Addressee {
  Str<30> line[4];
  Str<30> salutation;
};

std::string digits(Long value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, int(value));
  return text;
}

Addressee addresseeOf(const Contact& c) {
  Addressee a;
  a.salutation = std::string(c.TITLE.trimmed()) + " " + std::string(c.FIRST.trimmed()) + " " + c.LAST.str();
  a.line[0] = a.salutation;
  a.line[1] = c.COMPANY.view();
  a.line[2] = c.ADDRESS.view();
  std::string city = std::string(c.CITY.trimmed()) + ", " + c.STATE.str() + " " + digits(c.ZIP, 5);
  if (c.ZIP4 != 0) city += "-" + digits(c.ZIP4, 4);
  a.line[3] = city;
  return a;
}

// What a field code prints.
std::string fieldCode(const Addressee& a, char code, char digit) {
  if (code == '@' && digit >= '1' && digit <= '4') return std::string(a.line[digit - '1'].trimmed());
  if (code == '&' && digit == '1') return std::string(a.salutation.trimmed()) + ",";
  return "";
}

// The letter's text with the field codes replaced for the contact.
std::string mergeLetter(std::string_view text, const Contact& contact) {
  const Addressee a = addresseeOf(contact);
  const auto at = [text](std::size_t i) { return i < text.size() ? text[i] : ' '; };
  std::string out;
  out.reserve(text.size() + 64);
  bool escape = false;  // a "#" has just been read; clear at the start of every letter
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char b = text[i];
    if (escape) {
      escape = false;
      if (b == '#') {
        out += fieldCode(a, at(i + 1), at(i + 2));
        i += 2;
      } else {
        out += '#';
        out += b;
      }
    } else if (b == '#') {
      escape = true;
    } else {
      out += b;
    }
  }
  return out;
}

// The letter's bytes as the file holds them now, up to the size taken at the open.
std::string readLetter(ByteFile& letter, std::int64_t size) {
  std::string text(std::size_t(size), '\0');
  if (size > 0 && !letter.get(1, text.data(), text.size())) text.clear();
  return text;
}

std::int64_t sizeOf(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 ? std::int64_t(st.st_size) : 0;
}

void showWorking() {
  Screen& s = screen();
  s.text(24, 34, "...", attrs::Message.blinking());
  s.text(24, 38, "Working", attrs::Message);
  s.text(24, 46, "...", attrs::Message.blinking());
}

// Puts the single-letter flag back to 0 however MAIL_MERGE ends.
struct FlagReset {
  ~FlagReset() { singleLetter = 0; }
};

}  // namespace

void MAIL_MERGE() {
  const FlagReset reset;
  // The letter window stays while the letters print.
  const Window window(kAt, 17, Screen::kCols);
  ByteFile letter;
  if (!chooseLetter(letter)) return;
  const std::int64_t size = sizeOf(fullName());
  const bool single = singleLetter == kSingleLetter;
  Damaged damaged;
  printOut(printer::Kind::Letter, [&](PrintJob& job) {
    Window working(24, 1, 1, Screen::kCols, attrs::Message);
    showWorking();
    console::present();  // seen while the letters print, not at the next wait
    Report& report = job.open(0, "");
    const auto print = [&] { report.print({mergeLetter(readLetter(letter, size), CLT) + "\f\r"}); };
    if (single) {
      print();
      return;
    }
    AGENDA_DAT.set(CLT_ZIP_KEY);
    while (nextSelected(damaged) == Found::Contact) print();
  });
  // After everything else: how many contacts could not be read.
  tellSkipped(damaged);
}

}  // namespace kvt::agd
