// The payments table and its form, reached with F3 from the account table: the
// list and the balance, the empty list, the missing doctor file, the form's
// field rules (doctor lookup, date range, transaction numbers) and the billed
// entries that may not be touched.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "payments_fixture.h"
#include "testing/faulty_vfs.h"
#include "testing/temp_dir.h"

namespace kvt::acc {
namespace {

using Payments = PaymentsTest;
constexpr std::int64_t kAcct = 111223333;

TEST_F(Payments, ListsPaymentsAndAdjustmentsNewestFirstWithTheBalance) {
  addAccount({"Adams", "Al", kAcct, "12 Elm St", "Auburn", 500, 123456});
  addAccount({"Brown", "Bo", 222334444});
  addTransaction({kAcct, 0, day(2026, 11, 10), "C", 1, 12000, "*", "Office visit"});
  addTransaction({kAcct, 0, day(2026, 11, 10), "P", 2, 500, "", "Copay, cash", 3});
  addTransaction({kAcct, 1, day(2026, 11, 10), "P", 1, 7309, "*", "Heartland Blue EOB #879378 and more text", 2});
  addTransaction({kAcct, 0, day(2026, 12, 1), "A", 1, 123456, "", "Write-off"});
  addTransaction({222334444, 0, day(2026, 12, 5), "P", 1, 1000, "", "Other account"});
  io->key(Key::F3).then([&] {
    EXPECT_EQ(at(1, 18, 45), "P A Y M E N T / A D J U S T M E N T   F O R M");
    EXPECT_EQ(at(3, 3, 40), "Account : Adams, Al                     ");
    EXPECT_EQ(at(3, 57, 20), "Acct No: 111-22-3333");
    EXPECT_EQ(at(4, 13, 26), "12 Elm St                 ");
    EXPECT_EQ(at(5, 57, 22), "Balance:    $734.56-CR");
    EXPECT_EQ(at(9, 5, 10), "Date    No");
    // Charges and the other account are not listed; equal dates by number.
    EXPECT_EQ(at(11, 4, 73), " 12/01/26 1 01 Write-off                                        $1,234.56");
    EXPECT_EQ(at(12, 4, 73), "*11/10/26 1 02 Heartland Blue EOB #879378 and more      $73.09           ");
    EXPECT_EQ(at(13, 4, 73), " 11/10/26 2 03 Copay, cash                               $5.00           ");
    EXPECT_EQ(at(14, 4, 73), std::string(73, ' '));
    EXPECT_EQ(screen().at(11, 4).attr, attrs::Highlight);
    EXPECT_EQ(currentAccount.raw(), kAcct);
  });
  io->key(Key::F10).then([&] { EXPECT_EQ(at(3, 3, 13), "Account Name:"); });
  runTable();
}

TEST_F(Payments, AnAccountWithoutPaymentsOpensTheFormAndLeavingItLeavesTheTable) {
  addAccount({"Adams", "Al", kAcct});
  addTransaction({kAcct, 0, day(2026, 11, 10), "C", 1, 12000, "", "Office visit"});
  io->key(Key::F3).then([&] {
    EXPECT_EQ(at(kTypeRow, 14, 12), "Type       :");
    EXPECT_EQ(at(kTypeRow, 31, 20), "Payment  Ajdustment ");
  });
  io->key(Key::F10).then([&] {
    EXPECT_EQ(at(3, 3, 13), "Account Name:");
    EXPECT_EQ(at(7, 3, 8), "Adams Al");
  });
  runTable();
  EXPECT_EQ(TRANSACT_DAT.records(), 1);
}

class NoDoctors : public PaymentsTest {
 protected:
  NoDoctors() { withDoctorFile = false; }
};

TEST_F(NoDoctors, AMissingOrEmptyDoctorFileSendsTheUserToTheDoctorsProgramToComeBack) {
  addAccount({"Adams", "Al", kAcct});
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "DOCTOR.DAT empty" : "DOCTOR.DAT missing");
    if (empty) {
      ASSERT_TRUE(DOCTOR_DAT.create());
    }
    handOvers.clear();
    io->key(Key::F3).then([&] {
      EXPECT_EQ(at(24, 1, 80).find("No DOCTOR in file  -  Press any key to Continue ..."), 14u) << at(24, 1, 80);
      EXPECT_TRUE(screen().at(24, 15).attr.blink());
    });
    // The doctors program is not installed here: the hand-over says so.
    io->key(Key::Enter).then([&] { EXPECT_NE(at(24, 1, 80).find("Cannot start KVT_DOC"), std::string::npos); });
    io->key(Key::Enter).then([&] { EXPECT_EQ(at(7, 3, 8), "Adams Al"); });
    runTable();
    // KVT_DOC is told to hand back to the accounts program; after the failed
    // hand-over nothing else is.
    ASSERT_EQ(handOvers.size(), 1u);
    EXPECT_EQ(handOvers[0].program, "KVT_DOC");
    EXPECT_EQ(handOvers[0].returnTo, "KVT_ACC");
    EXPECT_EQ(std::getenv("KVT_RETURN_TO"), nullptr);
    EXPECT_EQ(std::filesystem::exists("DOCTOR.DAT"), empty);
  }
}

