// CSV as spreadsheet programs write it, typed here by hand: UTF-8 with a
// byte-order mark and a quoted header, CRLF line ends, line breaks and doubled
// quotes inside quotes, a trailing empty line or none at all, accented names.
// Each is imported and read back from the stored records as code-page bytes; the
// conversion itself is checked on every byte, on text cut anywhere, and on what
// it refuses (by line and column); "-" reads standard input; a long list of
// problems is cut to 20 and a count.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/store/store.h"
#include "shared/records/agenda.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "tools/admin/code_page_text.h"
#include "tools/admin/csv.h"
#include "tools/admin_harness.h"

namespace kvt::admin {
namespace {

using kvt::testing::readFile;
using kvt::testing::TempDir;
using kvt::testing::writeFile;

// The tests work at three depths: the decoder alone through decode(), the CSV reader on top of it,
// and whole kvt-admin commands run with admin() in a new office. The command tests create a
// TempDir first, then run init, then write their CSV, because the file names they use are
// relative. What an import stored is read straight from the record file by storedContacts(), so a
// mistake in export cannot hide one in import.
const std::string kBom = "\xEF\xBB\xBF";
// Sixteen columns, each name quoted. The data rows below must have sixteen fields in this order,
// with OBSERVATII, the memo, last.
const std::string kHeader =
    "\"FIRST\",\"LAST\",\"DOB\",\"TITLE\",\"COMPANY\",\"POSITION\",\"ADDRESS\",\"CITY\",\"STATE\",\"ZIP\","
    "\"ZIP4\",\"COUNTRY\",\"PHONE1\",\"PHONE2\",\"KEYWORD\",\"OBSERVATII\"";

// The contacts in the code page, as the programs store them.
struct Stored {
  std::string first, last, city, memo;
};

// Uses EXPECT rather than ASSERT because a function that returns a value cannot use gtest's fatal
// assertions.
std::vector<Stored> storedContacts() {
  Contact clt;
  RecordFile agenda(clt);
  EXPECT_TRUE(agenda.open());
  // Physical order, not a key's order, so that index 0 is the first row imported into a new
  // office.
  agenda.setPhysical();
  std::vector<Stored> out;
  // Each next() refills the one buffer clt, so the trimmed fields are copied into strings before
  // the following read.
  while (agenda.next())
    out.push_back({std::string(clt.FIRST.trimmed()), std::string(clt.LAST.trimmed()), std::string(clt.CITY.trimmed()),
                   std::string(clt.OBSERVATII.trimmed())});
  return out;
}

struct Decoded {
  std::string text;
  std::vector<std::string> problems;  // "line:column: what"
};

// Feeds the pieces to a single decoder, so a character split between two pieces has to be carried
// over. The text and the problems collect in one result, comparable with that of a single-piece
// call.
Decoded decode(const std::vector<std::string>& pieces) {
  Decoded d;
  Utf8Decoder decoder([&](int line, int column, const std::string& what) {
    d.problems.push_back(std::to_string(line) + ":" + std::to_string(column) + ": " + what);
  });
  for (const std::string& p : pieces) decoder.decode(p, d.text);
  // Only finish() can tell that a sequence still open is cut off for good; without it the
  // "ok\xE2\x82" case below would lose its last "?" and its problem.
  decoder.finish(d.text);
  return d;
}

TEST(CodePageTextTest, EveryByteGoesToUtf8AndBackAsItself) {
  std::string all;
  // Control bytes are included, so 0x00 to 0x1F must come back as themselves too, not as the
  // pictures a screen shows for them.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = utf8Text(all);
  const Decoded back = decode({utf8});
  // The message is evaluated only on failure, when the list has an element; front() on an empty
  // vector would be undefined.
  EXPECT_TRUE(back.problems.empty()) << back.problems.front();
  EXPECT_EQ(back.text, all);
  // The screen's characters: 0x82 is é, 0xA4 ñ, 0xE1 ß, 0xFF the no-break space.
  EXPECT_EQ(utf8Text("Jos\x82 Mu\xA4oz \xE1\xFF"), "Jos\xC3\xA9 Mu\xC3\xB1oz \xC3\x9F\xC2\xA0");
}

TEST(CodePageTextTest, TextCutAnywhereDecodesTheSame) {
  const std::string text = kBom +
                           "a\xC3\xA9\xE2\x82\xAC\n\xF0\x9F\x98\x80"
                           "b\xC3\xB1";
  const Decoded whole = decode({text});
  // The mark is dropped, é becomes 0x82 and ñ 0xA4, while the euro sign and the four-byte emoji
  // become one "?" each, which makes the two problems.
  EXPECT_EQ(whole.text, "a\x82?\n?b\xA4");
  ASSERT_EQ(whole.problems.size(), 2u);
  // Tries every pair of cuts in the 17 bytes, equal ones and both ends included, so pieces may be
  // empty. With cuts at 4 and 5 the middle piece is the lone 0xC3 of é, whose 0xA9 comes with the
  // next piece.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    for (std::size_t cut2 = cut; cut2 <= text.size(); ++cut2) {
      const Decoded parts = decode({text.substr(0, cut), text.substr(cut, cut2 - cut), text.substr(cut2)});
      ASSERT_EQ(parts.text, whole.text) << cut << " " << cut2;
      ASSERT_EQ(parts.problems, whole.problems) << cut << " " << cut2;
    }
  }
}

