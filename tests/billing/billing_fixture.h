// A fixture for the billing program: a fresh office directory with the four
// files open through the program's own buffers, records added through them,
// the headless console, and hand-overs caught before the exec (the program's
// run ends there, as it would).
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "billing/billing.h"
#include "runtime/screen/chain.h"
#include "runtime/screen/console.h"
#include "runtime/screen/headless.h"
#include "shared/program.h"
#include "testing/temp_dir.h"
#include "tools/admin/commands.h"

namespace kvt::bil {

// Thrown by the chain hook: the program handed over to `program`.
struct HandedOver {
  std::string program;
};

class BillingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    io = &useHeadless();
    requestCode = kRequestDone;
    messageLine = "";
    setChainHook([](std::string_view program) -> std::string { throw HandedOver{std::string(program)}; });
    if (withPatientFile) {
      ASSERT_TRUE(PATIENT_DAT.create());
    }
    ASSERT_TRUE(ACCOUNT_DAT.create());
    ASSERT_EQ(openFiles(), StartUp::Ready);
  }
  void TearDown() override {
    for (RecordFile* f : {&ACCOUNT_DAT, &PATIENT_DAT, &TRANSACT_DAT, &EXPENSE_DAT}) f->close();
    setChainHook(nullptr);
    console::install(nullptr);
  }

  RecPtr addAccount(std::int64_t id, const std::string& last, const std::string& first, std::int64_t charges = 0,
                    std::int64_t paymentCents = 0) {
    ACCOUNT_DAT.clear();
    ACC.ACCT_ID = Decimal<11, 0>::fromRaw(id);
    ACC.LAST = last;
    ACC.FIRST = first;
    ACC.CHARGES = Decimal<11, 0>::fromRaw(charges);
    ACC.PAYMENTS = Decimal<9, 2>::fromRaw(paymentCents);
    EXPECT_TRUE(ACCOUNT_DAT.add());
    return ACCOUNT_DAT.pointer();
  }
  RecPtr addPatient(std::int64_t account, int member, Date nextAppointment = 0, Date lastVisit = 0) {
    PATIENT_DAT.clear();
    PAT.ACCT_ID = Decimal<11, 0>::fromRaw(account);
    PAT.PAT_ID = Decimal<13, 0>::fromRaw(account * 10 + member);
    PAT.LAST = "Member" + std::to_string(member);
    PAT.APPT_DATE = nextAppointment;
    PAT.LAST_APPT = lastVisit;
    EXPECT_TRUE(PATIENT_DAT.add());
    return PATIENT_DAT.pointer();
  }
  struct NewTransaction {
    std::int64_t account = 0;
    int member = 0;
    Date date = 0;
    std::string type = "C";
    std::int64_t cents = 0;
    std::string status = " ";
    int doctor = 1;
    int tran = 1;
  };
  RecPtr addTransaction(const NewTransaction& t) {
    TRANSACT_DAT.clear();
    TRA.ACCT_ID = Decimal<11, 0>::fromRaw(t.account);
    TRA.PAT_ID = Decimal<13, 0>::fromRaw(t.account * 10 + t.member);
    TRA.DATE = t.date;
    TRA.TYPE = t.type;
    TRA.AMOUNT = Decimal<9, 2>::fromRaw(t.cents);
    TRA.STATUS = t.status;
    TRA.DOC_ID = Byte(t.doctor);
    TRA.TRAN = Byte(t.tran);
    EXPECT_TRUE(TRANSACT_DAT.add());
    return TRANSACT_DAT.pointer();
  }

  // Billed history behind an account's opening totals, so that the books agree
  // from the start: a billed charge and a billed payment with its journal entry.
  void openingTotals(std::int64_t id, std::int64_t charges, std::int64_t paymentCents) {
    addTransaction({id, 0, 58077, "C", charges * 100, "*", 1, 9});
    if (paymentCents == 0) return;
    addTransaction({id, 0, 58077, "P", paymentCents, "*", 1, 9});
    EXPENSE_DAT.clear();
    EXP.DOC_ID = 1;
    EXP.DATE = 58077;
    EXP.TYPE = "P";
    EXP.EXPENSE = "PAYMENT ";
    EXP.AMOUNT = Decimal<7, 2>::fromRaw(paymentCents);
    EXPECT_TRUE(EXPENSE_DAT.add());
  }

  // Reads a record again from its file; the buffer then holds it.
  static Account& account(RecPtr p) {
    EXPECT_TRUE(ACCOUNT_DAT.getByPointer(p));
    return ACC;
  }
  static Patient& patient(RecPtr p) {
    EXPECT_TRUE(PATIENT_DAT.getByPointer(p));
    return PAT;
  }
  static Transact& transaction(RecPtr p) {
    EXPECT_TRUE(TRANSACT_DAT.getByPointer(p));
    return TRA;
  }

  // Runs the pending table until it hands over (the program's end) or the
  // queued keys run out; returns the program handed over to.
  std::string runTable() {
    try {
      BILL_TBL();
    } catch (const InputExhausted&) {
      return "";
    } catch (const HandedOver& h) {
      return h.program;
    }
    return "(returned)";
  }

  // kvt-admin check on the office directory: its report, the exit status in *rc.
  static std::string check(int* rc) {
    std::ostringstream out, err;
    *rc = admin::cmdCheck({}, out, err);
    return out.str() + err.str();
  }

  static std::string at(int row, int col, int width) { return screen().glyphsAt(row, col, width); }

  bool withPatientFile = true;
  Headless* io = nullptr;
  testing::TempDir dir;
};

// The books agree: kvt-admin check passes on the office directory.
#define EXPECT_BOOKS_AGREE()           \
  do {                                 \
    int rc_ = -1;                      \
    std::string report_ = check(&rc_); \
    EXPECT_EQ(rc_, 0) << report_;      \
  } while (0)

}  // namespace kvt::bil
