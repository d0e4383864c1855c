// A fixture for the accounts program's screens: a fresh office directory with
// the program's files, records added through the program's own buffers, the
// headless console, and the files closed again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/accounts.h"
#include "runtime/screen/chain.h"
#include "runtime/screen/console.h"
#include "runtime/screen/headless.h"
#include "shared/program.h"
#include "testing/temp_dir.h"

namespace kvt::acc {

class AccountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    io = &useHeadless();
    requestCode = kRequestDone;
    messageLine = "";
    // No hand-over replaces the test: each is noted, with the program the
    // target is to hand back to, and fails as for a program not installed.
    setChainHook([this](std::string_view program) -> std::string {
      const char* back = std::getenv("KVT_RETURN_TO");
      handOvers.push_back({std::string(program), back ? back : ""});
      return "not installed";
    });
    if (withPatientFile) {
      ASSERT_TRUE(PATIENT_DAT.create());
    }
    ASSERT_EQ(openFiles(), StartUp::Ready);
  }
  void TearDown() override {
    for (RecordFile* f : {&ACCOUNT_DAT, &PATIENT_DAT, &TRANSACT_DAT, &EXPENSE_DAT, &DOCTOR_DAT, &INSURCO_DAT,
                          &INV_MSG_DAT, &LOGO_SET, &PRINT_SET})
      f->close();
    setChainHook(nullptr);
    console::install(nullptr);
  }

  struct NewAccount {
    std::string last{}, first{};
    std::int64_t id = 0;
    std::string address{}, city{};
    std::int64_t charges = 0, paymentCents = 0;
    Short insurance1 = 0, insurance2 = 0;
  };
  RecPtr addAccount(const NewAccount& a) {
    ACCOUNT_DAT.clear();
    ACC.LAST = a.last;
    ACC.FIRST = a.first;
    ACC.ACCT_ID = Decimal<11, 0>::fromRaw(a.id);
    ACC.ADDRESS = a.address;
    ACC.CITY = a.city;
    ACC.SEX = "F";
    ACC.CHARGES = Decimal<11, 0>::fromRaw(a.charges);
    ACC.PAYMENTS = Decimal<9, 2>::fromRaw(a.paymentCents);
    ACC.INSURANCE1 = a.insurance1;
    ACC.INSURANCE2 = a.insurance2;
    EXPECT_TRUE(ACCOUNT_DAT.add());
    return ACCOUNT_DAT.pointer();
  }
  void addCompany(Short code, const std::string& name, const std::string& city = "Springfield") {
    INSURCO_DAT.clear();
    INS.CODE = code;
    INS.NAME = name;
    INS.CITY = city;
    INS.STATE = "IL";
    EXPECT_TRUE(INSURCO_DAT.add());
  }
  void addPatient(std::int64_t account, int member, const std::string& last, const std::string& first,
                  const std::string& sex, Date dob) {
    PATIENT_DAT.clear();
    PAT.ACCT_ID = Decimal<11, 0>::fromRaw(account);
    PAT.PAT_ID = Decimal<13, 0>::fromRaw(account * 10 + member);
    PAT.LAST = last;
    PAT.FIRST = first;
    PAT.SEX = sex;
    PAT.DOB = dob;
    EXPECT_TRUE(PATIENT_DAT.add());
  }

  // Runs the account table until the queued keys run out.
  void runTable() {
    try {
      ACCT_TBL();
    } catch (const InputExhausted&) {
    }
  }
  // The screen's text at a row and column (code-page glyphs, one per column).
  static std::string at(int row, int col, int width) { return screen().glyphsAt(row, col, width); }
  static bool cursorAt(int row, int col) {
    return screen().cursorVisible() && screen().cursorRow() == row && screen().cursorCol() == col;
  }

  struct HandOver {
    std::string program, returnTo;
  };
  std::vector<HandOver> handOvers;
  bool withPatientFile = true;
  Headless* io = nullptr;
  testing::TempDir dir;
};

}  // namespace kvt::acc
