// A fixture for the definitions program's screens: a fresh office directory
// with the program's files opened (created) by its own start-up, records added
// through the program's buffers, the headless console, and the files closed
// again afterwards. A second RecordFile on a file is another station.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "definitions/definitions.h"
#include "runtime/screen/console.h"
#include "runtime/screen/headless.h"
#include "shared/program.h"
#include "testing/temp_dir.h"

namespace kvt::def {

class DefinitionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    io = &useHeadless();
    requestCode = kRequestDone;
    messageLine = "";
    SELECTED_TYPE = "";
    ASSERT_EQ(openFiles(), StartUp::Ready);
  }
  void TearDown() override {
    for (RecordFile* f : {&PROCED_DAT, &DIAGNOS_DAT, &MEDICAT_DAT, &DEFINES_DAT, &SBILL_DAT, &LOGO_SET, &PRINT_SET})
      f->close();
    console::install(nullptr);
  }

  static RecPtr addProcedure(const std::string& shortName, const std::string& code, int charge = 0,
                             const std::string& type = "6", const std::string& description = "") {
    PROCED_DAT.clear();
    PRO.SHORT = shortName;
    PRO.PROC = code;
    PRO.TYPE = type;
    PRO.MED_CHRG = Decimal<7, 0>::fromRaw(charge);
    PRO.DESCRIPTION = description;
    EXPECT_TRUE(PROCED_DAT.add());
    return PROCED_DAT.pointer();
  }
  static RecPtr addDiagnosis(const std::string& name, const std::string& code, const std::string& description = "") {
    DIAGNOS_DAT.clear();
    DIA.DIAGNOSIS = name;
    DIA.CODE = code;
    DIA.DESCRIPTION = description;
    EXPECT_TRUE(DIAGNOS_DAT.add());
    return DIAGNOS_DAT.pointer();
  }
  static RecPtr addMedication(int number, const std::string& name, const std::string& c1 = "",
                              const std::string& c2 = "", const std::string& c3 = "", const std::string& c4 = "",
                              const std::string& dosage = "") {
    MEDICAT_DAT.clear();
    MED.CODE = Decimal<5, 0>::fromRaw(number);
    MED.MEDICATION = name;
    MED.CONTRA1 = c1;
    MED.CONTRA2 = c2;
    MED.CONTRA3 = c3;
    MED.CONTRA4 = c4;
    MED.DOSAGE = dosage;
    EXPECT_TRUE(MEDICAT_DAT.add());
    return MEDICAT_DAT.pointer();
  }
  static RecPtr addDefinition(const std::string& type, const std::string& code, const std::string& description) {
    DEFINES_DAT.clear();
    DEF.TYPE = type;
    DEF.CODE = code;
    DEF.DESCRIPTION = description;
    EXPECT_TRUE(DEFINES_DAT.add());
    return DEFINES_DAT.pointer();
  }
  static RecPtr addLine(const std::string& type, const std::string& descr, const std::string& code) {
    SBILL_DAT.clear();
    BIL.TYPE = type;
    BIL.DESCR = descr;
    BIL.CODE = code;
    EXPECT_TRUE(SBILL_DAT.add());
    return SBILL_DAT.pointer();
  }

  // Records on file, read through the program's buffers.
  static bool procedureOnFile(const std::string& code) {
    PROCED_DAT.clear();
    PRO.PROC = code;
    return PROCED_DAT.get(PRO_PROC_KEY).ok();
  }
  static bool diagnosisOnFile(const std::string& code) {
    DIAGNOS_DAT.clear();
    DIA.CODE = code;
    return DIAGNOS_DAT.get(DIA_CODE_KEY).ok();
  }
  static bool medicationOnFile(int number) {
    MEDICAT_DAT.clear();
    MED.CODE = Decimal<5, 0>::fromRaw(number);
    return MEDICAT_DAT.get(MED_CODE_KEY).ok();
  }

  // Runs a screen until the queued keys run out.
  template <class Fn>
  static void runUntilKeysEnd(Fn screenProcedure) {
    try {
      screenProcedure();
    } catch (const InputExhausted&) {
    }
  }

  // The screen's text at a row and column (code-page glyphs, one per column).
  static std::string at(int row, int col, int width) { return screen().glyphsAt(row, col, width); }
  // The message line centred in the 30 columns of a form's title.
  static std::string centred(const std::string& s) {
    const std::size_t left = (30 - s.size()) / 2;
    return std::string(left, ' ') + s + std::string(30 - left - s.size(), ' ');
  }
  static std::string padded(std::string s, std::size_t width) {
    s.resize(width, ' ');
    return s;
  }
  // The whole screen as text, for a failing assertion's message.
  static std::string dump() {
    std::string s;
    for (int r = 1; r <= Screen::kRows; ++r) s += glyph::toUtf8(at(r, 1, Screen::kCols)) + "\n";
    return s;
  }

  Headless* io = nullptr;
  testing::TempDir dir;
};

}  // namespace kvt::def