TEST_F(Payments, APaymentTypedIntoTheFormIsAddedPendingForTheGuarantor) {
  addAccount({"Adams", "Al", kAcct});
  addTransaction({kAcct, 2, day(2026, 11, 10), "P", 1, 500, "*", "Copay"});
  io->key(Key::F3).key(Key::Ins);
  // A printable key on the hidden first field goes to Type: its hot letter.
  io->type("p").type("2").key(Key::Enter).then([&] {
    EXPECT_EQ(at(kTitleRow, 26, 30), "    Payment will be Added     ");
    EXPECT_EQ(at(kDoctorRow, 27, 33), "02  Raymond Okafor               ");
    EXPECT_EQ(at(kDateRow, 27, 8), "12/22/26");  // today, once the doctor is accepted
    EXPECT_TRUE(cursorAt(kDateRow, kEntryCol));
  });
  io->key(Key::Enter).then([&] { EXPECT_EQ(at(kTranRow, 27, 1), "1"); });
  io->key(Key::Enter).type("40").key(Key::Enter).type("Copay, check 118").key(Key::Enter);
  io->key(Key::Enter).then([&] {
    EXPECT_EQ(at(11, 4, 73), " 12/22/26 1 02 Copay, check 118                         $40.00           ");
    EXPECT_EQ(screen().at(11, 4).attr, attrs::Highlight);
  });
  io->key(Key::F10).key(Key::F10);
  runTable();
  ASSERT_EQ(TRANSACT_DAT.records(), 2);
  TRA.PAT_ID = Decimal<13, 0>::fromRaw(kAcct * 10);
  TRA.DATE = day(2026, 12, 22);
  TRA.TRAN = 1;
  TRA.TYPE = "P";
  ASSERT_TRUE(TRANSACT_DAT.get(TRA_PAT_KEY));
  EXPECT_EQ(TRA.ACCT_ID.raw(), kAcct);
  EXPECT_TRUE(TRA.STATUS.blank());
  EXPECT_EQ(TRA.DOC_ID, 2);
  EXPECT_EQ(TRA.AMOUNT.raw(), 4000);
  EXPECT_EQ(TRA.DESCR.trimmed(), "Copay, check 118");
  EXPECT_EQ(lastDoctor, 2);
  EXPECT_EQ(lastDoctorName.trimmed(), "Raymond Okafor");
}

