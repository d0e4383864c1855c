// AGD_SEL: which contacts a bulk printout is for. Six criteria in a window over
// the contact table; F2 takes them as they stand, F10 leaves with the cancel
// flag set. The criteria start blank on every call and keep what was typed,
// also after F10 (criteria.h).
#include "agenda/agenda.h"
#include "agenda/criteria.h"
#include "runtime/screen/accept.h"
#include "runtime/screen/window.h"
#include "shared/look.h"

namespace kvt::agd {
namespace {

const Attr kBase{Color::LightGrey, Color::Red};
const Attr kEntry{Color::Black, Color::LightGrey};

// The window's layout is counted from its top-left cell at screen row 7, column 2.
constexpr Place kAt{7, 2};

void paint() {
  Screen& s = screen();
  s.box(kAt.row(3), kAt.col(23), kAt.row(10), kAt.col(57), BoxStyle::Single, kBase);
  s.shadow(kAt.row(3), kAt.col(23), kAt.row(10), kAt.col(57), glyph::LightShade, look::Shadow);
  look::labels({{kAt.row(4), kAt.col(25), "First Name  :"},
                {kAt.row(5), kAt.col(25), "Last Name   :"},
                {kAt.row(6), kAt.col(25), "Keyword     :"},
                {kAt.row(7), kAt.col(25), "City        :"},
                {kAt.row(8), kAt.col(25), "State       :"},
                {kAt.row(9), kAt.col(25), "Country     :"}},
               kBase);
  s.paint(kAt.row(18), kAt.col(1), 1, 78, attrs::Message);
  look::legend(kAt.row(18),
               {{kAt.col(2), "F2", true},
                {kAt.col(5), "Go           - Select any combination as output criteria -"},
                {kAt.col(70), "F10", true},
                {kAt.col(74), "Back"}},
               attrs::Message);
}

}  // namespace

void AGD_SEL() {
  selFirst.clear();
  selLast.clear();
  selKeyword.clear();
  selCity.clear();
  selState.clear();
  selCountry.clear();
  selectionCancelled = 0;

  Window window(kAt, 18, 78, kBase);
  paint();
  Fields f;
  f.hidden(true);  // the first key goes on to the first criterion
  struct Criterion {
    int field;
    void (*take)(const std::string& typed);
  };
  const Criterion criteria[] = {
      {f.entry(kAt.row(4), kAt.col(38), Picture::text(12), kEntry), [](const std::string& t) { selFirst = t; }},
      {f.entry(kAt.row(5), kAt.col(38), Picture::text(16), kEntry), [](const std::string& t) { selLast = t; }},
      {f.entry(kAt.row(6), kAt.col(38), Picture::text(8), kEntry), [](const std::string& t) { selKeyword = t; }},
      {f.entry(kAt.row(7), kAt.col(38), Picture::text(18), kEntry), [](const std::string& t) { selCity = t; }},
      {f.entry(kAt.row(8), kAt.col(38), Picture::text(2), kEntry), [](const std::string& t) { selState = t; }},
      {f.entry(kAt.row(9), kAt.col(38), Picture::text(18), kEntry), [](const std::string& t) { selCountry = t; }},
  };
  const int end = f.hidden();
  f.showAll();
  f.alert(Key::F10);
  f.alert(Key::F2);

  Key last = Key::None;
  while (f.current() != end && last != Key::F2) {
    last = f.accept();
    for (const Criterion& c : criteria) c.take(f.text(c.field));
    if (last == Key::F10) {
      selectionCancelled = 1;
      break;
    }
  }
}

}  // namespace kvt::agd
