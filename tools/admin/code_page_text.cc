// Code-page text to UTF-8 and back, by the screen's table (glyphs.h).
#include "tools/admin/code_page_text.h"

#include <array>
#include <cstdio>

#include "runtime/base/glyphs.h"

namespace kvt::admin {
namespace {

// Both directions turn at 0x80: a byte below it has the same value in UTF-8 and in the code page.
bool asItself(unsigned char c) { return c < 0x80; }

// Built on the first call and kept for the life of the program; appendUtf8 indexes it by byte
// value, so the index must be an unsigned char.
const std::array<std::string, 256>& utf8Forms() {
  static const auto forms = [] {
    std::array<std::string, 256> f;
    for (int b = 0; b < 256; ++b) {
      const auto c = static_cast<unsigned char>(b);
      // ASCII bypasses the glyph table, which has pictures for control bytes; through it a tab or
      // LF would come out as a picture.
      f[c] = asItself(c) ? std::string(1, static_cast<char>(c)) : glyph::utf8Of(glyph::unicodeOf(c));
    }
    return f;
  }();
  return forms;
}

// Pads to four hex digits, so 0xE9 gives U+00E9. Eight digits, the most 32 bits need, still fit in
// name.
std::string codePointName(char32_t cp) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
  return name;
}

}  // namespace

// Copies stretches of ASCII whole and breaks them only at a byte from 0x80 up. For the bytes 'a',
// 0x82, 'b' it appends "a", then the form of 0x82, sets run to 2, and the append after the loop
// adds "b".
void appendUtf8(std::string& out, std::string_view codePage) {
  const auto& forms = utf8Forms();
  std::size_t run = 0;  // start of the bytes written as themselves
  for (std::size_t i = 0; i < codePage.size(); ++i) {
    const auto c = static_cast<unsigned char>(codePage[i]);
    if (asItself(c)) continue;
    out.append(codePage.data() + run, i - run);
    out += forms[c];
    run = i + 1;
  }
  out.append(codePage.data() + run, codePage.size() - run);
}

std::string utf8Text(std::string_view codePage) {
  std::string out;
  out.reserve(codePage.size());
  appendUtf8(out, codePage);
  return out;
}

// Accounts for exactly one byte, whatever sequence it seemed to start: one '?' and one column.
void Utf8Decoder::invalid(unsigned char byte, std::string& out) {
  char what[96];
  std::snprintf(what, sizeof what, "byte 0x%02X is not UTF-8 (import --bytes reads a file of code-page bytes)", byte);
  problem_(line_, column_, what);
  out += '?';
  ++column_;
  start_ = false;
}

void Utf8Decoder::character(char32_t cp, std::string& out) {
  if (start_) {
    start_ = false;
    // Returns before the column moves, so the first real character is still column 1. A later
    // U+FEFF is looked up like any other character.
    if (cp == 0xFEFF) return;  // a byte-order mark
  }
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (const glyph::Glyph g = glyph::glyphOf(cp); g >= 0x80) {
    // A character of the bytes above ASCII (the screen's pictures of control
    // bytes, and characters it lacks, give a byte below).
    out += static_cast<char>(g);
  } else {
    problem_(line_, column_, "\"" + glyph::utf8Of(cp) + "\" (" + codePointName(cp) + ") is not in code page 437");
    out += '?';
  }
  if (cp == '\n') {
    ++line_;
    column_ = 1;
  } else {
    ++column_;
  }
}

// A malformed sequence costs only its first byte, so the bytes after it are tried afresh: E2 41
// gives '?' and then 'A'.
std::size_t Utf8Decoder::one(std::string_view s, std::string& out, bool atEnd) {
  const auto c = static_cast<unsigned char>(s[0]);
  std::size_t len;
  char32_t cp, least;
  if (c < 0x80) {
    character(c, out);
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    len = 2, cp = c & 0x1F, least = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, cp = c & 0x0F, least = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, cp = c & 0x07, least = 0x10000;
  } else {
    // 0x80-0xBF only continue a character, 0xC0 and 0xC1 could only begin overlong forms, and 0xF5
    // up would pass U+10FFFF.
    invalid(c, out);
    return 1;
  }
  for (std::size_t k = 1; k < len; ++k) {
    if (k >= s.size()) {
      if (!atEnd) return 0;
      invalid(c, out);
      return 1;
    }
    const auto d = static_cast<unsigned char>(s[k]);
    if ((d & 0xC0) != 0x80) {
      invalid(c, out);
      return 1;
    }
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xE9.
    cp = (cp << 6) | (d & 0x3F);
  }
  // Refuses overlong forms (E0 80 AF gives 0x2F, below 0x800), surrogates, and values past the
  // last code point (F4 90 80 80 gives 0x110000).
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    invalid(c, out);
    return 1;
  }
  character(cp, out);
  return len;
}

void Utf8Decoder::decode(std::string_view piece, std::string& out) {
  std::size_t i = 0;
  while (!pending_.empty()) {  // first the character cut off at the end of the last piece
    std::string s = pending_ + std::string(piece.substr(0, 4));
    const std::size_t n = one(s, out, false);
    if (n == 0) {  // still cut off: piece was shorter than the rest of it
      pending_ = std::move(s);
      return;
    }
    if (n >= pending_.size()) {
      // n counts the pending bytes too. With E2 pending and a piece starting 82 AC, n is 3 and the
      // piece is resumed at 2.
      i = n - pending_.size();
      pending_.clear();
    } else {
      // The pending start proved malformed; its remaining bytes go round the loop again before the
      // piece is touched.
      pending_.erase(0, n);
    }
  }
  const char* p = piece.data();
  const std::size_t size = piece.size();
  while (i < size) {
    std::size_t j = i;
    std::size_t lastLf = std::string_view::npos;
    // ASCII runs do not go through character(), so this path must keep line_, column_ and start_
    // in step itself.
    while (j < size && static_cast<unsigned char>(p[j]) < 0x80) {
      if (p[j] == '\n') {
        ++line_;
        lastLf = j;
      }
      ++j;
    }
    if (j > i) {
      out.append(p + i, j - i);
      // After a line feed the column counts from it: for "ab\ncd" lastLf is 2 and j is 5, so the
      // next character is column 3.
      column_ = lastLf == std::string_view::npos ? column_ + static_cast<int>(j - i) : static_cast<int>(j - lastLf);
      start_ = false;
      i = j;
      continue;
    }
    const std::size_t n = one(piece.substr(i), out, false);
    if (n == 0) {
      pending_.assign(piece.substr(i));
      return;
    }
    i += n;
  }
}

// However many bytes are pending, they make one problem, named by the first byte, and one '?'.
void Utf8Decoder::finish(std::string& out) {
  if (pending_.empty()) return;
  invalid(static_cast<unsigned char>(pending_[0]), out);
  pending_.clear();
}

}  // namespace kvt::admin