TEST_F(Payments, DatesAreAcceptedFrom1960To2059) {
  EXPECT_EQ(kFirstPaymentDay, day(1960, 1, 1));
  EXPECT_EQ(kLastPaymentDay, day(2059, 12, 31));
  addAccount({"Adams", "Al", kAcct});
  // Typed: a two-digit year lies in 1947..2046 here.
  const struct {
    const char* typed;
    bool accepted;
  } typed[] = {{"12/31/59", false}, {"01/01/60", true}, {"12/22/26", true}, {"        ", false}, {"12/31/46", true}};
  io->key(Key::F3).type("p1").key(Key::Enter);
  for (const auto& c : typed) {
    // The actions run after the loop: they share the count by value.
    auto beeps = std::make_shared<int>(0);
    io->then([this, beeps] { *beeps = io->beeps(); });
    io->type(c.typed).key(Key::Enter).then([this, beeps, c] {
      EXPECT_EQ(io->beeps(), *beeps + (c.accepted ? 0 : 1)) << c.typed;
      EXPECT_TRUE(cursorAt(c.accepted ? kTranRow : kDateRow, kEntryCol)) << c.typed;
    });
    if (c.accepted) io->key(Key::Up);
  }
  io->key(Key::F10).key(Key::F10);
  runTable();
  EXPECT_EQ(TRANSACT_DAT.records(), 0);

  // Beyond the typed window, through records that already carry the date: F2
  // saves the last day of 2059 and stops on the first day of 2060.
  for (const auto& [date, accepted] : {std::pair{day(2059, 12, 31), true}, std::pair{day(2060, 1, 1), false}}) {
    TRANSACT_DAT.close();
    std::filesystem::remove("TRANSACT.DAT");
    ASSERT_TRUE(TRANSACT_DAT.create());
    addTransaction({kAcct, 0, date, "P", 1, 100, "", "Late"});
    int beeps = 0;
    io->key(Key::F3).then([&] { beeps = io->beeps(); }).key(Key::Enter).key(Key::F2).then([&, accepted = accepted] {
      EXPECT_EQ(io->beeps(), beeps + (accepted ? 0 : 1));
      if (!accepted) {
        EXPECT_TRUE(cursorAt(kDateRow, kEntryCol));
      }
    });
    io->key(Key::F10).key(Key::F10);
    runTable();
  }
}

TEST_F(Payments, ATakenTransactionNumberIsRefusedAndTheNextProposed) {
  addAccount({"Adams", "Al", kAcct});
  const Date today = day(2026, 12, 22);
  addTransaction({kAcct, 0, today, "P", 1, 500, "", "First"});
  addTransaction({kAcct, 0, today, "P", 2, 500, "*", "Second"});
  io->key(Key::F3).key(Key::Ins).type("p1").key(Key::Enter).key(Key::Enter);
  io->key(Key::Enter).then([&] {
    EXPECT_EQ(at(24, 1, 80).find("Transaction already exists ... Press Enter"), 19u) << at(24, 1, 80);
  });
  io->key(Key::Enter).then([&] {
    EXPECT_EQ(at(kTranRow, 27, 1), "2");
    EXPECT_TRUE(cursorAt(kTranRow, kEntryCol));
  });
  io->key(Key::Enter).then([&] { EXPECT_NE(at(24, 1, 80).find("Transaction already exists"), std::string::npos); });
  io->key(Key::Enter).then([&] { EXPECT_EQ(at(kTranRow, 27, 1), "3"); });
  io->key(Key::Enter).then([&] { EXPECT_TRUE(cursorAt(kAmountRow, kEntryCol)); });
  io->type("7").key(Key::Enter).type("Third").key(Key::Enter).key(Key::Enter);
  // An adjustment on the same day is a transaction of another type: number 1 is free.
  io->key(Key::Ins).type("a1").key(Key::Enter).key(Key::Enter).key(Key::Enter).then([&] {
    EXPECT_TRUE(cursorAt(kAmountRow, kEntryCol));
  });
  io->key(Key::F10).key(Key::F10);
  runTable();
  TRA.PAT_ID = Decimal<13, 0>::fromRaw(kAcct * 10);
  TRA.DATE = today;
  TRA.TRAN = 3;
  TRA.TYPE = "P";
  ASSERT_TRUE(TRANSACT_DAT.get(TRA_PAT_KEY));
  EXPECT_EQ(TRA.DESCR.trimmed(), "Third");
  EXPECT_EQ(TRANSACT_DAT.records(), 3);
}

