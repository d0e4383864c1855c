// A fixture for the patients program's visits, charge form and superbill
// charges: a fresh office directory with the program's files, one account with
// a patient current in PAT, three doctors, procedures, insurers and superbill
// lines added through the program's own buffers, the headless console (today is
// 22 Dec 2026), and the files closed again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "patients/patients.h"
#include "patients/visits.h"
#include "runtime/base/date.h"
#include "runtime/screen/console.h"
#include "runtime/screen/headless.h"
#include "shared/program.h"
#include "testing/temp_dir.h"

namespace kvt::pat {

// Sets up the office for each test and gives it helpers to add records, play a screen and look at
// the result. All of them work on the program's global files and record buffers, so adding a
// record or reading one replaces what its buffer (TRA, PAT and so on) held before. A test adds its
// records, queues keys and checks on io, calls run(), and then reads the files back.
class ChargesTest : public ::testing::Test {
 protected:
  static constexpr std::int64_t kAcct = 111223333;
  static constexpr int kMember = 2;
  // The member is the last digit: account 111223333 and member 2 give 1112233332, shown as
  // 111-22-3333-2. A member above 9 would spill into the account's digits.
  static constexpr std::int64_t kPatient = kAcct * 10 + kMember;

  void SetUp() override {
    io = &useHeadless();
    requestCode = kRequestDone;
    messageLine = "";
    // These are globals that outlive a test; without the reset, a doctor accepted in one test
    // would carry over to the next in the same process.
    acc::lastDoctor = 0;
    acc::lastDoctorName = "";
    ASSERT_EQ(openFiles(), StartUp::Ready);
    addDoctor(1, "Ellen", "Hartwell");
    addDoctor(2, "Raymond", "Okafor");
    addDoctor(3, "Priya", "Natarajan");
    addCompany(7, "Heartland Blue");
    addCompany(9, "Prairie Mutual");
    addProcedure("99213", "Office vis", 85);
    addProcedure("87880", "Rapid strp", 32);
    addProcedure("71046", "Chest xray", 120);
    addAccount(kAcct, "Adams", "Al", 7);
    addPatient(kAcct, kMember, "Adams", "Cora");
    // The visits screen works on the patient current in PAT, so the record is read back by its key
    // as the last step, after everything that uses the buffers.
    PATIENT_DAT.clear();
    PAT.PAT_ID = Decimal<13, 0>::fromRaw(kPatient);
    ASSERT_TRUE(PATIENT_DAT.get(PAT_PAT_KEY));
  }
  void TearDown() override {
    // gtest calls TearDown before it destroys the fixture's members, so the files are closed while
    // dir, which holds them, still exists.
    for (RecordFile* f : {&PATIENT_DAT, &ACCOUNT_DAT, &TRANSACT_DAT, &EXPENSE_DAT, &DOCTOR_DAT, &INSURCO_DAT,
                          &PROCED_DAT, &DIAGNOS_DAT, &DEFINES_DAT, &SBILL_DAT})
      f->close();
    console::install(nullptr);
  }

  void addDoctor(int id, const std::string& first, const std::string& last) {
    DOCTOR_DAT.clear();
    DOC.REC_ID = Byte(id);
    DOC.FIRST = first;
    DOC.LAST = last;
    EXPECT_TRUE(DOCTOR_DAT.add());
  }
  void addCompany(Short code, const std::string& name) {
    INSURCO_DAT.clear();
    INS.CODE = code;
    INS.NAME = name;
    EXPECT_TRUE(INSURCO_DAT.add());
  }
  void addProcedure(const std::string& code, const std::string& shortName, std::int64_t dollars) {
    PROCED_DAT.clear();
    PRO.PROC = code;
    PRO.SHORT = shortName;
    PRO.TYPE = "6";
    // MED_CHRG has no decimals, so the raw value is whole dollars: 85 here is proposed as $85.00.
    // A transaction's AMOUNT has two, and there the same sum is the raw value 8500.
    PRO.MED_CHRG = Decimal<7, 0>::fromRaw(dollars);
    EXPECT_TRUE(PROCED_DAT.add());
  }
  void addAccount(std::int64_t id, const std::string& last, const std::string& first, Short insurer) {
    ACCOUNT_DAT.clear();
    ACC.ACCT_ID = Decimal<11, 0>::fromRaw(id);
    ACC.LAST = last;
    ACC.FIRST = first;
    ACC.INSURANCE1 = insurer;
    EXPECT_TRUE(ACCOUNT_DAT.add());
  }
  void addPatient(std::int64_t account, int member, const std::string& last, const std::string& first) {
    PATIENT_DAT.clear();
    PAT.ACCT_ID = Decimal<11, 0>::fromRaw(account);
    PAT.PAT_ID = Decimal<13, 0>::fromRaw(account * 10 + member);
    PAT.LAST = last;
    PAT.FIRST = first;
    EXPECT_TRUE(PATIENT_DAT.add());
  }
  void addLine(const std::string& type, const std::string& descr, const std::string& code) {
    SBILL_DAT.clear();
    BIL.TYPE = type;
    BIL.DESCR = descr;
    BIL.CODE = code;
    EXPECT_TRUE(SBILL_DAT.add());
  }

