// A fixture for the patients program's table and patient form: a fresh office
// directory with the program's files, accounts, patients, transactions and
// definitions added through the program's own buffers, the headless console,
// a hand-over hook in place of the exec, and the files closed again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "patients/patients.h"
#include "runtime/screen/chain.h"
#include "runtime/screen/console.h"
#include "runtime/screen/headless.h"
#include "shared/program.h"
#include "testing/temp_dir.h"

namespace kvt::pat {

class PatientsTest : public ::testing::Test {
 protected:
  struct HandedOver {};

  void SetUp() override {
    io = &useHeadless();
    requestCode = kRequestDone;
    messageLine = "";
    ASSERT_EQ(openFiles(), StartUp::Ready);
    setChainHook([this](std::string_view program) -> std::string {
      chainedTo = std::string(program);
      rowAtChain = screen().glyphsAt(24);
      throw HandedOver{};
    });
  }
  void TearDown() override {
    setChainHook(nullptr);
    for (RecordFile* f : {&PATIENT_DAT, &ACCOUNT_DAT, &TRANSACT_DAT, &EXPENSE_DAT, &DOCTOR_DAT, &INSURCO_DAT,
                          &PROCED_DAT, &DIAGNOS_DAT, &DEFINES_DAT, &SBILL_DAT})
      f->close();
    console::install(nullptr);
  }

  void addAccount(std::int64_t id, const std::string& last, const std::string& first, const std::string& address = "",
                  const std::string& city = "") {
    ACCOUNT_DAT.clear();
    ACC.ACCT_ID = Decimal<11, 0>::fromRaw(id);
    ACC.LAST = last;
    ACC.FIRST = first;
    ACC.SEX = "F";
    ACC.ADDRESS = address;
    ACC.CITY = city;
    ACC.STATE = "IL";
    ACC.ZIP = 62701;
    ACC.PHONE = Decimal<11, 0>::fromRaw(2175550100);
    ASSERT_TRUE(ACCOUNT_DAT.add());
  }
  struct NewPatient {
    std::int64_t account = 0;
    int member = 0;
    std::string last{}, first{};
    Date dob = 0, lastVisit = 0, nextAppt = 0;
  };
  void addPatient(const NewPatient& p) {
    PATIENT_DAT.clear();
    PAT.ACCT_ID = Decimal<11, 0>::fromRaw(p.account);
    PAT.PAT_ID = Decimal<13, 0>::fromRaw(p.account * 10 + p.member);
    PAT.LAST = p.last;
    PAT.FIRST = p.first;
    PAT.SEX = "M";
    PAT.DOB = p.dob;
    PAT.LAST_APPT = p.lastVisit;
    PAT.APPT_DATE = p.nextAppt;
    ASSERT_TRUE(PATIENT_DAT.add());
  }
  // A pending charge of the patient.
  void addCharge(std::int64_t patient, Date day) {
    TRANSACT_DAT.clear();
    TRA.PAT_ID = Decimal<13, 0>::fromRaw(patient);
    TRA.ACCT_ID = Decimal<11, 0>::fromRaw(patient / 10);
    TRA.DOC_ID = 1;
    TRA.DATE = day;
    TRA.TYPE = "C";
    TRA.TRAN = 1;
    TRA.AMOUNT = Decimal<9, 2>::fromRaw(4500);
    TRA.DESCR = "Office visit";
    ASSERT_TRUE(TRANSACT_DAT.add());
  }
  void addDefinition(const std::string& type, const std::string& code, const std::string& text) {
    DEFINES_DAT.clear();
    DEF.TYPE = type;
    DEF.CODE = code;
    DEF.DESCRIPTION = text;
    ASSERT_TRUE(DEFINES_DAT.add());
  }
  // The patient with that number as it is on file; false when there is none.
  bool onFile(std::int64_t patient) {
    PATIENT_DAT.clear();
    PAT.PAT_ID = Decimal<13, 0>::fromRaw(patient);
    return PATIENT_DAT.get(PAT_PAT_KEY).ok();
  }

  // Runs the patients table until the queued keys run out or it hands over.
  void runTable() {
    try {
      PAT_TBL();
    } catch (const InputExhausted&) {
    } catch (const HandedOver&) {
    }
  }
  // Runs the patient form with a request code on the patient in PAT.
  void runForm(Short request) {
    requestCode = request;
    try {
      PAT_UPD();
    } catch (const InputExhausted&) {
    }
  }
  static std::string at(int row, int col, int width) { return screen().glyphsAt(row, col, width); }
  static std::string title() { return at(2, 26, 30); }
  static std::string centred(const std::string& text) {
    const std::size_t left = (30 - text.size()) / 2;
    return std::string(left, ' ') + text + std::string(30 - left - text.size(), ' ');
  }
  static bool cursorAt(int row, int col) {
    return screen().cursorVisible() && screen().cursorRow() == row && screen().cursorCol() == col;
  }

  Headless* io = nullptr;
  std::string chainedTo, rowAtChain;
  testing::TempDir dir;
};

}  // namespace kvt::pat