TEST_F(Payments, AnUnknownDoctorOpensTheDoctorListOnTheLastDoctorAccepted) {
  addAccount({"Adams", "Al", kAcct});
  lastDoctor = 3;
  io->key(Key::F3).type("p7").key(Key::Enter).then([&] {
    EXPECT_EQ(at(11, 17, 45), "No  Doctor name                    Home phone");
    EXPECT_EQ(at(13, 17, 50), "01  Ellen Hartwell                 (217) 555-0142 ");
    EXPECT_EQ(at(15, 17, 19), "03  Priya Natarajan");
    EXPECT_EQ(at(16, 17, 50), std::string(50, ' '));  // three doctors, the fourth row blank
    EXPECT_EQ(screen().at(15, 17).attr, attrs::Highlight);
  });
  // F2 only keeps the list; Enter picks.
  io->key(Key::F2).then([&] { EXPECT_EQ(at(15, 17, 2), "03"); });
  io->key(Key::Enter).then([&] {
    EXPECT_EQ(at(kDoctorRow, 27, 20), "03  Priya Natarajan ");
    EXPECT_TRUE(cursorAt(kDateRow, kEntryCol));
  });
  // Leaving the list without a choice puts the cursor on Type: the doctor
  // field is passed again from there.
  io->key(Key::Up).type("9").key(Key::Enter).key(Key::F10).then([&] {
    EXPECT_EQ(at(11, 17, 44), "                                            ");  // the list is gone
    EXPECT_FALSE(screen().cursorVisible());                                     // on the Type menu
  });
  io->key(Key::Enter).then([&] { EXPECT_TRUE(cursorAt(kDoctorRow, kEntryCol)); });
  io->key(Key::F10).key(Key::F10);
  runTable();
  EXPECT_EQ(lastDoctor, 3);

  // Doctor 3 is gone: the list opens on the next doctor by number.
  DOC.REC_ID = 3;
  ASSERT_TRUE(DOCTOR_DAT.get(DOC_REC_KEY));
  ASSERT_TRUE(DOCTOR_DAT.del());
  addDoctor(5, "Omar", "Quist");
  addDoctor(4, "Nina", "Park");
  io->key(Key::F3).type("p8").key(Key::Enter).then([&] {
    EXPECT_EQ(at(15, 17, 13), "04  Nina Park");
    EXPECT_EQ(screen().at(15, 17).attr, attrs::Highlight);
    EXPECT_EQ(at(16, 17, 14), "05  Omar Quist");
  });
  io->key(Key::Down).key(Key::Enter).then([&] { EXPECT_EQ(at(kDoctorRow, 27, 15), "05  Omar Quist "); });
  io->key(Key::F10).key(Key::F10);
  runTable();
  EXPECT_EQ(lastDoctor, 5);
}

