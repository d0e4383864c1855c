// A fixture for the payments table and its form: the accounts fixture with
// DOCTOR.DAT holding three doctors, transactions added straight into
// TRANSACT.DAT, and the screen places of the payment form.
#pragma once

#include <string>

#include "accounts_fixture.h"
#include "runtime/base/date.h"

namespace kvt::acc {

class PaymentsTest : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    lastDoctor = 0;
    lastDoctorName = "";
    if (withDoctorFile) {
      ASSERT_TRUE(DOCTOR_DAT.create());
      addDoctor(1, "Ellen", "Hartwell", 2175550142);
      addDoctor(2, "Raymond", "Okafor", 2175550144);
      addDoctor(3, "Priya", "Natarajan", 2175550145);
    }
  }

  void addDoctor(int id, const std::string& first, const std::string& last, std::int64_t phone = 0) {
    DOCTOR_DAT.clear();
    DOC.REC_ID = Byte(id);
    DOC.FIRST = first;
    DOC.LAST = last;
    DOC.PHONE = Decimal<11, 0>::fromRaw(phone);
    EXPECT_TRUE(DOCTOR_DAT.add());
  }

  struct NewTransaction {
    std::int64_t account = 0;
    int member = 0;
    Date date = 0;
    std::string type = "P";
    int tran = 1;
    std::int64_t cents = 0;
    std::string status{};
    std::string descr{};
    int doctor = 1;
  };
  RecPtr addTransaction(const NewTransaction& t) {
    TRANSACT_DAT.clear();
    TRA.ACCT_ID = Decimal<11, 0>::fromRaw(t.account);
    TRA.PAT_ID = Decimal<13, 0>::fromRaw(t.account * 10 + t.member);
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
  static Date day(int y, int m, int d) { return dayNumber(y, m, d).value(); }

  // The payment form's window stands at screen row 7, column 2.
  static constexpr int kTitleRow = 8, kTypeRow = 10, kDoctorRow = 12, kDateRow = 13, kTranRow = 14, kAmountRow = 16,
                       kDescrRow = 17, kEntryCol = 27, kFirstLineRow = 11;

  bool withDoctorFile = true;
};

}  // namespace kvt::acc