  // Tests fill this by position, so the order of the fields is part of its use; the doctor and
  // member come last because they are mostly left at their defaults. An empty status makes a
  // pending transaction, "*" a billed one.
  struct NewTransaction {
    Date date = 0;
    std::string type = "C";
    int tran = 1;
    std::int64_t cents = 0;
    std::string status{};
    std::string descr{};
    int doctor = 1;
    int member = kMember;
  };
  // Writes the record directly, without the posting, so even a billed one leaves the account's
  // totals as they were. The pointer returned finds the record again after TRA has been used for
  // others.
  RecPtr addTransaction(const NewTransaction& t) {
    TRANSACT_DAT.clear();
    TRA.ACCT_ID = Decimal<11, 0>::fromRaw(kAcct);
    TRA.PAT_ID = Decimal<13, 0>::fromRaw(kAcct * 10 + t.member);
    TRA.DATE = t.date;
    TRA.TYPE = t.type;
    TRA.TRAN = Byte(t.tran);
    TRA.AMOUNT = Decimal<9, 2>::fromRaw(t.cents);
    TRA.STATUS = t.status;
    TRA.DESCR = t.descr;
    TRA.DOC_ID = Byte(t.doctor);
    EXPECT_TRUE(TRANSACT_DAT.add());
    return TRANSACT_DAT.pointer();
  }
  // The patient's charge of a date and number; false when there is none.
  bool readCharge(Date date, int tran) {
    // The whole key is set on a cleared buffer: patient, date, number and type, so a payment with
    // the same number is not found. On success TRA holds the charge and TRANSACT_DAT stands on it,
    // which lets a caller go on with pointer().
    TRANSACT_DAT.clear();
    TRA.PAT_ID = Decimal<13, 0>::fromRaw(kPatient);
    TRA.DATE = date;
    TRA.TRAN = Byte(tran);
    TRA.TYPE = "C";
    return bool(TRANSACT_DAT.get(TRA_PAT_KEY));
  }
  static Date day(int y, int m, int d) { return dayNumber(y, m, d).value(); }
  static Date today() { return day(2026, 12, 22); }

  // Runs a screen until the queued keys run out.
  template <class F>
  void run(F screenProcedure) {
    // A run ends either when the screen returns, usually after a final F10, or when it asks for a
    // key and none is queued. Only that second case is caught; any other exception goes on to
    // gtest and fails the test.
    try {
      screenProcedure();
    } catch (const InputExhausted&) {
    }
  }
  static std::string at(int row, int col, int width) { return screen().glyphsAt(row, col, width); }
  // Whether some row of the screen holds the text.
  static bool shows(const std::string& text) {
    for (int r = 1; r <= Screen::kRows; ++r)
      if (screen().rowUtf8(r).find(text) != std::string::npos) return true;
    return false;
  }
  static bool cursorAt(int row, int col) {
    // A hidden cursor counts as not being there, whatever its row and column say.
    return screen().cursorVisible() && screen().cursorRow() == row && screen().cursorCol() == col;
  }

  // The charge form's window stands at screen row 7, column 2.
  static constexpr int kTitleRow = 8, kDateRow = 10, kTranRow = 11, kDoctorRow = 13, kProcRow = 14, kInsRow = 15,
                       kAmountRow = 17, kDescrRow = 18, kEntryCol = 27, kFirstLineRow = 11;

  Headless* io = nullptr;
  testing::TempDir dir;
};

}  // namespace kvt::pat
