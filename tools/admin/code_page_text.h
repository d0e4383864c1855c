// The suite's texts are code-page bytes (code page 437, glyphs.h); a CSV file is
// UTF-8 unless kvt-admin is told --bytes. These are the two conversions, by the
// screen's own table of each byte's Unicode form, so that a name reads in a
// spreadsheet as it shows on screen.
//
// Promises:
//  - to UTF-8: ASCII (0x00-0x7F) is itself, 0x80-0xFF the characters the screen
//    shows for them; UTF-8 back gives the same bytes. (A CSV writes the controls
//    and the backslash as \xHH before this, field_text.h.)
//  - from UTF-8: ASCII is itself; a character of a byte 0x80-0xFF is that byte. A
//    character the code page lacks (the screen's pictures of control bytes too:
//    a text never holds them so), and bytes that are not UTF-8, are problems named
//    by line and column (both from 1, the column counted in characters); each
//    becomes '?' and decoding goes on, so that every one is found in one pass. A
//    byte-order mark at the very start is skipped. A text may arrive in pieces
//    cut anywhere, even inside a character.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kvt::admin {

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Appends the UTF-8 form of code-page text.
void appendUtf8(std::string& out, std::string_view codePage);
std::string utf8Text(std::string_view codePage);

class Utf8Decoder {
 public:
  using Problem = std::function<void(int line, int column, const std::string& what)>;
  explicit Utf8Decoder(Problem problem) : problem_(std::move(problem)) {}

  // Appends the code-page form of the next piece of UTF-8 to out.
  void decode(std::string_view piece, std::string& out);
  // The text ends: a character left cut off is a problem (and becomes '?').
  void finish(std::string& out);

 private:
  void invalid(unsigned char byte, std::string& out);
  void character(char32_t cp, std::string& out);
  // Decodes the one character at the start of s (at least one byte); its length,
  // 0 when s ends inside it.
  std::size_t one(std::string_view s, std::string& out, bool atEnd);

  Problem problem_;
  std::string pending_;  // a character cut off at the end of the last piece
  bool start_ = true;
  int line_ = 1;
  int column_ = 1;  // of the next character
};

}  // namespace kvt::admin
