// Pages drawn with cairo: the font is found once through fontconfig, its glyph
// for each code-page byte looked up once, and a page is drawn as runs of
// characters that share a line and a style, one cairo call per run.
#include "runtime/print/page_render.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "runtime/base/glyphs.h"

namespace kvt::render {
namespace {

using escp::kUnitsPerInch;
using escp::Mark;
using escp::Script;
using escp::Style;

constexpr double kLine = kUnitsPerInch / 6.0;  // the height a character is drawn for
// Sideways shift per unit of height, so an upright stem leans by about 11 degrees.
constexpr double kItalicSlant = 0.2;
constexpr double kScriptScale = 2.0 / 3.0;
constexpr const char* kFamily = "DejaVu Sans Mono";

// One face of the font and what was measured of it at size 1.
struct Face {
  cairo_font_face_t* face = nullptr;
  // An entry stays 0, the font's missing-glyph index, when the byte's character did not map to
  // exactly one glyph.
  std::array<unsigned long, 256> glyphOf{};  // the glyph index of each code-page byte
};

// One instance lives in font(). The numbers are fractions of the font size; the defaults only
// stand until font() measures the regular face, whose metrics then place the bold face too.
struct Font {
  Face regular, bold;
  std::string family;
  double advance = 0.6;  // of a character, at size 1
  double ascent = 0.9, descent = 0.25;
  std::string error;  // why there is no font, when there is none
};

// The fontconfig match for the family and weight; null when the font found is
// not monospaced, unless it is the family asked for by name.
FcPattern* match(const char* family, int weight, bool anyMonospace) {
  FcPattern* want = FcPatternCreate();
  FcPatternAddString(want, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(want, FC_WEIGHT, weight);
  FcPatternAddInteger(want, FC_SLANT, FC_SLANT_ROMAN);
  if (anyMonospace) FcPatternAddInteger(want, FC_SPACING, FC_MONO);
  // Both substitutions must run before FcFontMatch: the first applies the configured aliases and
  // rules, the second fills in what the pattern leaves open.
  FcConfigSubstitute(nullptr, want, FcMatchPattern);
  FcDefaultSubstitute(want);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, want, &result);
  FcPatternDestroy(want);
  if (!found) return nullptr;
  FcChar8* name = nullptr;
  int spacing = FC_PROPORTIONAL;
  FcPatternGetString(found, FC_FAMILY, 0, &name);
  FcPatternGetInteger(found, FC_SPACING, 0, &spacing);
  // FcFontMatch gives the nearest font even when the family is missing, so the name that came back
  // has to be compared with the one asked for.
  const bool asked = name && std::string_view(reinterpret_cast<const char*>(name)) == family;
  const bool acceptable = spacing == FC_MONO || (asked && !anyMonospace);
  if (!acceptable) {
    FcPatternDestroy(found);
    return nullptr;
  }
  return found;
}

// Loads one face and its glyph table; false when fontconfig finds no font.
bool load(Face& f, int weight, std::string* family) {
  FcPattern* p = match(kFamily, weight, false);
  if (!p) p = match("monospace", weight, true);
  if (!p) return false;
  FcChar8* name = nullptr;
  // The name points into the pattern, so it is copied before the pattern is destroyed. Only an
  // empty family is filled: the regular face, loaded first, names it, and a bold face from another
  // family does not change it.
  if (FcPatternGetString(p, FC_FAMILY, 0, &name) == FcResultMatch && family->empty())
    *family = reinterpret_cast<const char*>(name);
  f.face = cairo_ft_font_face_create_for_pattern(p);
  FcPatternDestroy(p);
  if (cairo_font_face_status(f.face) != CAIRO_STATUS_SUCCESS) return false;

  // Glyph indices do not depend on size, so identity matrices are enough for the lookup.
  cairo_matrix_t unit, identity;
  cairo_matrix_init_identity(&unit);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_scaled_font_t* sf = cairo_scaled_font_create(f.face, &unit, &identity, options);
  cairo_font_options_destroy(options);
  for (int b = 0; b < 256; ++b) {
    const std::string utf8 = glyph::utf8Of(glyph::unicodeOf(glyph::Glyph(b)));
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(sf, 0, 0, utf8.data(), int(utf8.size()), &glyphs, &count, nullptr, nullptr,
                                         nullptr) == CAIRO_STATUS_SUCCESS &&
        count == 1)
      f.glyphOf[std::size_t(b)] = glyphs[0].index;
    // Still null when the conversion failed, which cairo_glyph_free accepts.
    cairo_glyph_free(glyphs);
  }
  cairo_scaled_font_destroy(sf);
  return true;
}

const Font& font() {
  static Font font;
  static std::once_flag once;
  // The lambda returns normally on failure, so the attempt is spent: there is no second try, and
  // each later call throws the same stored error.
  std::call_once(once, [] {
    if (!FcInit()) {
      font.error = "fontconfig cannot be initialised";
      return;
    }
    if (!load(font.regular, FC_WEIGHT_REGULAR, &font.family) || !load(font.bold, FC_WEIGHT_BOLD, &font.family)) {
      font.error = "no monospaced font found through fontconfig (install fonts-dejavu-core)";
      return;
    }
    // Measured large and unhinted: hinting would round the metrics to whole units.
    constexpr double kSize = 1000;
    cairo_matrix_t size, identity;
    cairo_matrix_init_scale(&size, kSize, kSize);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_scaled_font_t* sf = cairo_scaled_font_create(font.regular.face, &size, &identity, options);
    cairo_font_options_destroy(options);
    cairo_font_extents_t fe;
    cairo_scaled_font_extents(sf, &fe);
    // In a monospaced font one character's advance stands for all of them, so 'M' is measured
    // alone.
    cairo_glyph_t m = {font.regular.glyphOf['M'], 0, 0};
    cairo_text_extents_t te;
    cairo_scaled_font_glyph_extents(sf, &m, 1, &te);
    cairo_scaled_font_destroy(sf);
    // placementOf divides by the advance, so a zero must not replace the default. An x_advance of
    // 602 at size 1000 is stored as 0.602.
    if (te.x_advance > 0) font.advance = te.x_advance / kSize;
    font.ascent = fe.ascent / kSize;
    font.descent = fe.descent / kSize;
  });
  if (!font.error.empty()) throw Error(font.error);
  return font;
}

// A cairo context or surface keeps its first error and ignores later drawing, so callers check
// once after a series of calls.
void check(cairo_status_t status, const char* what) {
  if (status != CAIRO_STATUS_SUCCESS) throw Error(std::string(what) + ": " + cairo_status_to_string(status));
}

// Where and how big a style's glyphs are drawn on a line whose top is y.
struct Placement {
  cairo_matrix_t matrix;
  double baseline;   // from the line's top
  double underline;  // from the line's top
};

Placement placementOf(const Style& s, const Font& f) {
  // Taken from the 10 cpi width whatever the style's pitch, which keeps the height constant. With
  // an advance of 0.6 it is 108 / 0.6 = 180 units.
  const double em = kUnitsPerInch / 10.0 / f.advance;  // the height of every character
  const double height = (f.ascent + f.descent) * em;
  // Centres ascent plus descent on the line, and goes negative when they are taller than it: 0.9 +
  // 0.25 at 180 is 207 units, so top is (180 - 207) / 2 = -13.5.
  const double top = (kLine - height) / 2;
  // Width and height scale apart: at an advance of 0.6, a condensed 63-unit character gets sx 105
  // and a double-width 216-unit one 360, both with sy 180.
  double sx = s.advance() / f.advance, sy = em;
  if (s.doubleHeight) sy *= 2;
  if (s.script != Script::Normal) {
    sx *= kScriptScale;
    sy *= kScriptScale;
  }
  Placement p;
  // Cairo's y grows downwards, so the negative shear moves the parts above the baseline to the
  // right. It scales with sy, not sx, so the slant is the same at every pitch.
  cairo_matrix_init(&p.matrix, sx, 0, s.italic ? -kItalicSlant * sy : 0, sy, 0, 0);
  // A subscript keeps the bottom of a full-size character and everything else keeps its top. With
  // the figures above the baselines are 148.5 normal, 94.5 superscript and 163.5 subscript; double
  // height gives 310.5, growing downwards.
  if (s.script == Script::Sub) p.baseline = top + height - f.descent * sy;
  else p.baseline = top + f.ascent * sy;
  p.underline = p.baseline + f.descent * sy * 0.5;
  return p;
}

// Draws one page's marks on cr, whose user space is the sheet in units.
void drawPage(cairo_t* cr, const escp::Document& doc, const escp::Page& page, bool asText) {
  const Font& f = font();
  // pdf() draws every page on one context, so without the save and restore the offset would add up
  // from page to page.
  cairo_save(cr);
  cairo_translate(cr, doc.paper.left, doc.paper.top);
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string text;
  const std::vector<Mark>& marks = page.marks;
  // A run joins neighbours in print order and nothing is sorted, so overprinted characters keep
  // their order. Gaps within a run do no harm, because each glyph is placed from its own mark's x.
  for (std::size_t i = 0; i < marks.size();) {
    const Style& s = marks[i].style;
    const int y = marks[i].y;
    std::size_t end = i + 1;
    while (end < marks.size() && marks[end].y == y && marks[end].style == s) ++end;

    const Placement p = placementOf(s, f);
    const Face& face = s.bold ? f.bold : f.regular;
    const Rgb ink = colourOf(s.colour);
    cairo_set_source_rgb(cr, ink.r / 255.0, ink.g / 255.0, ink.b / 255.0);
    cairo_set_font_face(cr, face.face);
    cairo_set_font_matrix(cr, &p.matrix);
    glyphs.clear();
    clusters.clear();
    text.clear();
    for (std::size_t k = i; k < end; ++k) {
      const Mark& m = marks[k];
      // Added before blanks are skipped, so that underlined blanks are ruled too. The rectangles
      // only collect in the path here.
      if (s.underline) cairo_rectangle(cr, m.x, y + p.underline, s.advance(), kLine / 24);
      if (m.glyph == ' ' || m.glyph == 0xFF) continue;
      glyphs.push_back({face.glyphOf[m.glyph], double(m.x), y + p.baseline});
      if (asText) {
        const std::string utf8 = glyph::utf8Of(glyph::unicodeOf(m.glyph));
        text += utf8;
        // Each cluster ties its UTF-8 bytes to one glyph, {3, 1} for a three-byte character.
        // Together the clusters must cover text and glyphs exactly, or cairo reports an error.
        clusters.push_back({int(utf8.size()), 1});
      }
    }
    // Fills the whole run's rules in its ink and clears the path, so none carry over to the next
    // run.
    if (s.underline) cairo_fill(cr);
    if (!glyphs.empty()) {
      if (asText)
        cairo_show_text_glyphs(cr, text.data(), int(text.size()), glyphs.data(), int(glyphs.size()), clusters.data(),
                               int(clusters.size()), cairo_text_cluster_flags_t(0));
      else cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    }
    i = end;
  }
  cairo_restore(cr);
}

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// Uses the same unhinted settings as the measurement in font(), so that drawn glyphs keep the
// proportions placementOf reckons with. Call it before drawing.
void useExactMetrics(cairo_t* cr) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

}  // namespace

