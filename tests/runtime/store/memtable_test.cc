/*
 * Checks an in-memory record table through its public calls, with small entries told apart by PTR.
 * Tests build a table, change or sort it, and mostly compare the pointers read back in position
 * order with an order worked out by hand. Positions run from 1, so 0 is free to mean that nothing
 * was found. Searching and placing are given the keys the table is already ordered by, since their
 * answers refer to that order. The last test swaps in an allocator with a small limit to make an
 * add fail.
 */
#include "runtime/store/memtable.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/store/store.h"

namespace kvt {
namespace {

// The field types differ so that each way of comparing is exercised: text, signed long, signed
// decimal and unsigned byte. PTR is never a sort key here, so it can show where an entry went.
struct Entry {
  Str<6> LAST;
  Str<4> FIRST;
  Long DATE = 0;
  Decimal<9, 2> AMOUNT;
  Byte TRAN = 0;
  RecPtr PTR = 0;
};

// The amount is given in raw hundredths: cents of -500 stands for -5.00.
Entry entry(RecPtr ptr, std::string_view last, std::string_view first = "", Long date = 0, std::int64_t cents = 0,
            Byte tran = 0) {
  Entry e;
  e.LAST = last;
  e.FIRST = first;
  e.DATE = date;
  e.AMOUNT = Decimal<9, 2>::fromRaw(cents);
  e.TRAN = tran;
  e.PTR = ptr;
  return e;
}

// EXPECT is used because ASSERT cannot return from a function that yields a value. A failed add is
// reported and the table simply comes out shorter.
MemTable<Entry> tableOf(const std::vector<Entry>& entries) {
  MemTable<Entry> t;
  for (const Entry& e : entries) EXPECT_TRUE(t.add(e).ok());
  return t;
}

// An empty table gives an empty list, as the loop from 1 to records() does not run.
std::vector<RecPtr> pointers(const MemTable<Entry>& t) {
  std::vector<RecPtr> p;
  for (std::size_t n = 1; n <= t.records(); ++n) p.push_back(t.get(n).PTR);
  return p;
}

TEST(MemTableTest, PositionsCountFromOneAndRemoveClosesTheGap) {
  MemTable<Entry> t = tableOf({entry(10, "A"), entry(20, "B"), entry(30, "C")});
  ASSERT_EQ(t.records(), 3u);
  EXPECT_EQ(t.get(1).PTR, 10);
  EXPECT_EQ(t.get(3).PTR, 30);

  // The 99 is a marker: a failed two-argument get must leave the caller's entry as it was.
  Entry out = entry(99, "KEEP");
  EXPECT_FALSE(t.get(0, &out));
  EXPECT_FALSE(t.get(4, &out));
  EXPECT_EQ(out.PTR, 99);
  EXPECT_TRUE(t.get(2, &out));
  EXPECT_EQ(out.PTR, 20);
  // Without an output argument there is no result to report failure with, so the same bad
  // positions throw here.
  EXPECT_THROW(t.get(0), std::out_of_range);
  EXPECT_THROW(t.get(4), std::out_of_range);

  EXPECT_FALSE(t.remove(0));
  EXPECT_FALSE(t.remove(4));
  EXPECT_TRUE(t.remove(2));
  EXPECT_EQ(pointers(t), (std::vector<RecPtr>{10, 30}));
  // C moved from position 3 to 2 when B went, so the same call now removes pointer 30.
  EXPECT_TRUE(t.remove(2));
  EXPECT_EQ(pointers(t), (std::vector<RecPtr>{10}));

  // free empties the table but leaves it usable, and the next add takes position 1.
  t.free();
  EXPECT_EQ(t.records(), 0u);
  EXPECT_TRUE(t.add(entry(40, "D")).ok());
  EXPECT_EQ(pointers(t), (std::vector<RecPtr>{40}));
}

TEST(MemTableTest, SortOrdersFieldsAsTheStoreOrdersKeys) {
  // Added in pointer order; ties must keep it.
  const std::vector<Entry> entries = {
      entry(1, "smith", "Ann", 58100, 1000, 5), entry(2, "Adams", "Bob", 58077, -500, 200),
      entry(3, "SMITH", "ann", 58077, 50, 7),   entry(4, "_X", "Cy", 58200, -2000, 0),
      entry(5, "SMITHE", "Al", 58100, 0, 255),  entry(6, "Smith", "Al", 58300, 1000, 5),
  };
  // The sort is a callable because the keys have different types and numbers, which one plain
  // field could not hold.
  struct Case {
    const char* name;
    std::function<void(MemTable<Entry>&)> sort;
    std::vector<RecPtr> order;
  };
  // A descending order is not the ascending one reversed, because ties keep their added order in
  // both: by DATE, 1 comes before 5 either way. For the unsigned byte, 200 and 255 come last; read
  // as signed they would be -56 and -1 and come first.
  const Case cases[] = {
      // Bytes: upper case before '_' before lower case; a blank sorts before any letter.
      {"text", [](auto& t) { t.sort(by(&Entry::LAST)); }, {2, 3, 5, 6, 4, 1}},
      // Folding lowers A-Z, so '_' sorts before every letter.
      {"text nocase", [](auto& t) { t.sort(by(&Entry::LAST, Fold::Nocase)); }, {4, 2, 1, 3, 6, 5}},
      {"text nocase descending",
       [](auto& t) { t.sort(by(&Entry::LAST, Fold::Nocase, Order::Descending)); },
       {5, 1, 3, 6, 2, 4}},
      {"long", [](auto& t) { t.sort(by(&Entry::DATE)); }, {2, 3, 1, 5, 4, 6}},
      {"long descending", [](auto& t) { t.sort(by(&Entry::DATE, Order::Descending)); }, {6, 4, 1, 5, 2, 3}},
      {"signed decimal", [](auto& t) { t.sort(by(&Entry::AMOUNT)); }, {4, 2, 5, 3, 1, 6}},
      {"byte is unsigned", [](auto& t) { t.sort(by(&Entry::TRAN)); }, {4, 1, 6, 3, 2, 5}},
      {"two fields",
       [](auto& t) { t.sort(by(&Entry::LAST, Fold::Nocase), by(&Entry::FIRST, Fold::Nocase)); },
       {4, 2, 6, 1, 3, 5}},
      {"two fields, second descending",
       [](auto& t) { t.sort(by(&Entry::LAST, Fold::Nocase), by(&Entry::DATE, Order::Descending)); },
       {4, 2, 6, 1, 3, 5}},
      // Sorting by the minor field first and the major field after gives major, then minor.
      {"two passes",
       [](auto& t) {
         // This pass gives 5 6 1 3 2 4. The next one must be stable to keep 6 1 3 in that order
         // among the equal SMITH names.
         t.sort(by(&Entry::FIRST, Fold::Nocase));
         t.sort(by(&Entry::LAST, Fold::Nocase));
       },
       {4, 2, 6, 1, 3, 5}},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh table: the order left by an earlier sort would otherwise decide the
    // ties.
    MemTable<Entry> t = tableOf(entries);
    c.sort(t);
    EXPECT_EQ(pointers(t), c.order) << c.name;
  }
}

// Size matters here, since sort routines often handle short ranges by insertion, which is stable
// anyway and would hide an unstable method.
TEST(MemTableTest, SortKeepsTheOrderOfEqualEntriesInALargeTable) {
  MemTable<Entry> t;
  // Pointers 1, 2, 3 get A, B, C and so on, so each letter has 166 or 167 entries, spread through
  // the whole table.
  for (RecPtr p = 1; p <= 500; ++p) ASSERT_TRUE(t.add(entry(p, std::string(1, "CAB"[p % 3]))).ok());
  t.sort(by(&Entry::LAST));
  for (std::size_t n = 1; n < t.records(); ++n) {
    const Entry& a = t.get(n);
    const Entry& b = t.get(n + 1);
    ASSERT_LE(a.LAST, b.LAST) << n;
    // Entries were added with rising pointers, so within one letter the pointers must still rise.
    if (a.LAST == b.LAST) {
      ASSERT_LT(a.PTR, b.PTR) << n;
    }
  }
}

TEST(MemTableTest, LowerBoundFindsTheFirstEntryNotBelowTheProbe) {
  MemTable<Entry> t = tableOf({entry(1, "SMITH", "BO"), entry(2, "Adams", "AL"), entry(3, "smith", "AL"),
                               entry(4, "Zorn", "AL"), entry(5, "Smith", "AL"), entry(6, "SMYTH", "AL")});
  t.sort(by(&Entry::LAST, Fold::Nocase), by(&Entry::FIRST));
  ASSERT_EQ(pointers(t), (std::vector<RecPtr>{2, 3, 5, 1, 6, 4}));
  struct Case {
    std::string last, first;
    std::size_t position;
  };
  // The probe SMITH, B passes both AL entries and stops at BO, position 4, while BP lies above BO
  // and gives 5. ZZ is above everything and gives 7, one past the last entry.
  const Case cases[] = {
      {"", "", 1},        {"A", "", 1},      {"adams", "AL", 1}, {"ADAMS", "B", 2}, {"SM", "", 2},   {"smith", "", 2},
      {"Smith", "AL", 2}, {"SMITH", "B", 4}, {"SMITH", "BP", 5}, {"SMITHA", "", 5}, {"zorn", "", 6}, {"ZZ", "", 7},
  };
  for (const Case& c : cases) {
    Entry probe = entry(0, c.last, c.first);
    // The keys repeat those of the sort. Only the fields they name matter in the probe, so its
    // pointer can be 0.
    EXPECT_EQ(t.lowerBound(probe, by(&Entry::LAST, Fold::Nocase), by(&Entry::FIRST)), c.position)
        << "'" << c.last << "' '" << c.first << "'";
  }

  MemTable<Entry> empty;
  EXPECT_EQ(empty.lowerBound(entry(0, "A"), by(&Entry::LAST)), 1u);

  // A descending field: "not below" follows the table's order.
  MemTable<Entry> byDate = tableOf({entry(1, "", "", 10), entry(2, "", "", 30), entry(3, "", "", 20)});
  byDate.sort(by(&Entry::DATE, Order::Descending));
  // The table reads 30, 20, 10. 25 belongs after 30, giving 2, and 5 belongs after all three,
  // giving 4.
  EXPECT_EQ(byDate.lowerBound(entry(0, "", "", 25), by(&Entry::DATE, Order::Descending)), 2u);
  EXPECT_EQ(byDate.lowerBound(entry(0, "", "", 5), by(&Entry::DATE, Order::Descending)), 4u);
}

// Pointers 7, 9, 7 are in no order and hold a duplicate: the first match wins, and a missing value
// gives 0.
TEST(MemTableTest, FindGivesThePositionOfARecordPointer) {
  MemTable<Entry> t = tableOf({entry(7, "A"), entry(9, "B"), entry(7, "C")});
  EXPECT_EQ(t.find(&Entry::PTR, 9), 2u);
  EXPECT_EQ(t.find(&Entry::PTR, 7), 1u);
  EXPECT_EQ(t.find(&Entry::PTR, 8), 0u);
}

// An entry changed in a sorted table moves to where taking it out, appending
// it and sorting again would put it: after the entries equal to it.
TEST(MemTableTest, PlaceMovesOneEntryWhereAStableSortPutsIt) {
  // Sorted by LAST: B1 B2 D3 D4 F5 (the digit is the pointer).
  const std::vector<Entry> sorted = {entry(1, "B"), entry(2, "B"), entry(3, "D"), entry(4, "D"), entry(5, "F")};
  struct Case {
    std::size_t n;
    const char* last;  // the entry's new text
    std::size_t position;
    std::vector<RecPtr> order;
  };
  // With 1 changed to D, the entry passes B2, D3 and D4 and ends at 4, counted after its old place
  // has closed. With 3 changed to B, it belongs right after B2, where it already stands.
  const Case cases[] = {
      {1, "A", 1, {1, 2, 3, 4, 5}}, {1, "B", 2, {2, 1, 3, 4, 5}}, {1, "D", 4, {2, 3, 4, 1, 5}},
      {1, "G", 5, {2, 3, 4, 5, 1}}, {3, "D", 4, {1, 2, 4, 3, 5}}, {3, "C", 3, {1, 2, 3, 4, 5}},
      {3, "A", 1, {3, 1, 2, 4, 5}}, {3, "B", 3, {1, 2, 3, 4, 5}}, {5, "A", 1, {5, 1, 2, 3, 4}},
      {5, "D", 5, {1, 2, 3, 4, 5}}, {5, "C", 3, {1, 2, 5, 3, 4}}, {4, "B", 3, {1, 2, 4, 3, 5}},
  };
  for (const Case& c : cases) {
    MemTable<Entry> t = tableOf(sorted);
    // replace changes the entry without moving it, so one entry may be out of order until place is
    // called. The pointer equals the old position and keeps the entry recognizable.
    ASSERT_TRUE(t.replace(c.n, entry(RecPtr(c.n), c.last)));
    EXPECT_EQ(t.place(c.n, by(&Entry::LAST)), c.position) << c.n << " " << c.last;
    EXPECT_EQ(pointers(t), c.order) << c.n << " " << c.last;
  }
  // An entry appended to a sorted table.
  MemTable<Entry> t = tableOf(sorted);
  ASSERT_TRUE(t.add(entry(6, "D")).ok());
  EXPECT_EQ(t.place(6, by(&Entry::LAST)), 5u);
  EXPECT_EQ(pointers(t), (std::vector<RecPtr>{1, 2, 3, 4, 6, 5}));
  // No such entry.
  EXPECT_EQ(t.place(0, by(&Entry::LAST)), 0u);
  EXPECT_EQ(t.place(7, by(&Entry::LAST)), 0u);
  EXPECT_FALSE(t.replace(7, entry(7, "A")));
  EXPECT_EQ(t.records(), 6u);
}

// Refuses to hold more than `limit` elements at once.
template <class T>
struct LimitedAllocator {
  using value_type = T;
  std::size_t limit;
  explicit LimitedAllocator(std::size_t l) : limit(l) {}
  // A container may convert its allocator to another element type, and the limit has to go along.
  template <class U>
  LimitedAllocator(const LimitedAllocator<U>& o) : limit(o.limit) {}  // NOLINT
  T* allocate(std::size_t n) {
    // The limit applies to a single request; blocks handed out earlier are not counted.
    if (n > limit) throw std::bad_alloc();
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, std::size_t n) { std::allocator<T>().deallocate(p, n); }
  // Memory from one instance may be freed through another, as both use std::allocator, so
  // differing limits do not matter.
  friend bool operator==(const LimitedAllocator&, const LimitedAllocator&) { return true; }
};

TEST(MemTableTest, AddReportsInsufficientMemoryAndKeepsTheEntries) {
  MemTable<Entry, LimitedAllocator<Entry>> t{LimitedAllocator<Entry>(4)};
  Status s;
  RecPtr p = 0;
  while ((s = t.add(entry(++p, "X"))).ok()) ASSERT_LT(p, 100);
  EXPECT_TRUE(s.isIoError());
  EXPECT_EQ(s.text(), "Insufficient Memory");
  // p was raised before the add that failed, so it names the refused entry and p - 1 were stored.
  ASSERT_EQ(t.records(), static_cast<std::size_t>(p - 1));
  for (std::size_t n = 1; n <= t.records(); ++n) EXPECT_EQ(t.get(n).PTR, static_cast<RecPtr>(n));
  // After the failure the table must still work: removing one entry makes room for another.
  EXPECT_TRUE(t.remove(1));
  EXPECT_TRUE(t.add(entry(50, "Y")).ok());
}

}  // namespace
}  // namespace kvt
