// The money rules of the books: whole-dollar charges with the cents cut, payments
// and adjustments on ACC:PAYMENTS, the journal entry of a billed payment or
// adjustment, and totals that refuse to leave their range rather than wrap.
#include "shared/books.h"

#include <gtest/gtest.h>

namespace kvt {
namespace {

using Money = Decimal<9, 2>;

Money money(const char* text) { return *Money::parse(text); }

TEST(BooksTest, ChargeDollarsCutsTheCentsTowardZero) {
  struct Case {
    const char* amount;
    std::int64_t dollars;
  } cases[] = {{"25.99", 25},
               {"25.00", 25},
               {"0.99", 0},
               {"-25.99", -25},
               {"-0.01", 0},
               {"1.01", 1},
               {"999999999.99", 999999999}};
  for (const Case& c : cases) EXPECT_EQ(chargeDollars(money(c.amount)).raw(), c.dollars) << c.amount;
}

Transact trans(const char* type, const char* amount) {
  Transact t;
  Transact::layout().clear(&t);
  t.ACCT_ID = 900123456;
  t.PAT_ID = Decimal<13, 0>::fromRaw(9001234560);
  t.DOC_ID = 2;
  t.DATE = 67000;
  t.TYPE = type;
  t.AMOUNT = money(amount);
  return t;
}

TEST(BooksTest, PostingChangesTheTotalsByType) {
  struct Case {
    const char* type;
    const char* amount;
    std::int64_t charges;  // after posting on 100 and 50.00
    const char* payments;
  } cases[] = {
      {"C", "25.99", 125, "50.00"}, {"C", "-10.50", 90, "50.00"},  {"P", "10.00", 100, "60.00"},
      {"A", "10.00", 100, "40.00"}, {"A", "80.25", 100, "-30.25"}, {"X", "10.00", 100, "50.00"},
      {"c", "10.00", 100, "50.00"},
  };
  for (const Case& c : cases) {
    Account acc;
    Account::layout().clear(&acc);
    acc.CHARGES = 100;
    acc.PAYMENTS = money("50.00");
    postToAccount(acc, trans(c.type, c.amount));
    EXPECT_EQ(acc.CHARGES.raw(), c.charges) << c.type << " " << c.amount;
    EXPECT_EQ(acc.PAYMENTS, money(c.payments)) << c.type << " " << c.amount;
  }
}

TEST(BooksTest, ATotalOutOfRangeThrowsAndLeavesTheAccount) {
  Account acc;
  Account::layout().clear(&acc);
  acc.CHARGES = 5;
  acc.PAYMENTS = money("999999999.99");
  EXPECT_THROW(postToAccount(acc, trans("P", "0.01")), DecimalRangeError);
  EXPECT_EQ(acc.PAYMENTS, money("999999999.99"));
  EXPECT_EQ(acc.CHARGES.raw(), 5);
}

TEST(BooksTest, JournalEntryOfBilledPaymentsAndAdjustments) {
  Account acc;
  Account::layout().clear(&acc);
  acc.ACCT_ID = 12345678;  // leading zero shown
  acc.LAST = "O'Brien";
  acc.FIRST = "Mary";

  Expense exp;
  Expense::layout().clear(&exp);
  ASSERT_TRUE(journalEntry(trans("P", "125.50"), &acc, exp));
  EXPECT_EQ(exp.DOC_ID, 2);
  EXPECT_EQ(exp.DATE, 67000);
  EXPECT_EQ(exp.TYPE, "P");
  EXPECT_EQ(exp.EXPENSE.view(), "PAYMENT ");
  EXPECT_EQ(exp.AMOUNT, money("125.50"));
  EXPECT_EQ(exp.DESCR, "012-34-5678 O'Brien, Mary");

  ASSERT_TRUE(journalEntry(trans("A", "5.00"), nullptr, exp));
  EXPECT_EQ(exp.TYPE, "A");
  EXPECT_EQ(exp.EXPENSE.view(), "ADJUST. ");
  EXPECT_TRUE(exp.DESCR.blank()) << "no account: no description";

  // A long name is cut at 40 characters.
  acc.ACCT_ID = 900123456;
  acc.LAST = "Vanderschmidt-Oa";
  acc.FIRST = "Maximiliana";
  EXPECT_EQ(journalDescription(acc).view(), "900-12-3456 Vanderschmidt-Oa, Maximilian");

  // Charges and unknown types are not journalled; an amount too wide for
  // EXP:AMOUNT is refused; neither touches the entry.
  Expense before = exp;
  EXPECT_FALSE(journalEntry(trans("C", "10.00"), &acc, exp));
  EXPECT_FALSE(journalEntry(trans("Z", "10.00"), &acc, exp));
  EXPECT_THROW(journalEntry(trans("P", "10000000.00"), &acc, exp), DecimalRangeError);
  // The journal takes at most 99,999.99 either way.
  EXPECT_THROW(journalEntry(trans("P", "100000.00"), &acc, exp), DecimalRangeError);
  EXPECT_THROW(journalEntry(trans("A", "-100000.00"), &acc, exp), DecimalRangeError);
  EXPECT_TRUE(Expense::layout().equal(&before, &exp));
  EXPECT_TRUE(journalEntry(trans("P", "99999.99"), &acc, exp));
  EXPECT_TRUE(journalEntry(trans("A", "-99999.99"), &acc, exp));
  EXPECT_EQ(exp.AMOUNT.toString(), "-99999.99");
}

}  // namespace
}  // namespace kvt