Rgb colourOf(escp::Colour c) {
  switch (c) {
    case escp::Colour::Black: return {0, 0, 0};
    case escp::Colour::Magenta: return {204, 0, 128};
    case escp::Colour::Cyan: return {0, 140, 204};
    case escp::Colour::Violet: return {102, 51, 166};
    case escp::Colour::Yellow: return {217, 178, 0};
    case escp::Colour::Red: return {204, 13, 13};
    case escp::Colour::Green: return {0, 140, 51};
  }
  // Reached only by a value outside the enumeration.
  return {0, 0, 0};
}

// Loads the font on first use, so PdfSink::status() can call it to learn whether drawing is
// possible before anything is printed.
std::string fontFamily() { return font().family; }

std::string pdf(const escp::Document& doc) {
  font();
  // Declared before the surface, and so destroyed after it: cairo may still write through append
  // while the surface is being destroyed.
  std::string out;
  // One unit is 1/15 point: US Letter's 9180 units across become 612 points.
  const double toPoints = 72.0 / kUnitsPerInch;
  Surface surface(cairo_pdf_surface_create_for_stream(append, &out, doc.paper.points[0], doc.paper.points[1]));
  check(cairo_surface_status(surface.get()), "PDF surface");
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "kvt-print");
  Context cr(cairo_create(surface.get()));
  cairo_scale(cr.get(), toPoints, toPoints);
  useExactMetrics(cr.get());
  for (const escp::Page& page : doc.pages) {
    drawPage(cr.get(), doc, page, true);
    cairo_show_page(cr.get());
  }
  check(cairo_status(cr.get()), "PDF drawing");
  cr.reset();
  // The end of the PDF is written to out only here, so out is incomplete before this call and the
  // status is checked again after it.
  cairo_surface_finish(surface.get());
  check(cairo_surface_status(surface.get()), "PDF output");
  return out;
}

std::string png(const escp::Document& doc, std::size_t page, double dpi) {
  font();
  const double scale = dpi / kUnitsPerInch;
  // US Letter at 100 dpi gives 850 x 1100 pixels.
  const int w = int(std::lround(doc.paper.width * scale)), h = int(std::lround(doc.paper.height * scale));
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
  check(cairo_surface_status(surface.get()), "image surface");
  Context cr(cairo_create(surface.get()));
  // A new image surface starts as zeros, which is black in RGB24, so the paper has to be painted.
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  cairo_scale(cr.get(), scale, scale);
  useExactMetrics(cr.get());
  // A page number past the end makes at() throw std::out_of_range, not Error.
  drawPage(cr.get(), doc, doc.pages.at(page), false);
  check(cairo_status(cr.get()), "image drawing");
  cr.reset();
  std::string out;
  check(cairo_surface_write_to_png_stream(surface.get(), append, &out), "PNG output");
  return out;
}

}  // namespace kvt::render
