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
constexpr look::Place kAt{7, 2};
constexpr int row(int r) { return kAt.row(r); }
constexpr int col(int c) { return kAt.col(c); }

void paint() {
  Screen& s = screen();
  s.box(row(3), col(23), row(10), col(57), BoxStyle::Single, kBase);
  s.shadow(row(3), col(23), row(10), col(57), glyph::LightShade, look::Shadow);
  look::labels({{row(4), col(25), "First Name  :"},
                {row(5), col(25), "Last Name   :"},
                {row(6), col(25), "Keyword     :"},
                {row(7), col(25), "City        :"},
                {row(8), col(25), "State       :"},
                {row(9), col(25), "Country     :"}},
               kBase);
  s.paint(row(18), col(1), 1, 78, attrs::Message);
  look::legend(row(18),
               {{col(2), "F2", true},
                {col(5), "Go           - Select any combination as output criteria -"},
                {col(70), "F10", true},
                {col(74), "Back"}},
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

  Window window(kAt.top, kAt.left, 18, 78, kBase);
  paint();
  Fields f;
  f.hidden(true);  // the first key goes on to the first criterion
  struct Criterion {
    int field;
    void (*take)(const std::string& typed);
  };
  const Criterion criteria[] = {
      {f.entry(row(4), col(38), Picture::text(12), kEntry), [](const std::string& t) { selFirst = t; }},
      {f.entry(row(5), col(38), Picture::text(16), kEntry), [](const std::string& t) { selLast = t; }},
      {f.entry(row(6), col(38), Picture::text(8), kEntry), [](const std::string& t) { selKeyword = t; }},
      {f.entry(row(7), col(38), Picture::text(18), kEntry), [](const std::string& t) { selCity = t; }},
      {f.entry(row(8), col(38), Picture::text(2), kEntry), [](const std::string& t) { selState = t; }},
      {f.entry(row(9), col(38), Picture::text(18), kEntry), [](const std::string& t) { selCountry = t; }},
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
