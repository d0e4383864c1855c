// The screen's character set: the 256 glyphs of the PC text-mode code page
// (code page 437), named where the screens draw them, and their Unicode forms
// for terminals. A screen cell holds the code-page byte; only a backend turns
// it into Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvt::glyph {

using Glyph = std::uint8_t;

// Box lines: single (S) and double (D); corners TL, TR, BL, BR; tees; cross.
inline constexpr Glyph SH = 0xC4, SV = 0xB3, STL = 0xDA, STR = 0xBF, SBL = 0xC0, SBR = 0xD9;
inline constexpr Glyph STeeDown = 0xC2, STeeUp = 0xC1, STeeRight = 0xC3, STeeLeft = 0xB4, SCross = 0xC5;
inline constexpr Glyph DH = 0xCD, DV = 0xBA, DTL = 0xC9, DTR = 0xBB, DBL = 0xC8, DBR = 0xBC;
inline constexpr Glyph DTeeDown = 0xCB, DTeeUp = 0xCA, DTeeRight = 0xCC, DTeeLeft = 0xB9, DCross = 0xCE;
// Mixed corners: double horizontal with single vertical (DS) and the reverse (SD).
inline constexpr Glyph DSTL = 0xD5, DSTR = 0xB8, DSBL = 0xD4, DSBR = 0xBE;
inline constexpr Glyph SDTL = 0xD6, SDTR = 0xB7, SDBL = 0xD3, SDBR = 0xBD;
// Mixed joints.
inline constexpr Glyph DSTeeDown = 0xD1, DSTeeUp = 0xCF, SDTeeDown = 0xD2, SDTeeUp = 0xD0;
inline constexpr Glyph SDTeeRight = 0xC7, SDTeeLeft = 0xB6, DSTeeRight = 0xC6, DSTeeLeft = 0xB5;
// Shades and blocks.
inline constexpr Glyph LightShade = 0xB0, MediumShade = 0xB1, DarkShade = 0xB2;
inline constexpr Glyph FullBlock = 0xDB, LowerHalf = 0xDC, UpperHalf = 0xDF;
inline constexpr Glyph LeftHalf = 0xDD, RightHalf = 0xDE;
// Arrows and triangles.
inline constexpr Glyph ArrowUp = 0x18, ArrowDown = 0x19, ArrowRight = 0x1A, ArrowLeft = 0x1B;
inline constexpr Glyph TriangleRight = 0x10, TriangleLeft = 0x11, TriangleUp = 0x1E, TriangleDown = 0x1F;
inline constexpr Glyph Blank = 0x20;

// The Unicode code point shown for a glyph.
char32_t unicodeOf(Glyph g);
// The glyph of a code point, or '?' when the code page has none.
Glyph glyphOf(char32_t cp);
// A glyph string as UTF-8 (for terminals and for readable test output).
std::string toUtf8(std::string_view glyphs);
// UTF-8 text back to glyphs; unknown characters become '?'.
std::string fromUtf8(std::string_view utf8);
// One code point as UTF-8.
std::string utf8Of(char32_t cp);

}  // namespace kvt::glyph