TEST_F(Payments, BilledEntriesCannotBeChangedOrDeleted) {
  addAccount({"Adams", "Al", kAcct});
  addTransaction({kAcct, 0, day(2026, 12, 1), "A", 1, 2100, "*", "Refund"});
  addTransaction({kAcct, 0, day(2026, 11, 1), "P", 1, 500, "", "Copay"});
  for (Key k : {Key::Enter, Key::Del}) {
    io->key(Key::F3).key(k).then([&] {
      const std::string line = at(24, 1, 80);
      EXPECT_EQ(line.substr(12, 42), "Transaction already billed ... Press any K") << line;
      EXPECT_EQ(screen().at(24, 13).attr, (Attr{Color::White, Color::Black}));
      EXPECT_TRUE(screen().at(24, 40).attr.blink());
    });
    io->key(Key::Enter).then([&] {
      EXPECT_NE(at(kTypeRow, 14, 12), "Type       :");  // no form
      EXPECT_EQ(at(11, 4, 20), "*12/01/26 1 01 Refun");
    });
    io->key(Key::F10);
  }
  // A pending one can be deleted.
  io->key(Key::F3).key(Key::Down).key(Key::Del).then(
      [&] { EXPECT_EQ(at(kTitleRow, 26, 30), "    Press Enter to Delete     "); });
  io->key(Key::Enter).then([&] { EXPECT_EQ(at(12, 4, 10), "          "); });
  io->key(Key::F10);
  runTable();
  EXPECT_EQ(TRANSACT_DAT.records(), 1);
  ASSERT_TRUE(TRANSACT_DAT.getByPointer(1));
  EXPECT_EQ(TRA.DESCR.trimmed(), "Refund");
}

TEST_F(Payments, AnEntryBilledByAnotherStationMeanwhileIsNeitherChangedNorDeleted) {
  addAccount({"Adams", "Al", kAcct});
  const RecPtr p = addTransaction({kAcct, 0, day(2026, 11, 1), "P", 1, 500, "", "Copay"});
  Transact theirs;
  RecordFile other{theirs};  // another station, which bills the entry
  ASSERT_TRUE(other.open());
  auto billElsewhere = [&] {
    ASSERT_TRUE(other.hold());
    ASSERT_TRUE(other.getByPointer(p));
    theirs.STATUS = "*";
    ASSERT_TRUE(other.put());
  };
  // A change: the form is open on the pending entry when the other station bills it.
  io->key(Key::F3).key(Key::Enter).then(billElsewhere);
  io->keys({Key::Enter, Key::Enter, Key::Enter, Key::Enter}).type("9").key(Key::F2).then([&] {
    EXPECT_EQ(at(24, 13, 26), "Transaction already billed");
  });
  io->key(Key::Enter).then([&] { EXPECT_NE(at(kTypeRow, 14, 12), "Type       :"); });  // the form is gone
  io->key(Key::F10);
  runTable();
  ASSERT_TRUE(TRANSACT_DAT.getByPointer(p));
  EXPECT_EQ(TRA.AMOUNT.raw(), 500);

  // A delete: confirmed after the other station billed the entry.
  ASSERT_TRUE(other.hold());
  ASSERT_TRUE(other.getByPointer(p));
  theirs.STATUS = "";
  ASSERT_TRUE(other.put());
  io->key(Key::F3).key(Key::Del).then(billElsewhere);
  io->key(Key::Enter).then([&] { EXPECT_EQ(at(24, 13, 26), "Transaction already billed"); });
  io->key(Key::Enter).key(Key::F10);
  runTable();
  EXPECT_TRUE(TRANSACT_DAT.getByPointer(p));
  other.close();
}

// Makes the transaction at p one the store cannot decode (a doctor number too
// long for its field), behind the store's back.
void damageDoctorOf(RecPtr p) {
  const std::string cmd = "sqlite3 TRANSACT.DAT \"UPDATE rec SET DOC_ID=99999 WHERE rowid=" + std::to_string(p) + "\"";
  ASSERT_EQ(testing::runCommand(cmd), 0);
}

