// Code page 437 to Unicode, as a table.
#include "runtime/base/glyphs.h"

#include <array>
#include <unordered_map>

namespace kvt::glyph {
namespace {

// Controls (0x00-0x1F) and 0x7F are the code page's pictures, as on a PC screen.
constexpr std::array<char32_t, 32> kLow = {U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660',
                                           U'\u2022', U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A',
                                           U'\u266B', U'\u263C', U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6',
                                           U'\u00A7', U'\u25AC', U'\u21A8', U'\u2191', U'\u2193', U'\u2192', U'\u2190',
                                           U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};

// Indexed by the glyph less 0x80; each row comment gives the code of the row's first entry.
constexpr std::array<char32_t, 128> kHigh = {
    // 0x80
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7', U'\u00EA', U'\u00EB',
    U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 0x90
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9', U'\u00FF', U'\u00D6',
    U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // 0xA0
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA', U'\u00BF', U'\u2310',
    U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // 0xB0
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556', U'\u2555', U'\u2563',
    U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // 0xC0
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F', U'\u255A', U'\u2554',
    U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // 0xD0
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B', U'\u256A', U'\u2518',
    U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 0xE0
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4', U'\u03A6', U'\u0398',
    U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // 0xF0
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248', U'\u00B0', U'\u2219',
    U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0'};

const std::unordered_map<char32_t, Glyph>& reverseTable() {
  // Built on the first call and kept, so later lookups only search it.
  static const auto table = [] {
    std::unordered_map<char32_t, Glyph> m;
    // Later assignments overwrite earlier ones, so counting down leaves the lowest glyph where two
    // show the same character.
    for (int g = 255; g >= 0; --g) m[unicodeOf(Glyph(g))] = Glyph(g);
    // Glyph 0 is also pictured as a blank and was stored last, so without this line a space would
    // come back as glyph 0.
    m[U' '] = Blank;
    return m;
  }();
  return table;
}

}  // namespace

char32_t unicodeOf(Glyph g) {
  if (g < 0x20) return kLow[g];
  if (g == 0x7F) return U'\u2302';
  if (g < 0x80) return char32_t(g);
  // Glyph 0x9B, for example, is entry 0x1B, the cent sign U+00A2.
  return kHigh[g - 0x80];
}

Glyph glyphOf(char32_t cp) {
  const auto& t = reverseTable();
  auto it = t.find(cp);
  // A character the code page lacks becomes a question mark, so the way back to Unicode can lose
  // text.
  return it == t.end() ? Glyph('?') : it->second;
}

std::string utf8Of(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    // Two bytes carry 5 and 6 bits: U+00E9 becomes C3 A9.
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: U+2502, a box line, becomes E2 94 82.
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
  return out;
}

std::string toUtf8(std::string_view glyphs) {
  std::string out;
  out.reserve(glyphs.size());
  // The cast to unsigned char matters where char is signed: glyphs from 0x80 up would otherwise be
  // negative.
  for (char c : glyphs) out += utf8Of(unicodeOf(Glyph(static_cast<unsigned char>(c))));
  return out;
}

std::string fromUtf8(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c >> 5) == 6) {
      // The lead byte's high bits give the length, and the mask keeps its share of the code point.
      cp = c & 0x1F;
      len = 2;
    } else if ((c >> 4) == 14) {
      cp = c & 0x0F;
      len = 3;
    } else if ((c >> 3) == 30) {
      cp = c & 0x07;
      len = 4;
    } else {
      // A byte that cannot start a character costs one question mark and one step, so reading
      // resumes at the next byte.
      out += '?';
      ++i;
      continue;
    }
    // A character cut off by the end of the text gives a single question mark for all its
    // remaining bytes.
    if (i + len > s.size()) {
      out += '?';
      break;
    }
    // Each following byte adds six bits: C3 A9 gives 3, then 3 * 64 + 41 = 0xE9, which is stored
    // as glyph 0x82.
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += char(glyphOf(cp));
    i += len;
  }
  return out;
}

}  // namespace kvt::glyph
