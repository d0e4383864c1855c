// A field's value as CSV text and back, driven by the field's description, for
// kvt-admin's import and export. Export writes one canonical text per value, and
// import reads it back to the same value:
//  - texts without their trailing blanks; a control byte (below 0x20, and 0x7F)
//    and the backslash as \xHH (upper-case hex), and in the Escaped form (a CSV
//    of code-page bytes, --bytes) the bytes above 0x7E too; the Plain form leaves
//    those as they stand for the CSV's conversion to UTF-8 (code_page_text.h).
//    Import decodes \xHH (either case), refuses any other backslash, takes every
//    other byte as it is, and refuses a text longer than the field (trailing
//    blanks aside). Messages quote a Plain text's bytes above 0x7E in UTF-8;
//  - integers as plain numbers, decimals with a point and exactly the field's
//    decimals ("-12.50", "123456789"). Import takes an optional sign, refuses more
//    decimals than the field has and values outside the field's range; an empty
//    text is 0;
//  - dates as yyyy-mm-dd, empty for 0 (no date); a day number whose year has no
//    four-digit form is written as the plain day number, and read back so.
#pragma once

#include <string>
#include <string_view>

#include "runtime/store/layout.h"

namespace kvt::admin {

enum class TextForm { Escaped, Plain };

std::string escapeBytes(std::string_view bytes, TextForm form = TextForm::Escaped);
// A value as a message quotes it: escapeBytes of its first kShownBytes bytes, and
// "..." after them when there are more (a message never repeats a long value whole);
// Plain: in UTF-8.
inline constexpr std::size_t kShownBytes = 40;
std::string shownStart(std::string_view bytes, TextForm form = TextForm::Escaped);
// false, with the reason, when a backslash does not start \xHH.
bool unescapeBytes(std::string_view text, std::string* bytes, std::string* reason, TextForm form = TextForm::Escaped);

std::string fieldText(const FieldDesc& f, const void* rec, TextForm form = TextForm::Escaped);
std::string memoText(const MemoDesc& m, const void* rec, TextForm form = TextForm::Escaped);

// Sets the field (or memo) of rec from its CSV text. false, with the reason
// ("123456789012 is out of range"), when the text is refused; rec is then unchanged.
bool setFieldText(const FieldDesc& f, void* rec, std::string_view text, std::string* reason,
                  TextForm form = TextForm::Escaped);
bool setMemoText(const MemoDesc& m, void* rec, std::string_view text, std::string* reason,
                 TextForm form = TextForm::Escaped);

}  // namespace kvt::admin
