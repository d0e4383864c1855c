// The demo office dated relative to the day it is made: for any day (a leap day,
// New Year's Day, a Monday after a weekend) its activity ends on the office day
// before, the pending transactions are the last weeks', the appointments lie
// ahead, the books pass the check, and the office is the one of any other day
// with only its dates moved. --today names the day; without it the clock does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/base/clock.h"
#include "runtime/base/date.h"
#include "runtime/store/store.h"
#include "shared/records/all.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "tools/admin_harness.h"

namespace kvt::admin {
namespace {

namespace fs = std::filesystem;
using kvt::testing::lineWith;
using kvt::testing::TempDir;

Date day(int y, int m, int d) { return *dayNumber(y, m, d); }

// The money records of the office in `where`.
struct Office {
  std::vector<Account> accounts;
  std::vector<Patient> patients;
  std::vector<Transact> transactions;
  std::vector<Expense> journal;
};

template <class R>
std::vector<R> all(RecordFile& f, R& buffer) {
  std::vector<R> records;
  f.setPhysical();
  while (f.next()) records.push_back(buffer);
  return records;
}

Office read(const std::string& where) {
  const fs::path back = fs::current_path();
  fs::current_path(where);
  Office o;
  {
    Account ACC;
    Patient PAT;
    Transact TRA;
    Expense EXP;
    RecordFile ACCOUNT(ACC), PATIENT(PAT), TRANSACT(TRA), EXPENSE(EXP);
    for (RecordFile* f : {&ACCOUNT, &PATIENT, &TRANSACT, &EXPENSE}) EXPECT_TRUE(f->open()) << where;
    o.accounts = all(ACCOUNT, ACC);
    o.patients = all(PATIENT, PAT);
    o.transactions = all(TRANSACT, TRA);
    o.journal = all(EXPENSE, EXP);
  }
  fs::current_path(back);
  return o;
}

// The office's records with every date blanked: what moves with the day is left out.
std::vector<std::vector<std::uint8_t>> undated(Office o) {
  std::vector<std::vector<std::uint8_t>> images;
  for (Account& r : o.accounts) images.push_back(Account::layout().image(&r));
  for (Patient& r : o.patients) {
    r.DOB = r.LAST_APPT = r.APPT_DATE = 0;
    images.push_back(Patient::layout().image(&r));
  }
  for (Transact& r : o.transactions) {
    r.DATE = 0;
    images.push_back(Transact::layout().image(&r));
  }
  for (Expense& r : o.journal) {
    r.DATE = 0;
    images.push_back(Expense::layout().image(&r));
  }
  return images;
}

bool weekend(Date d) { return weekday(d) == 0 || weekday(d) == 6; }

TEST(DemoDatesTest, TheActivityEndsOnTheOfficeDayBeforeTheDayTheDemoIsMadeFor) {
  struct Case {
    const char* what;
    Date today, lastDay;
  } cases[] = {
      {"the day after the drawn office's last day", day(2026, 12, 1), day(2026, 11, 30)},
      {"a leap day", day(2028, 2, 29), day(2028, 2, 28)},
      {"New Year's Day", day(2027, 1, 1), day(2026, 12, 31)},
      {"a Monday: the Friday before", day(2027, 1, 4), day(2027, 1, 1)},
  };
  TempDir dir;
  std::vector<std::vector<std::uint8_t>> first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string where = isoDate(c.today);
    Result made = admin({"demo", where, "--today", where});
    ASSERT_EQ(made.rc, 0) << made.err;
    EXPECT_NE(lineWith(made.out, {"journal entries up to " + isoDate(c.lastDay)}), "") << made.out;
    fs::current_path(where);
    Result check = admin({"check"});
    fs::current_path(dir.path());
    EXPECT_EQ(check.rc, 0) << check.out << check.err;
    EXPECT_NE(lineWith(check.out, {"books agree"}), "") << check.out;

    const Office o = read(where);
    ASSERT_FALSE(o.transactions.empty());
    Date last = 0, lastBilled = 0, firstBilled = c.lastDay;
    int pendingCharges = 0;
    for (const Transact& t : o.transactions) {
      EXPECT_FALSE(weekend(t.DATE)) << isoDate(t.DATE);
      EXPECT_LE(t.DATE, c.lastDay) << isoDate(t.DATE);
      last = std::max(last, t.DATE);
      if (t.STATUS == "*") {
        lastBilled = std::max(lastBilled, t.DATE);
        firstBilled = std::min(firstBilled, t.DATE);
      } else {
        // Pending: the last few weeks' work, not yet billed.
        EXPECT_GE(t.DATE, c.lastDay - 35) << isoDate(t.DATE);
        pendingCharges += t.TYPE == "C";
      }
    }
    EXPECT_EQ(last, c.lastDay);
    EXPECT_GT(pendingCharges, 0);
    // Billed: the year up to a few weeks ago.
    EXPECT_LT(lastBilled, c.lastDay);
    EXPECT_GE(lastBilled, c.lastDay - 35) << isoDate(lastBilled);
    EXPECT_GE(firstBilled, c.lastDay - 366) << isoDate(firstBilled);
    EXPECT_LE(firstBilled, c.lastDay - 300) << isoDate(firstBilled);
    for (const Expense& e : o.journal) EXPECT_LT(e.DATE, c.lastDay) << isoDate(e.DATE);
    int ahead = 0;
    for (const Patient& p : o.patients) {
      EXPECT_LT(p.DOB, c.lastDay);
      EXPECT_LT(p.LAST_APPT, c.lastDay);
      if (p.APPT_DATE == 0) continue;
      ++ahead;
      EXPECT_GT(p.APPT_DATE, c.today) << isoDate(p.APPT_DATE);
      EXPECT_LE(p.APPT_DATE, c.today + 70) << isoDate(p.APPT_DATE);
      EXPECT_FALSE(weekend(p.APPT_DATE)) << isoDate(p.APPT_DATE);
    }
    EXPECT_GT(ahead, 0);

    // The same accounts, patients, amounts and order on every day: only dates move.
    if (first.empty()) first = undated(o);
    else EXPECT_TRUE(undated(o) == first) << "the office differs from the first case's in more than its dates";
  }
}

TEST(DemoDatesTest, WithoutTodayTheClocksDayCounts) {
  TempDir dir;
  clock::setFixed({day(2028, 2, 29), 10 * 3600});
  Result made = admin({"demo", "office"});
  clock::useSystem();
  ASSERT_EQ(made.rc, 0) << made.err;
  EXPECT_NE(lineWith(made.out, {"journal entries up to 2028-02-28"}), "") << made.out;
  Date last = 0;
  for (const Transact& t : read("office").transactions) last = std::max(last, t.DATE);
  EXPECT_EQ(isoDate(last), "2028-02-28");
}

TEST(DemoDatesTest, AWrongTodayIsRefusedAndMakesNothing) {
  TempDir dir;
  for (const Args& args :
       {Args{"demo", "x", "--today"}, Args{"demo", "x", "--today", "2027-02-29"},
        Args{"demo", "x", "--today", "tomorrow"}, Args{"demo", "x", "--today", "1999-12-31"},
        Args{"demo", "x", "--today", "2099-01-01"}, Args{"demo", "x", "--today", "2027-01-04", "--today", "2027-01-05"},
        Args{"demo", "--today", "2027-01-04"}}) {
    SCOPED_TRACE(args.back());
    Result r = admin(args);
    EXPECT_EQ(r.rc, 2);
    EXPECT_NE(lineWith(r.err, {"usage: kvt-admin demo DIR [--today YYYY-MM-DD]"}), "") << r.err;
    EXPECT_FALSE(fs::exists("x"));
  }
  // The option may come first.
  Result r = admin({"demo", "--today", "2027-01-04", "x"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(lineWith(r.out, {"journal entries up to 2027-01-01"}), "") << r.out;
}

}  // namespace
}  // namespace kvt::admin