TEST(CodePageTextTest, WhatTheCodePageCannotHoldIsNamedByLineAndColumn) {
  // Columns count characters, not bytes: after the two-byte é, the stray 0x82 is at column 2. A
  // leading byte-order mark takes no column, so in the last case "a" is column 1 and the second
  // mark column 2. A valid character outside the code page gives one "?", and so does each byte
  // that cannot belong to a sequence.
  const struct {
    const char* name;
    std::string text;
    std::string decoded;
    std::vector<std::string> problems;
  } cases[] = {
      {"euro sign", "ab\nc\xE2\x82\xAC", "ab\nc?", {"2:2: \"\xE2\x82\xAC\" (U+20AC) is not in code page 437"}},
      {"a control byte's screen picture",
       "\xE2\x98\xBA",
       "?",
       {"1:1: \"\xE2\x98\xBA\" (U+263A) is not in code page 437"}},
      {"Latin-1 byte",
       "Jos\xE9 x",
       "Jos? x",
       {"1:4: byte 0xE9 is not UTF-8 (import --bytes reads a file of code-page bytes)"}},
      {"code page 437 byte after an accented letter",
       "\xC3\xA9\x82",
       "\x82?",
       {"1:2: byte 0x82 is not UTF-8 (import --bytes reads a file of code-page bytes)"}},
      {"overlong form of a slash",
       "\xC0\xAF",
       "??",
       {"1:1: byte 0xC0 is not UTF-8 (import --bytes reads a file of code-page bytes)",
        "1:2: byte 0xAF is not UTF-8 (import --bytes reads a file of code-page bytes)"}},
      {"surrogate", "\xED\xA0\x80", "???", {}},
      {"cut off at the end",
       "ok\xE2\x82",
       "ok?",
       {"1:3: byte 0xE2 is not UTF-8 (import --bytes reads a file of code-page bytes)"}},
      {"byte-order mark only at the start",
       kBom + "a" + kBom,
       "a?",
       {"1:2: \"\xEF\xBB\xBF\" (U+FEFF) is not in code page 437"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = decode({c.text});
    EXPECT_EQ(d.text, c.decoded);
    if (!c.problems.empty()) EXPECT_EQ(d.problems, c.problems);
    else EXPECT_EQ(d.problems.size(), c.decoded.size());
  }
}

TEST(SpreadsheetCsvTest, TheReaderTakesAByteOrderMarkBeforeAQuotedHeader) {
  const std::string text = kBom + "\"A\",\"B\"\r\n1,2\r\n";
  CsvReader whole(text);
  std::istringstream in(text);
  CsvReader stream(in);
  // The reader can be built from a string or from a stream, and both must give the same rows.
  for (CsvReader* reader : {&whole, &stream}) {
    CsvRow row;
    ASSERT_TRUE(reader->next(row)) << reader->error();
    EXPECT_EQ(row.fields, (std::vector<std::string>{"A", "B"}));
    ASSERT_TRUE(reader->next(row));
    EXPECT_EQ(row.fields, (std::vector<std::string>{"1", "2"}));
    EXPECT_FALSE(reader->next(row));
    // next() returns false at the end and also on an error; failed() tells the two apart.
    EXPECT_FALSE(reader->failed());
  }
}

// Files as spreadsheets save them: the stored records are the code page's bytes.
TEST(SpreadsheetCsvTest, SpreadsheetFilesImportAsTheCodePagesBytes) {
  // Ends after the fifteenth comma, so that each use can append its own memo. The number fields
  // are written as 0 because export writes them so, which lets the same text serve as the expected
  // output further down.
  const std::string jose = "Jos\xC3\xA9,Mu\xC3\xB1oz,,,,,,Malm\xC3\xB6,,0,0,,0,0,,";
  const struct {
    const char* name;
    std::string csv;
  } cases[] = {
      {"BOM, quoted header, CRLF, line break and doubled quotes inside quotes, trailing empty line",
       kBom + kHeader + "\r\n" + jose + "\"Says \"\"hola\"\"\r\nby phone\"\r\nAnn,Lee,,,,,,,,0,0,,0,0,,\r\n\r\n"},
      {"LF, no BOM, last line without a line end",
       kHeader + "\n" + jose + "\"Says \"\"hola\"\"\r\nby phone\"\nAnn,Lee,,,,,,,,0,0,,0,0,,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_EQ(admin({"init"}).rc, 0);
    writeFile("sheet.csv", c.csv);
    const Result res = admin({"import", "AGENDA.DAT", "sheet.csv"});
    ASSERT_EQ(res.rc, 0) << res.err;
    // The exact count shows that the trailing empty line is not taken for a third record.
    EXPECT_EQ(res.err, "AGENDA.DAT: 2 records added from sheet.csv\n");
    const std::vector<Stored> stored = storedContacts();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].first, "Jos\x82");
    EXPECT_EQ(stored[0].last, "Mu\xA4oz");
    EXPECT_EQ(stored[0].city, "Malm\x94");
    // The CR LF inside the quotes is part of the memo and is stored as it stands, even in the file
    // whose rows end in LF alone.
    EXPECT_EQ(stored[0].memo, "Says \"hola\"\r\nby phone");
    EXPECT_EQ(stored[1].last, "Lee");
    // And out again as UTF-8, the memo's line break as escapes.
    const Result out = admin({"export", "AGENDA.DAT"});
    ASSERT_EQ(out.rc, 0) << out.err;
    EXPECT_NE(out.out.find("\r\n" + jose + "\"Says \"\"hola\"\"\\x0D\\x0Aby phone\"\r\n"), std::string::npos)
        << out.out;
  }
}

// export, import into a new office, export: the same bytes, in either form.
TEST(SpreadsheetCsvTest, ExportImportExportGivesTheSameBytes) {
  const std::string csv = kBom + kHeader + "\r\nJos\xC3\xA9,Mu\xC3\xB1oz,,,,,,,,0,0,,0,0,,\xC2\xBD \xCE\xB1\r\n";
  // The forms are plain UTF-8, code-page bytes as \x escapes, and UTF-8 with a byte-order mark.
  for (const char* form : {"", "--bytes", "--bom"}) {
    SCOPED_TRACE(form);
    std::string first;
    {
      TempDir dir;
      ASSERT_EQ(admin({"init"}).rc, 0);
      writeFile("in.csv", csv);
      ASSERT_EQ(admin({"import", "AGENDA.DAT", "in.csv"}).rc, 0);
      Args exportCall = {"export", "AGENDA.DAT", "out.csv"};
      // Options go between the command and the file name. The empty form is left out, since an
      // empty string would still count as an argument.
      if (*form) exportCall.insert(exportCall.begin() + 1, form);
      ASSERT_EQ(admin(exportCall).rc, 0);
      first = readFile("out.csv");
    }
    // The input starts with a mark in all three rounds, yet the export has one only when asked.
    EXPECT_EQ(first.starts_with(kBom), std::string(form) == "--bom");
    EXPECT_NE(first.find(std::string(form) == "--bytes" ? "Jos\\x82,Mu\\xA4oz" : "Jos\xC3\xA9,Mu\xC3\xB1oz"),
              std::string::npos)
        << first;
    TempDir again;
    ASSERT_EQ(admin({"init"}).rc, 0);
    writeFile("in.csv", first);
    Args importCall = {"import", "AGENDA.DAT", "in.csv"};
    // Only --bytes has to be repeated on import: --bom is no import option, and the mark is
    // recognised without one.
    if (std::string(form) == "--bytes") importCall.insert(importCall.begin() + 1, form);
    const Result res = admin(importCall);
    ASSERT_EQ(res.rc, 0) << res.err;
    EXPECT_EQ(storedContacts().at(0).memo, "\xAB \xE0");
    Args exportCall = {"export", "AGENDA.DAT"};
    if (*form) exportCall.insert(exportCall.begin() + 1, form);
    // The first export went to a file and this one to standard output, so the comparison covers
    // both ways out.
    EXPECT_EQ(admin(exportCall).out, first);
  }
}

TEST(SpreadsheetCsvTest, CharactersOutsideTheCodePageAreRefusedByLineAndColumn) {
  TempDir dir;
  ASSERT_EQ(admin({"init"}).rc, 0);
  writeFile("sheet.csv",
            kHeader + "\r\nAnn,Lee,,,,,,,,0,0,,0,0,,costs 5 \xE2\x82\xAC\r\nBo,Kim\xE9,,,,,,,,0,0,,0,0,,\r\n");
  const Result res = admin({"import", "AGENDA.DAT", "sheet.csv"});
  EXPECT_EQ(res.rc, 1);
  EXPECT_EQ(res.err,
            "sheet.csv:2:34: \"\xE2\x82\xAC\" (U+20AC) is not in code page 437\n"
            "sheet.csv:3:7: byte 0xE9 is not UTF-8 (import --bytes reads a file of code-page bytes)\n"
            "kvt-admin: nothing imported; AGENDA.DAT left unchanged" +
                std::string(kNextStep));
  EXPECT_TRUE(storedContacts().empty());
  // The same file of code-page bytes is what --bytes takes (0xE9 is the code page's theta).
  writeFile("bytes.csv", kHeader + "\r\nBo,Kim\xE9,,,,,,,,0,0,,0,0,,\r\n");
  EXPECT_EQ(admin({"import", "--bytes", "AGENDA.DAT", "bytes.csv"}).rc, 0);
  EXPECT_EQ(storedContacts().at(0).last, "Kim\xE9");
}

TEST(SpreadsheetCsvTest, ADashIsStandardInputAndStandardOutput) {
  TempDir dir;
  ASSERT_EQ(admin({"init"}).rc, 0);
  std::istringstream in(kHeader + "\r\nJos\xC3\xA9,Lee,,,,,,,,0,0,,0,0,,\r\n");
  // admin() runs inside the test process, so replacing the buffer of std::cin is enough to feed
  // it.
  std::streambuf* saved = std::cin.rdbuf(in.rdbuf());
  const Result res = admin({"import", "AGENDA.DAT", "-"});
  // Restored before the first assertion, because a failed ASSERT returns at once and would leave
  // std::cin pointing at the buffer of a destroyed stream.
  std::cin.rdbuf(saved);
  ASSERT_EQ(res.rc, 0) << res.err;
  EXPECT_EQ(res.err, "AGENDA.DAT: 1 record added from standard input\n");
  const Result out = admin({"export", "AGENDA.DAT", "-"});
  ASSERT_EQ(out.rc, 0) << out.err;
  EXPECT_NE(out.out.find("\r\nJos\xC3\xA9,Lee,"), std::string::npos) << out.out;
  EXPECT_FALSE(std::filesystem::exists("-"));
}

TEST(SpreadsheetCsvTest, AtMostTwentyProblemsArePrintedThenTheirCount) {
  TempDir dir;
  ASSERT_EQ(admin({"init"}).rc, 0);
  std::string csv = kHeader + "\r\n";
  for (int i = 0; i < 500; ++i) csv += "Ann,Lee,not a date,,,,,,,0,0,,0,0,,\r\n";
  writeFile("sheet.csv", csv);
  const Result res = admin({"import", "AGENDA.DAT", "sheet.csv"});
  EXPECT_EQ(res.rc, 1);
  std::string expected;
  for (int line = 2; line < 22; ++line)
    expected += "sheet.csv:" + std::to_string(line) + ": DOB: not a date is not a date (yyyy-mm-dd)\n";
  expected += "and 480 more errors\nkvt-admin: nothing imported; AGENDA.DAT left unchanged" + std::string(kNextStep);
  EXPECT_EQ(res.err, expected);
}

// No init is needed: a wrong call ends with 2 and the usage text, whereas an import that fails on
// its data ends with 1.
TEST(SpreadsheetCsvTest, OptionsOutOfPlaceAreWrongCalls) {
  TempDir dir;
  for (const Args& call : {Args{"export", "--bom", "--bytes", "AGENDA.DAT"}, Args{"import", "--bom", "AGENDA.DAT", "x"},
                           Args{"export", "--utf16", "AGENDA.DAT"}}) {
    const Result res = admin(call);
    EXPECT_EQ(res.rc, 2) << call[1];
    EXPECT_NE(res.err.find("usage: kvt-admin export"), std::string::npos) << res.err;
  }
}

}  // namespace
}  // namespace kvt::admin