// The entry the store cannot decode is told on row 24 until the next key, which
// the list takes; the account's other entries are all listed.
TEST_F(Payments, AnEntryTheStoreCannotReadIsToldNotLeftOutSilently) {
  addAccount({"Adams", "Al", kAcct});
  addTransaction({kAcct, 0, day(2026, 11, 1), "P", 1, 500, "", "Copay"});
  const RecPtr bad = addTransaction({kAcct, 0, day(2026, 11, 2), "P", 1, 700, "", "Second"});
  addTransaction({kAcct, 0, day(2026, 11, 3), "P", 1, 900, "", "Third"});
  damageDoctorOf(bad);
  io->key(Key::F3).then([&] {
    const std::string row24 = at(24, 1, 80);
    EXPECT_NE(row24.find("TRANSACT.DAT"), std::string::npos) << row24;
    EXPECT_NE(row24.find("DOC_ID"), std::string::npos) << row24;
  });
  io->key(Key::PgDn).then([&] {
    EXPECT_EQ(at(11, 4, 20), " 11/03/26 1 01 Third");
    EXPECT_EQ(at(12, 4, 20), " 11/01/26 1 01 Copay");
    EXPECT_EQ(at(24, 1, 80).find("TRANSACT.DAT"), std::string::npos) << "the notice goes with the key";
  });
  io->key(Key::F10);
  runTable();
}

// The same with another account's entry after the account's own: the list ends
// at that entry, and the damaged one met before it is still told.
TEST_F(Payments, AnEntryTheStoreCannotReadIsToldWhenAnotherAccountFollows) {
  addAccount({"Adams", "Al", kAcct});
  addAccount({"Baker", "Bo", kAcct + 1});
  addTransaction({kAcct, 0, day(2026, 11, 1), "P", 1, 500, "", "Copay"});
  const RecPtr bad = addTransaction({kAcct, 0, day(2026, 11, 2), "P", 1, 700, "", "Second"});
  addTransaction({kAcct + 1, 0, day(2026, 11, 3), "P", 1, 900, "", "Another's"});
  damageDoctorOf(bad);
  io->key(Key::F3).then([&] {
    const std::string row24 = at(24, 1, 80);
    EXPECT_NE(row24.find("TRANSACT.DAT"), std::string::npos) << row24;
  });
  io->key(Key::F10);
  runTable();
}

// The store's fault shim wraps the files from before they are opened.
class PaymentsOnAFullDisk : public PaymentsTest {
 protected:
  PaymentsOnAFullDisk() { testing::FaultyVfs::install(); }
};

TEST_F(PaymentsOnAFullDisk, ASaveThatFailsKeepsThePaymentAndCanBeDoneAgain) {
  addAccount({"Adams", "Al", kAcct});
  std::optional<testing::ArmedFault> full;
  // No entries: the form opens at once.
  io->key(Key::F3).type("p2").key(Key::Enter).key(Key::Enter).key(Key::Enter);
  io->type("40").key(Key::Enter).type("Copay, check 118").key(Key::Enter);
  io->then([&] { full.emplace(testing::Fault::DiskFull); }).key(Key::Enter);
  io->then([&] {
    // The store's whole text on row 24, naming the file.
    EXPECT_NE(at(24, 1, 80).find("TRANSACT.DAT"), std::string::npos) << at(24, 1, 80);
    EXPECT_EQ(TRANSACT_DAT.records(), 0);
    full.reset();
  });
  io->key(Key::Enter).then([&] {
    // The form is still open with what was typed, the cursor on its pause.
    EXPECT_NE(screen().rowUtf8(kAmountRow).find("$40.00"), std::string::npos) << screen().rowUtf8(kAmountRow);
    EXPECT_NE(screen().rowUtf8(kAmountRow + 1).find("Copay, check 118"), std::string::npos);
  });
  io->key(Key::Enter).then([&] { EXPECT_EQ(at(11, 4, 31), " 12/22/26 1 02 Copay, check 118"); });
  io->key(Key::F10).key(Key::F10);
  runTable();
  ASSERT_EQ(TRANSACT_DAT.records(), 1);
  ASSERT_TRUE(TRANSACT_DAT.getByPointer(TRANSACT_DAT.pointer()));
  EXPECT_EQ(TRA.AMOUNT.raw(), 4000);
}

}  // namespace
}  // namespace kvt::acc
