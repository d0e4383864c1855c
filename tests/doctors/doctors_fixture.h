// A fixture for the doctors program's screens: a fresh office directory with the
// program's files, doctors, transactions and journal entries added through the
// program's own buffers, the headless console, and a hand-over hook in place of
// the exec (a hand-over ends the run, or fails as for a program not installed).
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "doctors/doctors.h"
#include "runtime/screen/chain.h"
#include "runtime/screen/console.h"
#include "runtime/screen/headless.h"
#include "shared/program.h"
#include "testing/temp_dir.h"

namespace kvt::doc {

// Thrown by the hand-over hook: the program handed over to `program`.
struct HandedOver {
  std::string program;
  std::string row24;  // the Loading line as it showed
};

class DoctorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    io = &useHeadless();
    requestCode = kRequestDone;
    messageLine = "";
    returnTo = "";
    setChainHook([this](std::string_view program) -> std::string {
      tried.emplace_back(program);
      if (!installed) return "not installed";
      throw HandedOver{std::string(program), screen().glyphsAt(24, 1, 80)};
    });
    ASSERT_EQ(openFiles(), StartUp::Ready);
  }
  void TearDown() override {
    for (RecordFile* f : {&DOCTOR_DAT, &TRANSACT_DAT, &EXPENSE_DAT}) f->close();
    setChainHook(nullptr);
    console::install(nullptr);
    returnTo = "";
  }

  struct NewDoctor {
    int id = 0;
    std::string first{}, last{};
    std::int64_t phone = 0;
    std::string city{}, state{};
  };
  RecPtr addDoctor(const NewDoctor& d) {
    DOCTOR_DAT.clear();
    DOC.REC_ID = Byte(d.id);
    DOC.FIRST = d.first;
    DOC.LAST = d.last;
    DOC.PHONE = Decimal<11, 0>::fromRaw(d.phone);
    DOC.CITY = d.city;
    DOC.STATE = d.state;
    EXPECT_TRUE(DOCTOR_DAT.add());
    return DOCTOR_DAT.pointer();
  }
  // A payment of the doctor, as the accounts program writes one.
  static void addTransaction(RecordFile& f, Transact& t, int doctor, int tran = 1) {
    f.clear();
    t.ACCT_ID = Decimal<11, 0>::fromRaw(111223333);
    t.PAT_ID = Decimal<13, 0>::fromRaw(1112233330);
    t.DOC_ID = Byte(doctor);
    t.DATE = 67000;
    t.TYPE = "P";
    t.TRAN = Byte(tran);
    t.AMOUNT = Decimal<9, 2>::fromRaw(2500);
    EXPECT_TRUE(f.add());
  }
  void addTransaction(int doctor, int tran = 1) { addTransaction(TRANSACT_DAT, TRA, doctor, tran); }
  // A billing entry of the journal for the doctor.
  void addJournal(int doctor) {
    EXPENSE_DAT.clear();
    EXP.DOC_ID = Byte(doctor);
    EXP.DATE = 67000;
    EXP.TYPE = "P";
    EXP.EXPENSE = "PAYMENT ";
    EXP.AMOUNT = Decimal<7, 2>::fromRaw(2500);
    EXPECT_TRUE(EXPENSE_DAT.add());
  }
  // The doctor of a number as it is on file (false: none).
  bool readDoctor(int id) {
    DOCTOR_DAT.clear();
    DOC.REC_ID = Byte(id);
    return DOCTOR_DAT.get(DOC_REC_KEY).ok();
  }

  // Runs the table until the keys run out or it hands over; the program handed
  // over to, or "".
  std::string runTable() {
    try {
      DOC_TBL();
    } catch (const InputExhausted&) {
    } catch (const HandedOver& h) {
      loadingLine = h.row24;
      return h.program;
    }
    return "";
  }
  static std::string at(int row, int col, int width) { return screen().glyphsAt(row, col, width); }
  static bool cursorAt(int row, int col) {
    return screen().cursorVisible() && screen().cursorRow() == row && screen().cursorCol() == col;
  }

  // Screen places of the form: its window stands at screen row 5.
  static constexpr int kTitleRow = 6, kNumberRow = 8, kFirstRow = 9, kLastRow = 10, kCityRow = 15, kEntryCol = 30;

  bool installed = true;  // a hand-over finds its program
  std::vector<std::string> tried;
  std::string loadingLine;
  Headless* io = nullptr;
  testing::TempDir dir;
};

}  // namespace kvt::doc
