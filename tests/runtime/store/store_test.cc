// The keyed record store's contracts, on real files in a temporary directory.
#include "runtime/store/store.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "shared/records/account.h"
#include "shared/records/logo_set.h"
#include "shared/records/transact.h"
#include "testing/files.h"
#include "testing/station_process.h"
#include "testing/temp_dir.h"

namespace kvt {
namespace {

using testing::readFile;

// A small layout that has every kind of key the store must order.
struct Item {
  // The buffer is the struct itself: RecordFile reads a record into these members and writes it
  // from them. NAME has six characters and NUM is a 32-bit number, limits that the damaged-record
  // tests below overstep on purpose through plain SQL.
  Str<6> NAME;
  Long NUM = 0;
  Short SMALL = 0;
  Decimal<5, 2> AMT;
  Str<20> NOTE;

  // The layout is built once, at the first call, and every later call gives the same object.
  // FileKeysNameTheKeysOfTheirFile relies on that when it compares the addresses of two layouts.
  static const Layout& layout() {
    // The last argument is the sum of the field sizes in the order of the field() calls: 6 for
    // NAME, 4 for NUM, 2 for SMALL and 4 for AMT, 16 in all. NOTE goes in through memo() and is
    // not part of the sum, so a new field needs its size added and a new memo does not.
    static const Layout L = layoutOf<Item>("ITEM.DAT", "ITM", 6 + 4 + 2 + 4)
                                .field(KVT_FIELD(Item, NAME))
                                .field(KVT_FIELD(Item, NUM))
                                .field(KVT_FIELD(Item, SMALL))
                                .field(KVT_FIELD(Item, AMT))
                                .key("NAME_KEY", {"NAME"}, KeyRule::Duplicates, KeyCase::Insensitive)
                                .key("NUM_KEY", {"NUM"}, KeyRule::Unique)
                                .key("MIX_KEY", {"AMT", "NAME"}, KeyRule::Duplicates)
                                .memo(KVT_MEMO(Item, NOTE))
                                .build();
    return L;
  }
};
// The numbers are the places of the key() calls in Item::layout(), counted from 0. If the calls
// change order there, these must follow, or each test would walk another key than the one it
// names. Physical order has no KeyId; the tests write it as -1.
constexpr KeyId<Item> NAME_KEY{0}, NUM_KEY{1}, MIX_KEY{2};

// The order of the members matters. ITEM is bound to the buffer IT, so IT comes first, and members
// are destroyed in reverse, so the file is closed before its temporary directory goes away. Tests
// that need a second station open another RecordFile with its own buffer on the same ITEM.DAT.
struct StoreTest : ::testing::Test {
  testing::TempDir dir;
  Item IT;
  RecordFile ITEM{IT};

  void SetUp() override {
    // A fatal failure in SetUp() keeps the test body from running, so each test may take an open
    // and empty ITEM.DAT for granted.
    Status s = ITEM.create();
    ASSERT_TRUE(s) << s.text();
  }
  // Adds one record and returns its pointer. The amount is in hundredths, so -150 is stored as
  // -1.50. On a new file the pointers run 1, 2, 3 in the order of the calls, and several tests use
  // these numbers directly. A failed add is reported without stopping the test, because ASSERT
  // macros cannot be used in a function that returns a value.
  RecPtr add(std::string_view name, Long num, std::int64_t amtCents = 0, std::string_view note = "") {
    // Without clear() the fields not set below, such as SMALL, would carry over from the record
    // that was in the buffer before.
    ITEM.clear();
    IT.NAME = name;
    IT.NUM = num;
    IT.AMT = Decimal<5, 2>::fromRaw(amtCents);
    IT.NOTE = note;
    Status s = ITEM.add();
    EXPECT_TRUE(s) << s.text();
    return ITEM.pointer();
  }
  // Names (and pointers) in an order, walked forward with next().
  std::vector<std::string> walk(int key, bool backwards = false) {
    // The list is in reading order, so a backward walk comes out reversed and the caller turns it
    // round before comparing. The walk moves the cursor of ITEM and leaves the last record read in
    // IT.
    std::vector<std::string> out;
    if (backwards) ITEM.setEnd(key);
    else ITEM.set(key);
    Status s;
    while ((s = backwards ? ITEM.previous() : ITEM.next()))
      out.push_back(std::string(IT.NAME.trimmed()) + "/" + std::to_string(IT.NUM));
    // The loop ends at the first status that is not a success. This check tells a true end from an
    // error half way, which would otherwise pass as a short but valid list.
    EXPECT_TRUE(s.isEndOfFile()) << s.text();
    return out;
  }
};

TEST_F(StoreTest, FilesAreCreatedOnceWithGroupAccessOnly) {
  struct stat st;
  ASSERT_EQ(stat("ITEM.DAT", &st), 0);
  // The mask keeps the nine permission bits and drops the file type, which st_mode holds as well.
  // 0660 is read and write for owner and group and nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  // The file has to be closed first: create() on an open file is misuse and throws, while on a
  // closed one it reports that the file exists.
  ITEM.close();
  EXPECT_TRUE(ITEM.create().isFileExists());
  // Whatever the umask, the file and its journal stay out of other users' reach.
  for (mode_t mask : {022, 077}) {
    mode_t old = umask(mask);
    // Buffer and file are new in each round, so the file of the round before is closed by its
    // destructor before it is removed and created again under the other umask. Without the removal
    // create() would report an existing file.
    Account ACC;
    RecordFile ACCOUNT(ACC);
    std::filesystem::remove("ACCOUNT.DAT");
    ASSERT_TRUE(ACCOUNT.create());
    ACCOUNT.clear();
    ASSERT_TRUE(ACCOUNT.hold());
    ASSERT_TRUE(ACCOUNT.add());  // a write makes a journal
    ASSERT_EQ(stat("ACCOUNT.DAT", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u) << "umask " << mask;
    // Whether a journal is still on disk after the write depends on how SQLite ends it, so the
    // check is made only if there is one. 0007 picks the bits of other users.
    if (stat("ACCOUNT.DAT-journal", &st) == 0) {
      EXPECT_EQ(st.st_mode & 0007, 0u);
    }
    umask(old);
  }
}

// A file that cannot be used must give the right kind of error with its name in the text, stay
// closed, and keep its bytes, whether it is opened with open() or with openOrCreate().
TEST_F(StoreTest, OpenReportsMissingForeignAndMismatchedFiles) {
  Account ACC;
  RecordFile ACCOUNT(ACC);
  Status s = ACCOUNT.open();
  EXPECT_TRUE(s.isFileNotFound()) << s.text();
  EXPECT_NE(s.text().find("ACCOUNT.DAT"), std::string::npos);

  // The bytes are written to ACCOUNT.DAT as they stand. An empty string therefore makes a file of
  // length zero, which SQLite takes for a database without tables; that is why it counts as a
  // layout mismatch, while the line of text counts as a bad file.
  struct Case {
    const char* what;
    std::string bytes;  // empty: an SQLite file of another table
    bool (Status::*refused)() const;
  };
  // The bytes of a real store file, valid as a database but with the table of another layout. They
  // tell a check of the layout from a mere check that the file is a database.
  std::string itemFile = readFile("ITEM.DAT");
  ITEM.close();
  for (const Case& c :
       {Case{"text", "ACCT_ID,LAST\n123,SMITH\n", &Status::isBadFile}, Case{"empty", "", &Status::isLayoutMismatch},
        Case{"another file's table", itemFile, &Status::isLayoutMismatch}}) {
    { std::ofstream("ACCOUNT.DAT", std::ios::binary | std::ios::trunc) << c.bytes; }
    // The stream above lives in a block of its own, so its destructor has written and closed the
    // file before the store opens it.
    Status r = ACCOUNT.open();
    EXPECT_TRUE((r.*c.refused)()) << c.what << ": " << r.text();
    EXPECT_NE(r.text().find("ACCOUNT.DAT"), std::string::npos) << c.what;
    EXPECT_FALSE(ACCOUNT.isOpen());
    EXPECT_EQ(readFile("ACCOUNT.DAT"), c.bytes) << c.what << ": the file must not be touched";
    // The parentheses round the call and the member pointer are needed because .* binds less
    // tightly than a function call. openOrCreate() may create a missing file only; one that exists
    // and is refused must come back with the same error.
    EXPECT_TRUE((ACCOUNT.openOrCreate().*c.refused)()) << c.what << ": never replaced";
  }
}

TEST_F(StoreTest, KeysOrderWithDuplicatesFoldedCaseBlankPaddingAndSigns) {
  // The seven records get the pointers 1 to 7. The three spellings of one name have pointers 1, 3
  // and 7, so in NAME_KEY they come as 5, 3, -100 by number. Two of them share the amount -1.50,
  // which leaves the order in MIX_KEY to the name; there the upper case spelling is first, as M
  // (0x4D) is below m (0x6D).
  add("smith", 5, -150);
  add("Adams", -7, 200);
  add("SMITH", 3, -150);
  add("AB", 10, 0);
  add("AB!", 11, 0);
  // The length 3 is given so that the control byte counts as part of the name. Padded with blanks
  // (0x20), the names compare at their third byte: 0x10, then blank, then the exclamation mark
  // (0x21), hence the order 12, 10, 11 by number.
  add(std::string("AB\x10", 3), 12, 0);
  add("Smith", -100, 99999);
  // Case folded, blank padded (a byte below blank sorts before the shorter text),
  // duplicates by record pointer.
  EXPECT_EQ(walk(NAME_KEY.index),
            (std::vector<std::string>{"AB\x10/12", "AB/10", "AB!/11", "Adams/-7", "smith/5", "SMITH/3", "Smith/-100"}));
  // Walking back must give exactly the forward list reversed, also within a run of duplicates,
  // where only the record pointer decides.
  auto back = walk(NAME_KEY.index, true);
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, walk(NAME_KEY.index));
  // Signed numbers.
  EXPECT_EQ(walk(NUM_KEY.index),
            (std::vector<std::string>{"Smith/-100", "Adams/-7", "SMITH/3", "smith/5", "AB/10", "AB!/11", "AB\x10/12"}));
  // Negative decimals first; a case-sensitive text component orders upper case first.
  EXPECT_EQ(walk(MIX_KEY.index),
            (std::vector<std::string>{"SMITH/3", "smith/5", "AB\x10/12", "AB/10", "AB!/11", "Adams/-7", "Smith/-100"}));
  EXPECT_EQ(ITEM.records(), 7);
}

// The cursor stands between two records, not on one. next() and previous() cross a record and
// return it, skip() crosses several without reading them into the buffer, and turning round
// crosses the same record again.
TEST_F(StoreTest, CursorSetsNextPreviousSkipAndEnds) {
  for (int i = 1; i <= 6; ++i) add(std::string(1, static_cast<char>('A' + i - 1)), i * 10);  // A/10 .. F/60
  ITEM.set(NUM_KEY);
  // set() with a key puts the cursor before the first record, so bof() holds at once and
  // previous() has nothing to cross.
  EXPECT_TRUE(ITEM.bof());
  EXPECT_FALSE(ITEM.eof());
  EXPECT_TRUE(ITEM.previous().isEndOfFile());
  ASSERT_TRUE(ITEM.next());
  EXPECT_EQ(IT.NUM, 10);
  ASSERT_TRUE(ITEM.previous());  // the record just passed
  EXPECT_EQ(IT.NUM, 10);
  EXPECT_TRUE(ITEM.bof());

  IT.NUM = 25;  // not a key value: lands before the first not below
  ITEM.setValue(NUM_KEY);
  ASSERT_TRUE(ITEM.next());
  EXPECT_EQ(IT.NUM, 30);
  // The cursor stands after 30. Skipping two crosses 40 and 50, so the next read gives 60 and is
  // then at the end.
  ASSERT_TRUE(ITEM.skip(2));  // over 40, 50
  ASSERT_TRUE(ITEM.next());
  EXPECT_EQ(IT.NUM, 60);
  EXPECT_TRUE(ITEM.eof());
  EXPECT_TRUE(ITEM.next().isEndOfFile());
  EXPECT_EQ(IT.NUM, 60) << "a failed read leaves the buffer";
  // The failed next() did not move the cursor, which still stands after 60. Three back crosses 60,
  // 50 and 40, and the next read forward gives 40 again.
  ASSERT_TRUE(ITEM.skip(-3));  // back over 60, 50, 40
  ASSERT_TRUE(ITEM.next());
  EXPECT_EQ(IT.NUM, 40);
  // Only 40, 30, 20 and 10 lie before the cursor, fewer than the ten asked for. The skip reports
  // the end, but the cursor has gone as far as it could and stands before 10.
  EXPECT_TRUE(ITEM.skip(-10).isEndOfFile());
  EXPECT_TRUE(ITEM.bof());
  ASSERT_TRUE(ITEM.next());
  EXPECT_EQ(IT.NUM, 10);

  ITEM.setEnd(NUM_KEY);
  EXPECT_TRUE(ITEM.eof());
  ASSERT_TRUE(ITEM.previous());
  EXPECT_EQ(IT.NUM, 60);

  // At a record, in key and in physical order.
  RecPtr third = 3;
  // setRecord() places the cursor before the record with that pointer and does not read it; the
  // next() after it does. Pointer 3 is the third record added, with number 30.
  ASSERT_TRUE(ITEM.setRecord(NUM_KEY, third));
  ASSERT_TRUE(ITEM.next());
  EXPECT_EQ(IT.NUM, 30);
  ASSERT_TRUE(ITEM.setPhysical(5));
  ASSERT_TRUE(ITEM.next());
  EXPECT_EQ(IT.NUM, 50);
  EXPECT_TRUE(ITEM.setRecord(NUM_KEY, 99).isNotFound());
}

TEST_F(StoreTest, CursorSurvivesWritesOfAnotherStation) {
  for (int i = 1; i <= 5; ++i) add("N" + std::to_string(i), i);
  Item other;
  RecordFile OTHER(other);
  ASSERT_TRUE(OTHER.open());

  // The cursor must be kept as a place in the key order and not as a record, since the record it
  // passed last is about to vanish. After two reads that place is just behind the number 2.
  ITEM.set(NUM_KEY);
  ASSERT_TRUE(ITEM.next());
  ASSERT_TRUE(ITEM.next());  // cursor after 2
  // The other station deletes the record the cursor stands on and the next one,
  // and adds one in between.
  other.NUM = 2;
  ASSERT_TRUE(OTHER.get(NUM_KEY));
  ASSERT_TRUE(OTHER.del());
  other.NUM = 3;
  ASSERT_TRUE(OTHER.get(NUM_KEY));
  ASSERT_TRUE(OTHER.del());
  OTHER.clear();
  other.NAME = "NEW";
  other.NUM = 4;
  // Number 4 still belongs to a record, so this add is refused; the same buffer then goes in under
  // number 3, which the deletion has freed. The new record has a pointer of its own but falls in
  // the key just where the old 3 was.
  EXPECT_TRUE(OTHER.add().isDuplicateKey());
  other.NUM = 3;
  ASSERT_TRUE(OTHER.add());
  ASSERT_TRUE(ITEM.next());
  EXPECT_EQ(IT.NAME, "NEW");
  // Turning round gives the record just passed, the new 3. The step after it gives 1, because 2 is
  // gone although the cursor once stood on it.
  ASSERT_TRUE(ITEM.previous());
  EXPECT_EQ(IT.NAME, "NEW");
  ASSERT_TRUE(ITEM.previous());
  EXPECT_EQ(IT.NUM, 1);
}

TEST_F(StoreTest, PointersAreStableAndNeverReused) {
  RecPtr a = add("A", 1), b = add("B", 2), c = add("C", 3);
  EXPECT_LT(a, b);
  ASSERT_TRUE(ITEM.getByPointer(c));
  ASSERT_TRUE(ITEM.del());
  // Pointer 0 means that there is no current record. put() and del() need one, and calling them
  // without it is an error of the caller, so it throws and is not reported as a status.
  EXPECT_EQ(ITEM.pointer(), 0);
  EXPECT_THROW(ITEM.put(), std::logic_error) << "no current record after del()";
  // The deleted record had the highest pointer, which is the case that matters: a plain SQLite
  // rowid would be handed out again after that, while an AUTOINCREMENT column goes on counting. A
  // pointer kept elsewhere can therefore go stale but cannot come to mean another record.
  RecPtr d = add("D", 4);
  EXPECT_GT(d, c) << "a deleted record's pointer is not given again";
  ASSERT_TRUE(ITEM.getByPointer(b));
  EXPECT_EQ(IT.NAME, "B");
  IT.NAME = "B2";
  ASSERT_TRUE(ITEM.put());
  ASSERT_TRUE(ITEM.getByPointer(b));
  EXPECT_EQ(IT.NAME, "B2");
  EXPECT_TRUE(ITEM.getByPointer(c).isNotFound());
  EXPECT_EQ(IT.NAME, "B2") << "a read that finds nothing leaves the buffer";
}

TEST_F(StoreTest, UniqueKeysRefuseDuplicatesOnAddAndRewrite) {
  add("A", 1);
  RecPtr b = add("B", 2);
  IT.NUM = 1;
  EXPECT_TRUE(ITEM.add().isDuplicateKey());
  // The buffer now holds values that were refused, so the record is read afresh before the next
  // attempt; put() rewrites the current record with whatever is in the buffer.
  ASSERT_TRUE(ITEM.getByPointer(b));
  IT.NUM = 1;
  EXPECT_TRUE(ITEM.put().isDuplicateKey());
  ASSERT_TRUE(ITEM.getByPointer(b));
  EXPECT_EQ(IT.NUM, 2);
  EXPECT_EQ(ITEM.records(), 2);
  // A refused write under a hold still ends the hold: others can write at once.
  ASSERT_TRUE(ITEM.hold());
  IT.NUM = 1;
  EXPECT_TRUE(ITEM.put().isDuplicateKey());
  EXPECT_FALSE(ITEM.held());
  // A lock left behind by the refused put() would make the other station wait for the whole
  // timeout. With 100 ms such a failure shows quickly. The setting belongs to the store and not to
  // one file, so it is put back afterwards.
  store::setBusyTimeoutMs(100);
  Item other;
  RecordFile OTHER(other);
  ASSERT_TRUE(OTHER.open());
  OTHER.clear();
  other.NUM = 3;
  Status added = OTHER.add();
  EXPECT_TRUE(added) << added.text();
  store::setBusyTimeoutMs(10000);

  // A case-insensitive unique key refuses a value that differs only in case.
  Account ACC;
  RecordFile ACCOUNT(ACC);
  ASSERT_TRUE(ACCOUNT.create());
  ACC.LAST = "Smith";
  ACC.FIRST = "Ann";
  ACC.ACCT_ID = 0;
  ASSERT_TRUE(ACCOUNT.add());
  ACC.LAST = "SMITH";
  ACC.FIRST = "ann";
  EXPECT_TRUE(ACCOUNT.add().isDuplicateKey());
  // The same two names go in once ACCT_ID differs from that of the record already there.
  ACC.ACCT_ID = 1;
  EXPECT_TRUE(ACCOUNT.add());
}

// put() writes the whole buffer. Inside a hold or a transaction it sends only the
// fields that differ from the record as read or written there; outside, every one.
TEST_F(StoreTest, PutWritesTheBufferAsItStandsWhereverTheRecordWasRead) {
  const RecPtr p = add("alpha", 1, 100, "note one");
  add("beta", 2, 200);
  Item other;
  RecordFile OTHER(other);
  ASSERT_TRUE(OTHER.open());
  // Reads and rewrites the record through the second file object, as another station would, so
  // that the buffer of ITEM knows nothing of the change.
  auto otherChanges = [&](std::string_view name, std::string_view note) {
    ASSERT_TRUE(OTHER.getByPointer(p));
    other.NAME = name;
    other.NOTE = note;
    Status s = OTHER.put();
    ASSERT_TRUE(s) << s.text();
  };
  // Reads through the other station's file, so the line shows what is stored and not what the
  // buffer of ITEM happens to hold.
  auto stored = [&] {
    EXPECT_TRUE(OTHER.getByPointer(p));
    return std::string(other.NAME.trimmed()) + "/" + std::to_string(other.NUM) + "/" + std::to_string(other.AMT.raw()) +
           "/" + std::string(other.NOTE.trimmed());
  };

  // Read without a hold, changed meanwhile by another station: the buffer wins,
  // with a hold taken after the read and without one.
  for (bool hold : {false, true}) {
    // The record is read outside any hold, so what was read cannot serve as a base for leaving
    // fields out. In the second round the hold is taken only after the other station has written;
    // were the fields compared with the earlier read, only the amount would be sent and gamma
    // would stay in the file.
    ASSERT_TRUE(ITEM.getByPointer(p));
    otherChanges("gamma", "their note");
    // The two rounds write different amounts, 2.50 and 3.00, so the second check cannot pass on
    // what the first round left behind.
    IT.AMT = Decimal<5, 2>::fromRaw(hold ? 300 : 250);
    if (hold) {
      ASSERT_TRUE(ITEM.hold());
    }
    Status s = ITEM.put();
    ASSERT_TRUE(s) << s.text();
    EXPECT_EQ(stored(), hold ? "alpha/1/300/note one" : "alpha/1/250/note one");
  }

  // Read under the hold: one field changed, nothing changed.
  ASSERT_TRUE(ITEM.hold());
  ASSERT_TRUE(ITEM.getByPointer(p));
  IT.NOTE = "second note";
  Status s = ITEM.put();
  ASSERT_TRUE(s) << s.text();
  EXPECT_FALSE(ITEM.held());
  EXPECT_EQ(stored(), "alpha/1/300/second note");
  // Nothing in the buffer changes this time, so there is no field to send. put() must still
  // succeed and end the hold, or a caller that saves an unchanged record would keep the other
  // stations out.
  ASSERT_TRUE(ITEM.hold());
  ASSERT_TRUE(ITEM.getByPointer(p));
  s = ITEM.put();
  ASSERT_TRUE(s) << s.text();
  EXPECT_FALSE(ITEM.held());
  EXPECT_EQ(stored(), "alpha/1/300/second note");

  // In a transaction: puts after a read and after a refused put, then an added
  // record changed again; the keys follow every change.
  {
    // The base for the comparison has to move with each successful put() and stay where it is
    // after a refused one. Here the name goes in first, number 2 is refused because beta has it,
    // and number 7 must then still be seen as a change from the stored 1.
    Transaction tx({&ITEM});
    ASSERT_TRUE(tx.begin());
    ASSERT_TRUE(ITEM.getByPointer(p));
    IT.NAME = "Zeta";
    ASSERT_TRUE(ITEM.put());
    IT.NUM = 2;
    EXPECT_TRUE(ITEM.put().isDuplicateKey());
    IT.NUM = 7;
    ASSERT_TRUE(ITEM.put());
    ITEM.clear();
    IT.NAME = "delta";
    IT.NUM = 8;
    ASSERT_TRUE(ITEM.add());
    // add() has made the new record the current one, so this put() changes delta and not the
    // record read before it. Its amount of 0.50 also moves it to the front of MIX_KEY.
    IT.AMT = Decimal<5, 2>::fromRaw(50);
    IT.NOTE = "added";
    ASSERT_TRUE(ITEM.put());
    ASSERT_TRUE(tx.commit());
  }
  EXPECT_EQ(stored(), "Zeta/7/300/second note");
  EXPECT_EQ(walk(NAME_KEY.index), (std::vector<std::string>{"beta/2", "delta/8", "Zeta/7"}));
  EXPECT_EQ(walk(MIX_KEY.index), (std::vector<std::string>{"delta/8", "beta/2", "Zeta/7"}));
  // The old number must have left the index along with the change to 7; a stale entry would still
  // find the record under 1.
  IT.NUM = 1;
  EXPECT_TRUE(ITEM.get(NUM_KEY).isNotFound());
  IT.NUM = 8;
  ASSERT_TRUE(ITEM.get(NUM_KEY));
  EXPECT_EQ(IT.AMT.raw(), 50);
  EXPECT_EQ(IT.NOTE.trimmed(), "added");

  // A transaction that rolls back leaves no image behind: the next put after a
  // read outside any hold writes every field again.
  {
    // The transaction is destroyed without a commit, which rolls it back. The record read inside
    // it stays in the buffer, but that reading may no longer count as the stored state.
    Transaction tx({&ITEM});
    ASSERT_TRUE(tx.begin());
    ASSERT_TRUE(ITEM.getByPointer(p));
  }
  // The buffer still holds Zeta and the second note from inside the transaction. If its image had
  // survived, only the amount would be written and the other station's name and note would remain
  // in the file.
  otherChanges("eta", "theirs again");
  IT.AMT = Decimal<5, 2>::fromRaw(400);
  ASSERT_TRUE(ITEM.put());
  EXPECT_EQ(stored(), "Zeta/7/400/second note");
}

TEST_F(StoreTest, GetByKeyMatchesWholeValueAndMemoTravels) {
  add("smith", 1, 0, "first, with a comma");
  add("SMITH", 2);
  // The buffer is emptied so that the number and the note checked below can only come from the
  // file.
  ITEM.clear();
  IT.NAME = "Smith";
  ASSERT_TRUE(ITEM.get(NAME_KEY));
  EXPECT_EQ(IT.NUM, 1) << "the first in key order";
  EXPECT_EQ(IT.NOTE, "first, with a comma");
  // A value that is merely the beginning of a stored name finds nothing: get() compares the whole
  // field, blanks included, and does not search by prefix.
  IT.NAME = "Smit";
  EXPECT_TRUE(ITEM.get(NAME_KEY).isNotFound());
}

TEST_F(StoreTest, PositionsInKeyOrder) {
  // The numbers go in out of order, so pointer and number disagree: 50 has pointer 1, 10 has 2, 40
  // has 3, 20 has 4 and 30 has 5. The record 40 is thus fourth by number, and third by name, where
  // the five equal names are ordered by pointer.
  for (int n : {50, 10, 40, 20, 30}) add("X", n);
  IT.NUM = 40;
  ASSERT_TRUE(ITEM.get(NUM_KEY));
  std::int64_t pos = 0;
  ASSERT_TRUE(ITEM.position(NUM_KEY, &pos));
  EXPECT_EQ(pos, 4);
  ASSERT_TRUE(ITEM.position(NAME_KEY, &pos));
  EXPECT_EQ(pos, 3) << "duplicates ordered by pointer";
  ASSERT_TRUE(ITEM.getPosition(NUM_KEY, 2));
  EXPECT_EQ(IT.NUM, 20);
  // Positions count from 1. With five records 0 and 6 are the first values outside the range, one
  // on each side.
  EXPECT_TRUE(ITEM.getPosition(NUM_KEY, 6).isNotFound());
  EXPECT_TRUE(ITEM.getPosition(NUM_KEY, 0).isNotFound());

  // Every record's position in every order is its place in a walk of that order,
  // on keys of several components, duplicates and folded case.
  add("x", 60, -5);
  add("Y", 70, 0);
  add("y", 80, -5);
  for (int key : {-1, NAME_KEY.index, NUM_KEY.index, MIX_KEY.index}) {
    if (key < 0) ITEM.setPhysical();
    else ITEM.set(key);
    // The walk serves as the reference: the place counted here must equal what position() works
    // out for the same record. The count of 8 at the end, five records and then three, makes sure
    // that no walk stopped early.
    std::int64_t expected = 0;
    while (ITEM.next()) {
      ++expected;
      if (key < 0) continue;  // physical order has no position query
      ASSERT_TRUE(ITEM.position(key, &pos));
      EXPECT_EQ(pos, expected) << "key " << key << " record " << ITEM.pointer();
    }
    EXPECT_EQ(expected, 8);
  }
}

TEST_F(StoreTest, ReadScopeSeesOneSnapshotAndOthersSeeWritesAtOnce) {
  add("A", 1);
  Item other;
  RecordFile OTHER(other);
  ASSERT_TRUE(OTHER.open());
  OTHER.clear();
  other.NUM = 2;
  ASSERT_TRUE(OTHER.add());
  EXPECT_EQ(ITEM.records(), 2) << "the next read sees the other station's write";
  {
    // The scope sits in an optional so that it can be ended at a chosen moment, before the writer
    // is joined. Joining first would leave this thread waiting for a writer that itself waits for
    // the snapshot to end.
    std::optional<RecordFile::ReadScope> scope(std::in_place, ITEM);
    EXPECT_EQ(ITEM.records(), 2);
    // The writer has its own buffer and file object, so to the store it is another station;
    // sharing ITEM would put the write inside the read scope, where it throws.
    std::thread writer([&] {
      Item w;
      RecordFile W(w);
      ASSERT_TRUE(W.open());
      W.clear();
      w.NUM = 3;
      EXPECT_TRUE(W.add());  // waits for the snapshot to end, then writes
    });
    // Gives the writer time to reach its wait. If it starts late the test still holds, since the
    // count of 2 is right in either case.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ITEM.records(), 2);
    EXPECT_THROW(ITEM.hold(), std::logic_error) << "no hold inside a read scope";
    scope.reset();
    writer.join();
  }
  EXPECT_EQ(ITEM.records(), 3);
}

// ---------------------------------------------------------------------------------
// Walks inside a read scope, and key-only scans.

// 40 records in runs of equal names (also differing in case only) and equal
// amounts; unique numbers, negative ones too, out of pointer order.
void addRuns(StoreTest& t) {
  const char* const names[] = {"smith", "Adams", "JONES", "SMITH", "adams", "Smith"};
  // 17 and 41 have no common factor, so i * 17 % 41 differs for each i below 41 and the 40 numbers
  // are unique between -20 and 20: -20, -3, 14, -10 and so on. The amounts repeat as -1.50, -0.50,
  // 0.50 and 1.50. With case folded, the six spellings form three names in runs of 20, 13 and 7
  // records.
  for (int i = 0; i < 40; ++i) t.add(names[i % 6], (i * 17) % 41 - 20, (i % 4) * 100 - 150);
}

// A cursor script, tokens separated by blanks; "n*5" is n five times.
//   S E F    set(key), setEnd(key), setPhysical()
//   V<v>     setValue(key) with the key's first field v (NAME: a text; NUM, AMT:
//            a number), its other fields blank or 0
//   R<p>     setRecord(key, p)
//   n p s<k> next(), previous(), skip(k)
//   e b      eof(), bof()
//   g<p> k<v> P #  getByPointer(p), get(NUM_KEY) of v, position(key), records()
//   C        close() and open()
//   [ ]      a ReadScope begins, ends (only where `scoped`)
// Each call gives one line: its result, and the buffer and pointer after it.
std::vector<std::string> runScript(RecordFile& f, Item& it, int key, const std::string& script, bool scoped) {
  // The caller runs the same script twice, on two file objects, and compares the lines one by one.
  // Every call must therefore give exactly one line in both runs, including those that do nothing
  // in one of them.
  std::vector<std::string> out;
  std::optional<RecordFile::ReadScope> scope;
  std::istringstream tokens(script);
  std::string token;
  // Code and text are both put in the line, so two runs that fail with the same number but
  // different messages count as different.
  auto status = [](const Status& s) { return std::to_string(s.code()) + " " + s.text(); };
  while (tokens >> token) {
    int times = 1;
    // For n*5 the count 5 is taken from behind the star and the token is cut back to n, so the
    // five lines carry the same label.
    if (std::size_t star = token.find('*'); star != std::string::npos) {
      times = std::stoi(token.substr(star + 1));
      token.resize(star);
    }
    const char op = token[0];
    const std::string arg = token.substr(1);
    for (int i = 0; i < times; ++i) {
      std::string r = token + ":";
      switch (op) {
        case 'S': f.set(key); break;
        case 'E': f.setEnd(key); break;
        case 'F': f.setPhysical(); break;
        case 'V':
          // The other fields of the key have to be blank or 0 for the start to be well defined;
          // without clear() they would still hold the last record read. For MIX_KEY the number is
          // in hundredths.
          f.clear();
          if (key == NAME_KEY.index) it.NAME = arg;
          else if (key == NUM_KEY.index) it.NUM = std::stoi(arg);
          else it.AMT = Decimal<5, 2>::fromRaw(std::stoi(arg));
          f.setValue(key);
          break;
        case 'R': r += status(f.setRecord(key, std::stoi(arg))); break;
        case 'n': r += status(f.next()); break;
        case 'p': r += status(f.previous()); break;
        case 's': r += status(f.skip(std::stoi(arg))); break;
        case 'e': r += f.eof() ? "eof" : "-"; break;
        case 'b': r += f.bof() ? "bof" : "-"; break;
        case 'g': r += status(f.getByPointer(std::stoi(arg))); break;
        case 'k':
          it.NUM = std::stoi(arg);
          r += status(f.get(NUM_KEY));
          break;
        case 'P': {
          std::int64_t pos = 0;
          // position() throws when there is no current record, and a random script can well ask
          // for it then, so the pointer is looked at first.
          r += f.pointer() ? status(f.position(key, &pos)) + "/" + std::to_string(pos) : "none";
          break;
        }
        case '#': r += std::to_string(f.records()); break;
        case 'C':
          f.close();
          r += status(f.open());
          break;
        case '[':
          // In the run without scopes the bracket does nothing but still gives its line. If a
          // scope is already open, emplace() ends it before the new one begins, so a random script
          // may open two in a row without nesting them.
          if (scoped) scope.emplace(f);
          break;
        // Resetting an empty optional does nothing, so a closing bracket without an opening one is
        // harmless in both runs.
        case ']': scope.reset(); break;
        default: ADD_FAILURE() << "unknown token " << token;
      }
      // The buffer and the pointer are part of the line, so a call that returns the right status
      // but reads the wrong record, or disturbs the buffer when it fails, shows at that very call.
      out.push_back(r + " " + std::string(it.NAME.view()) + "/" + std::to_string(it.NUM) + "/" +
                    std::to_string(it.AMT.raw()) + " @" + std::to_string(f.pointer()));
    }
  }
  return out;
}

// A random script of n calls over the keys' order, with scopes that end and
// begin again in the middle.
std::string randomScript(std::uint32_t seed, int n) {
  // The sequence of this generator is fixed by the C++ standard, and the numbers are used directly
  // with a remainder, so a seed gives the same script on every platform and a failure can be
  // repeated.
  std::mt19937 rng(seed);
  // Repeating an entry raises its share: next() has three of the twenty places and previous() has
  // two, so single steps drift forward and the walk meets the ends as well as the middle.
  const char* const moves[] = {"n", "n",  "n",  "p", "p", "s3", "s-2", "s7",  "s-9", "e",
                               "b", "g5", "k4", "P", "S", "E",  "V0",  "R17", "]",   "["};
  std::string s = "[";
  for (int i = 0; i < n; ++i) s += std::string(" ") + moves[rng() % (sizeof moves / sizeof moves[0])];
  return s;
}

// Inside a scope the cursor reads through a statement that keeps stepping; each
// script must give, call by call, what the same calls give outside any scope
// (keyset steps, on another station's file).
TEST_F(StoreTest, WalksInAReadScopeReadWhatKeysetStepsRead) {
  addRuns(*this);
  // REF is a second file object on the same ITEM.DAT. Nothing writes during the comparison, so
  // both read the same records and a difference can only come from the way they are read.
  Item ref;
  RecordFile REF(ref);
  ASSERT_TRUE(REF.open());
  struct Case {
    std::string what;
    int key;
    std::string script;
  };
  std::vector<Case> cases = {
      {"forward through runs of duplicates", NAME_KEY.index, "[ S n*42 e b"},
      {"backward from the end", NAME_KEY.index, "[ E p*42 b e"},
      {"direction changes inside a run", NAME_KEY.index, "[ S n*8 p p n n n p*3 n e p b n*5"},
      {"skips both ways and past the ends", MIX_KEY.index, "[ S s5 n s-3 p s100 n p s-100 b n s1 p"},
      {"direct reads of the file between steps", NAME_KEY.index, "[ S n n g7 n k3 p P n # n g99 n P"},
      {"set calls between steps", NUM_KEY.index, "[ S n n V0 n n R12 p p E p n S p n"},
      {"probes both ways between steps", MIX_KEY.index, "[ S e n e b n*3 b e p e n p*4 b p"},
      {"physical order", NUM_KEY.index, "[ F n*5 p s2 n e F p n"},
      {"from a key value inside a run", NAME_KEY.index, "[ VSMITH n*3 p*5 VAdamt n p"},
      {"scopes that end and begin mid-walk", MIX_KEY.index, "[ S n n ] n n [ n p ] p [ p s-2 n ] n [ n*30"},
      {"the file closed mid-walk", NUM_KEY.index, "[ S n n C n n p ] n"},
  };
  for (int key : {NAME_KEY.index, NUM_KEY.index, MIX_KEY.index})
    cases.push_back({"random script on key " + std::to_string(key), key, randomScript(key + 1, 400)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ITEM.isOpen());
    // The scripts also print the pointer and ask for positions, so both files must start with the
    // same current record, buffer and cursor. Whatever the case before left in them would
    // otherwise show up as a false difference.
    ASSERT_TRUE(ITEM.getByPointer(1));  // the same current record on both
    ASSERT_TRUE(REF.getByPointer(1));
    ITEM.clear();
    REF.clear();
    ITEM.set(c.key);
    REF.set(c.key);
    const std::vector<std::string> scoped = runScript(ITEM, IT, c.key, c.script, true);
    // The scope of a script lives inside runScript() and ends with it at the latest, so the file
    // must be Open again even after a script that never closes its bracket.
    EXPECT_EQ(ITEM.state(), RecordFile::State::Open);
    const std::vector<std::string> keyset = runScript(REF, ref, c.key, c.script, false);
    // The sizes have to agree before the loop below uses one index for both lists.
    ASSERT_EQ(scoped.size(), keyset.size());
    for (std::size_t i = 0; i < scoped.size(); ++i) ASSERT_EQ(scoped[i], keyset[i]) << "call " << i + 1;
  }
}

// A scope's walk reads its snapshot while another station's write waits; the next
// scope walks on from the cursor through the file as it is then.
TEST_F(StoreTest, AWalkAcrossScopesSeesAnotherStationsWritesOnlyBetweenThem) {
  for (int n : {10, 20, 30, 40, 50}) add("N" + std::to_string(n), n);
  Item other;
  RecordFile OTHER(other);
  ASSERT_TRUE(OTHER.open());
  std::vector<Long> read;
  // A read that fails is recorded as -1, so it shows in the final list at its place and cannot go
  // unnoticed.
  auto next = [&] {
    Status s = ITEM.next();
    read.push_back(s ? IT.NUM : -1);
  };
  ITEM.set(NUM_KEY);
  std::atomic<bool> written{false};
  // Declared outside the block because it has to outlive the scope: the writer can only finish,
  // and be joined, after the snapshot has ended.
  std::thread writer;
  {
    RecordFile::ReadScope scope(ITEM);
    next();
    next();  // after 20
    writer = std::thread([&] {
      Item w;
      RecordFile W(w);
      ASSERT_TRUE(W.open());
      W.clear();
      w.NUM = 25;
      w.NAME = "NEW";
      EXPECT_TRUE(W.add());  // waits for the scope's snapshot to end
      written = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    next();  // 30, from the snapshot
    // The cursor stands after 30. Two steps back cross 30 and 20, and the read after them gives 20
    // again, all of it from the snapshot. That is the second 20 in the list checked at the end.
    ASSERT_TRUE(ITEM.previous());
    EXPECT_EQ(IT.NUM, 30);
    ASSERT_TRUE(ITEM.previous());
    EXPECT_EQ(IT.NUM, 20);  // the cursor before 20
    next();
    EXPECT_FALSE(written) << "no other station writes inside the snapshot";
  }
  writer.join();
  // Done between the scopes, when no snapshot holds the file. The cursor stands after 20, so the
  // next scope has to find both changes ahead of it: 25 is new and 30 is gone.
  other.NUM = 30;
  ASSERT_TRUE(OTHER.get(NUM_KEY));
  ASSERT_TRUE(OTHER.del());
  {
    RecordFile::ReadScope scope(ITEM);
    next();  // 25, added after the cursor
    next();  // 40: 30 is gone
    // Two back crosses 40 and 25, so the next read gives 25 once more. The last read is made after
    // the scope has ended and goes on from the same cursor to 40.
    ASSERT_TRUE(ITEM.skip(-2));
    next();
  }
  next();
  EXPECT_EQ(read, (std::vector<Long>{10, 20, 30, 20, 25, 40, 25, 40}));
}

// The fields of a key as a line, the pointer last.
std::string keyLine(const Item& it, int key, RecPtr p) {
  // The third line replaces what the first one built, so NAME_KEY gives the name alone, NUM_KEY
  // the number alone and MIX_KEY the amount and the name, each followed by the pointer. Fields
  // outside the key are left out because a scan does not fill them.
  std::string s;
  if (key != NUM_KEY.index) s += std::to_string(it.AMT.raw()) + "/" + std::string(it.NAME.view());
  if (key == NUM_KEY.index) s += std::to_string(it.NUM);
  if (key == NAME_KEY.index) s = std::string(it.NAME.view());
  return s + "@" + std::to_string(p);
}

// scanKey() visits what a walk from the same key value reads: the key's fields
// and pointers, in order, duplicates by pointer, until the visitor stops it. The
// rest of the buffer, the cursor and the current record stay as they were.
TEST_F(StoreTest, ScanKeyVisitsTheKeyFieldsAWalkReads) {
  // Each case is run twice from the same key value, first as a walk and then as a scan, and the
  // two lists must agree. 21 lies past the last number because addRuns() goes up to 20.
  addRuns(*this);
  struct Case {
    const char* what;
    int key;
    std::function<void(Item&)> from;  // the key value
    std::size_t stopAfter;            // visits; 0: all of them
  };
  const Case cases[] = {
      {"every name, folded, duplicates by pointer", NAME_KEY.index, [](Item& i) { i.NAME = ""; }, 0},
      {"from a name inside a run", NAME_KEY.index, [](Item& i) { i.NAME = "SMITH"; }, 0},
      {"from a name between runs", NAME_KEY.index, [](Item& i) { i.NAME = "b"; }, 0},
      {"signed numbers from a negative value", NUM_KEY.index, [](Item& i) { i.NUM = -5; }, 0},
      {"from below the first number", NUM_KEY.index, [](Item& i) { i.NUM = INT32_MIN; }, 0},
      {"from past the last number", NUM_KEY.index, [](Item& i) { i.NUM = 21; }, 0},
      {"two fields with duplicates", MIX_KEY.index,
       [](Item& i) {
         i.AMT = Decimal<5, 2>::fromRaw(-50);
         i.NAME = "Smith";
       },
       0},
      {"stopped by the visitor", MIX_KEY.index, [](Item& i) { i.AMT = Decimal<5, 2>::fromRaw(-99999); }, 7},
  };
  // Leaves the cursor after the first record and makes that record the current one. Both are
  // checked again after the scans, which must not have moved them.
  ITEM.set(NUM_KEY);
  ASSERT_TRUE(ITEM.next());
  const RecPtr current = ITEM.pointer();
  const Long firstNum = IT.NUM;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ITEM.clear();
    c.from(IT);
    const Item start = IT;
    std::vector<std::string> walked;
    {
      // The walk uses a file object of its own. On ITEM it would move the very cursor and current
      // record that the scan is supposed to leave alone.
      Item w;
      RecordFile WALK(w);
      ASSERT_TRUE(WALK.open());
      w = start;
      WALK.setValue(c.key);
      // With a limit of 7 the walk reads an eighth record and then stops without noting it, while
      // the visitor of the scan returns false at the seventh. Both lists end up with seven lines.
      while (WALK.next() && (c.stopAfter == 0 || walked.size() < c.stopAfter))
        walked.push_back(keyLine(w, c.key, WALK.pointer()));
    }
    IT = start;
    // Marks in fields that the key does not have: a scan that filled the whole buffer would
    // overwrite them. NUM gets a mark only when it is not itself the key, where it is the start
    // value.
    IT.SMALL = 77;
    IT.NOTE = "kept";
    if (c.key != NUM_KEY.index) IT.NUM = 12345;
    std::vector<std::string> scanned;
    Status s = ITEM.scanKey(FileKey(Item::layout(), c.key), [&](RecPtr p) {
      scanned.push_back(keyLine(IT, c.key, p));
      // Returning false ends the scan early. That is no error, so the status checked below is a
      // success in this case too.
      return c.stopAfter == 0 || scanned.size() < c.stopAfter;
    });
    ASSERT_TRUE(s) << s.text();
    EXPECT_EQ(scanned, walked);
    EXPECT_EQ(IT.SMALL, 77);
    EXPECT_EQ(IT.NOTE, "kept");
    if (c.key != NUM_KEY.index) {
      EXPECT_EQ(IT.NUM, 12345) << "not a field of the key";
    }
    EXPECT_EQ(ITEM.pointer(), current);
  }
  ASSERT_TRUE(ITEM.previous()) << "the cursor stayed after the first record";
  EXPECT_EQ(IT.NUM, firstNum);
}

// A scan's visitor may read the file; a scan runs beside a walk of a read scope
// and inside a transaction, whose own writes it sees; an entry that is not of
// the layout is reported.
TEST_F(StoreTest, ScanKeyBesideReadsWalksTransactionsAndMalformedEntries) {
  for (int n = 1; n <= 6; ++n) add("N" + std::to_string(n), n * 10, n);
  std::vector<std::string> seen;
  {
    RecordFile::ReadScope scope(ITEM);
    ITEM.set(NUM_KEY);
    ASSERT_TRUE(ITEM.next());
    ASSERT_TRUE(ITEM.next());  // a walk after 20
    // The number in the buffer is the start value of the scan. It has nothing to do with the
    // cursor, which stands after 20 from the two reads before.
    IT.NUM = 30;
    Status s = ITEM.scanKey(NUM_KEY, [&](RecPtr p) {
      // Copied first, because getByPointer() loads the whole record into the same buffer that the
      // scan puts its key fields in.
      const Long num = IT.NUM;
      EXPECT_TRUE(ITEM.getByPointer(p));  // the whole record, into the buffer
      seen.push_back(std::to_string(num) + "=" + std::string(IT.NAME.trimmed()));
      return true;
    });
    ASSERT_TRUE(s) << s.text();
    ASSERT_TRUE(ITEM.next());
    EXPECT_EQ(IT.NUM, 30) << "the walk goes on from its cursor";
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"30=N3", "40=N4", "50=N5", "60=N6"}));

  {
    // Two files: one of them is attached to the transaction's connection.
    Account ACC;
    RecordFile ACCOUNT(ACC);
    ASSERT_TRUE(ACCOUNT.create());
    Transaction tx({&ITEM, &ACCOUNT});
    ASSERT_TRUE(tx.begin());
    ITEM.clear();
    IT.NUM = 35;
    ASSERT_TRUE(ITEM.add());
    ACCOUNT.clear();
    ACC.ACCT_ID = 7;
    ASSERT_TRUE(ACCOUNT.add());
    // The buffer still holds 35 from the add, and a scan begins at the value in the buffer. With 0
    // it starts below the smallest number and must meet the uncommitted 35 between 30 and 40.
    IT.NUM = 0;
    std::vector<Long> nums;
    ASSERT_TRUE(ITEM.scanKey(NUM_KEY, [&](RecPtr) {
      nums.push_back(IT.NUM);
      return true;
    }));
    EXPECT_EQ(nums, (std::vector<Long>{10, 20, 30, 35, 40, 50, 60}));
    ACCOUNT.clear();
    std::vector<std::int64_t> accounts;
    ASSERT_TRUE(ACCOUNT.scanKey(ACC_ACCT_KEY, [&](RecPtr) {
      accounts.push_back(ACC.ACCT_ID.raw());
      return true;
    }));
    EXPECT_EQ(accounts, (std::vector<std::int64_t>{7}));
    EXPECT_EQ(ITEM.state(), RecordFile::State::InTransaction);
  }  // rolled back

  ITEM.close();
  // The value is written with the sqlite3 command line tool, since a 32-bit field could not carry
  // it through the store. The file is closed meanwhile and opened again afterwards.
  ASSERT_EQ(testing::runCommand("sqlite3 ITEM.DAT \"UPDATE rec SET NUM=99999999999 WHERE NUM=40\""), 0);
  ASSERT_TRUE(ITEM.open());
  std::vector<Long> nums;
  IT.NUM = 0;
  const auto collect = [&](RecPtr) {
    nums.push_back(IT.NUM);
    return true;
  };
  // NUM is 0 from above, and a scan by name does not touch it, so its six visits note six zeros.
  // The second scan then starts at 0 as well and notes 10, 20, 30, 50 and 60. The 35 of the
  // transaction is absent, as it was rolled back.
  Status s = ITEM.scanKey(NAME_KEY, collect);
  EXPECT_TRUE(s.ok()) << "NUM is not a field of NAME_KEY: " << s.text();
  s = ITEM.scanKey(NUM_KEY, collect);
  EXPECT_TRUE(s.isBadFile()) << s.text();
  EXPECT_NE(s.text().find("NUM"), std::string::npos) << s.text();
  EXPECT_EQ(nums, (std::vector<Long>{0, 0, 0, 0, 0, 0, 10, 20, 30, 50, 60}))
      << "the buffer's NUM untouched by the first scan; the second one passes the bad entry";
}

TEST_F(StoreTest, MalformedRowIsRefusedAndLeavesTheBuffer) {
  RecPtr p = add("GOOD", 1);
  add("BAD", 2);
  ITEM.close();
  // One character is a malformed value for this field: the store takes a text only in the full
  // width of the field, which is six. Plain SQL is needed to get it into the file at all.
  std::string cmd = "sqlite3 ITEM.DAT \"UPDATE rec SET NAME='x' WHERE NUM=2\"";
  ASSERT_EQ(testing::runCommand(cmd), 0);
  ASSERT_TRUE(ITEM.open());
  ASSERT_TRUE(ITEM.getByPointer(p));
  ITEM.set(NUM_KEY);
  ASSERT_TRUE(ITEM.next());
  // The first record in number order is the good one and the damaged one comes second. After the
  // error the buffer must still hold the good record in full, and not a mixture of the two.
  Status s = ITEM.next();
  EXPECT_TRUE(s.isBadFile()) << s.text();
  EXPECT_NE(s.text().find("NAME"), std::string::npos);
  EXPECT_EQ(IT.NAME, "GOOD");
}

// A record that cannot be decoded: the cursor reports it once and goes on past
// it, forward and back, inside and outside a read scope, whichever field is
// damaged (key components included, whose values do not fit the record the
// cursor would keep its boundary in).
TEST_F(StoreTest, TheCursorPassesARecordItCannotDecode) {
  struct Damage {
    const char* what;
    const char* set;    // SQL assignment that damages record 3, C/30
    const char* field;  // named in the error
    // 99999999999 sorts behind 50, so in NUM_KEY the damaged record moves from the third place to
    // the fifth. In the other orders it stays between B and D.
    bool numLast;       // the damaged record sorts last in NUM_KEY
  };
  const Damage damages[] = {
      {"text key component longer than its field", "NAME='CCCCCCCC'", "NAME", false},
      {"number key component out of its range", "NUM=99999999999", "NUM", true},
      {"field of no key out of range", "SMALL=99999", "SMALL", false},
      {"memo longer than its field", "NOTE='nnnnnnnnnnnnnnnnnnnnnnnnnnnnnn'", "NOTE", false},
  };
  struct Order {
    const char* what;
    int key;  // -1: physical order (forward only)
  };
  const Order orders[] = {
      {"NAME_KEY", NAME_KEY.index}, {"NUM_KEY", NUM_KEY.index}, {"MIX_KEY", MIX_KEY.index}, {"physical", -1}};
  for (const Damage& d : damages) {
    // The file is made anew for each kind of damage, so the pointers start at 1 again and the
    // record with pointer 3 is C with number 30.
    ITEM.close();
    std::filesystem::remove("ITEM.DAT");
    ASSERT_TRUE(ITEM.create());
    for (int i = 1; i <= 5; ++i) add(std::string(1, char('A' + i - 1)), i * 10, i);
    ITEM.close();
    ASSERT_EQ(testing::runCommand(std::string("sqlite3 ITEM.DAT \"UPDATE rec SET ") + d.set + " WHERE rowid=3\""), 0);
    ASSERT_TRUE(ITEM.open());
    for (const Order& o : orders) {
      for (bool scoped : {false, true}) {
        SCOPED_TRACE(std::string(d.what) + ", " + o.what + (scoped ? ", in a read scope" : ""));
        // The expected order, with !3 in place of the damaged record. Everything below is computed
        // from its index at and the length n: 2 and 5 as a rule, 4 and 5 when the record sorts
        // last.
        const std::vector<std::string> forward = d.numLast && o.key == NUM_KEY.index
                                                     ? std::vector<std::string>{"A", "B", "D", "E", "!3"}
                                                     : std::vector<std::string>{"A", "B", "!3", "D", "E"};
        const int n = int(forward.size());
        const int at = int(std::find(forward.begin(), forward.end(), "!3") - forward.begin());
        std::optional<RecordFile::ReadScope> scope;
        if (scoped) scope.emplace(ITEM);
        // What one read gives: a name, "!3" for the damaged record, "" at an end.
        const auto read = [&](bool back) -> std::string {
          // A text that no record has. After a good read it must be gone, and after a failed one
          // it must still be there. It fills the six characters of NAME exactly.
          IT.NAME = "buffer";
          Status st = back ? ITEM.previous() : ITEM.next();
          if (st.isEndOfFile()) return "";
          if (st) {
            EXPECT_FALSE(ITEM.passedDamaged());
            return std::string(IT.NAME.trimmed());
          }
          EXPECT_TRUE(st.isBadFile()) << st.text();
          EXPECT_TRUE(ITEM.passedDamaged());
          EXPECT_NE(st.text().find("ITEM.DAT"), std::string::npos) << st.text();
          EXPECT_NE(st.text().find("record 3"), std::string::npos) << st.text();
          EXPECT_NE(st.text().find(d.field), std::string::npos) << st.text();
          EXPECT_EQ(IT.NAME, "buffer") << "a record that cannot be read leaves the buffer";
          return "!3";
        };
        const auto through = [&](bool back) {
          std::vector<std::string> out;
          if (o.key < 0) ITEM.setPhysical();
          else if (back) ITEM.setEnd(o.key);
          else ITEM.set(o.key);
          // A cursor that stuck on the damaged record would report it for ever. The limit of 20
          // reads ends such a walk, and the list is then too long to match.
          for (int guard = 0; guard < 20; ++guard) {
            std::string r = read(back);
            if (r.empty()) break;
            out.push_back(r);
          }
          return out;
        };
        // Outside the list it gives an empty string, the same as read() gives at an end. One
        // expectation thus serves for a damaged record in the middle and for one that sorts last,
        // where the place after it is the end.
        const auto nameAt = [&](int i) { return i >= 0 && i < n ? forward[std::size_t(i)] : std::string(); };

        EXPECT_EQ(through(false), forward);
        if (o.key < 0) continue;

        // A scan of the key passes an entry whose key fields do not decode and
        // reports it at its end.
        std::vector<std::string> scanned;
        ITEM.clear();
        // The start value must lie below every entry of whichever key is scanned: the name is
        // blank from clear(), and the number and the amount are set far below those in the file.
        IT.NUM = INT32_MIN;
        IT.AMT = Decimal<5, 2>::fromRaw(-9999999);
        Status sc = ITEM.scanKey(FileKey(Item::layout(), o.key), [&](RecPtr p) {
          scanned.push_back(std::to_string(p));
          return true;
        });
        // NAME is part of NAME_KEY and MIX_KEY, so its damage touches each key but NUM_KEY. NUM is
        // part of NUM_KEY alone. SMALL and NOTE are in no key, so a scan never looks at them and
        // must succeed although a walk reports the record.
        const bool keyDamaged = std::string(d.field) == "NAME"
                                    ? o.key != NUM_KEY.index
                                    : std::string(d.field) == "NUM" && o.key == NUM_KEY.index;
        EXPECT_EQ(sc.isBadFile(), keyDamaged) << sc.text();
        if (keyDamaged) {
          EXPECT_NE(sc.text().find("record 3"), std::string::npos) << sc.text();
        }
        std::vector<std::string> expected = {"1", "2", "3", "4", "5"};
        if (keyDamaged) expected.erase(expected.begin() + 2);
        EXPECT_EQ(scanned, expected);
        EXPECT_EQ(through(true), std::vector<std::string>(forward.rbegin(), forward.rend()));

        // Turning round on the damaged record meets it again, then the one before.
        ITEM.set(o.key);
        // Puts the cursor right before the damaged record. For at = 2 the reads that follow give
        // !3 forward, !3 backward and then B.
        ASSERT_TRUE(ITEM.skip(at));
        EXPECT_EQ(read(false), "!3");
        EXPECT_EQ(read(true), "!3");
        EXPECT_EQ(read(true), nameAt(at - 1));

        // A skip passes it without a word, also when it ends on it.
        ITEM.set(o.key);
        ASSERT_TRUE(ITEM.skip(at + 1));
        EXPECT_EQ(read(false), nameAt(at + 1));
        ITEM.set(o.key);
        // Two records further than the damaged one can be past the end. With at = 4 and n = 5 a
        // skip of 6 must fail, which the second half of the condition allows; with at = 2 a skip
        // of 4 succeeds and the next read gives E.
        ASSERT_TRUE(ITEM.skip(at + 2).ok() || at + 2 > n);
        EXPECT_EQ(read(false), nameAt(at + 2));
        ITEM.setEnd(o.key);
        // From the end, n - at records back crosses the damaged one as the last. For at = 2 that
        // is E, D and !3, so the read before it gives B.
        ASSERT_TRUE(ITEM.skip(-(n - at)));
        EXPECT_EQ(read(true), nameAt(at - 1));
        ITEM.setEnd(o.key);
        // One record fewer, so the skip stops just behind the damaged record and the read
        // backwards meets it. For a record that sorts last this is a skip of 0, which must succeed
        // and leave the cursor at the end.
        ASSERT_TRUE(ITEM.skip(-(n - at - 1)));
        EXPECT_EQ(read(true), "!3");
        EXPECT_EQ(read(true), nameAt(at - 1));
        ITEM.setEnd(o.key);
        ASSERT_TRUE(ITEM.skip(-(n - at)));
        // The damaged record counts as a record ahead, so the cursor is not at the end yet. After
        // it has been reported the end is reached only if it was the last one.
        EXPECT_FALSE(ITEM.eof());
        EXPECT_EQ(read(false), "!3");
        EXPECT_EQ(ITEM.eof(), at == n - 1);
        EXPECT_EQ(read(false), nameAt(at + 1));
      }
    }
  }
}

TEST_F(StoreTest, OwnerPasswordOpensProtectedFilesOnly) {
  LogoSet LOGO;
  RecordFile LOGOSET(LOGO);
  // The environment variable gives the password for create() and for an open() without an
  // argument. It applies to the whole process, so it is removed again further down.
  setenv("KVT_OWNER_PASSWORD", "s3cret-word", 1);
  ASSERT_TRUE(LOGOSET.create());
  LOGOSET.close();
  Status s = LOGOSET.open("wrong");
  EXPECT_TRUE(s.isBadPassword()) << s.text();
  EXPECT_EQ(s.text().find("wrong"), std::string::npos) << "a password is never shown";
  // An attempt with a wrong password must not spoil the file or the file object: the same object
  // opens it straight afterwards with the password from the environment.
  EXPECT_TRUE(LOGOSET.open());
  LOGOSET.close();
  unsetenv("KVT_OWNER_PASSWORD");
  // With the variable gone, open() without an argument falls back on the default password, which
  // must be refused for a file created under another one. The last line then gives the right one
  // as an argument.
  EXPECT_TRUE(LOGOSET.open().isBadPassword()) << "the default password does not open it";
  EXPECT_EQ(readFile("LOGO.SET").find("s3cret-word"), std::string::npos) << "only a derived key is stored";
  EXPECT_TRUE(LOGOSET.open("s3cret-word"));
}

// ---------------------------------------------------------------------------------
// States, misuse, results.

TEST_F(StoreTest, StatesFollowScopesHoldsWritesAndTransactions) {
  using S = RecordFile::State;
  const RecPtr p = add("A", 1);
  EXPECT_EQ(ITEM.state(), S::Open);
  {
    RecordFile::ReadScope outer(ITEM);
    EXPECT_EQ(ITEM.state(), S::Reading);
    {
      RecordFile::ReadScope inner(ITEM);
      EXPECT_EQ(ITEM.state(), S::Reading);
    }
    EXPECT_EQ(ITEM.state(), S::Reading) << "only the outermost scope ends the reading";
  }
  EXPECT_EQ(ITEM.state(), S::Open);

  ASSERT_TRUE(ITEM.hold());
  EXPECT_EQ(ITEM.state(), S::Held);
  {
    RecordFile::ReadScope scope(ITEM);
    EXPECT_EQ(ITEM.state(), S::Held) << "a scope inside a hold changes nothing";
    // This read inside the hold also makes the record current for the put() below, which is the
    // write that ends the hold.
    ASSERT_TRUE(ITEM.getByPointer(p));
  }
  EXPECT_EQ(ITEM.state(), S::Held);
  ASSERT_TRUE(ITEM.put());
  EXPECT_EQ(ITEM.state(), S::Open) << "the write ends the hold";
  ASSERT_TRUE(ITEM.hold());
  ITEM.release();
  EXPECT_EQ(ITEM.state(), S::Open);

  {
    Transaction tx({&ITEM});
    ASSERT_TRUE(tx.begin());
    EXPECT_EQ(ITEM.state(), S::InTransaction);
    // Inside a transaction hold() and put() succeed without beginning or ending anything, so code
    // written for a single file can run unchanged within a larger transaction.
    ASSERT_TRUE(ITEM.hold());
    ASSERT_TRUE(ITEM.put());
    ITEM.release();
    {
      RecordFile::ReadScope scope(ITEM);
      EXPECT_EQ(ITEM.state(), S::InTransaction);
    }
    EXPECT_EQ(ITEM.state(), S::InTransaction) << "hold, write, release and scope inside it end nothing";
    ASSERT_TRUE(tx.commit());
    EXPECT_EQ(ITEM.state(), S::Open);
  }

  // A file closed and opened again inside a scope: the scope's end leaves it alone.
  {
    RecordFile::ReadScope scope(ITEM);
    // Closing ends the reading although the scope object lives on. When that object is destroyed,
    // it must notice that the file has been opened anew and leave it as it is. The hold further
    // down shows that no trace of the old reading remains.
    ITEM.close();
    EXPECT_EQ(ITEM.state(), S::Closed);
    ASSERT_TRUE(ITEM.open());
  }
  EXPECT_EQ(ITEM.state(), S::Open);
  ASSERT_TRUE(ITEM.hold());
  ITEM.release();

  // Closing a member ends the whole transaction; the other member is Open again.
  Account ACC;
  RecordFile ACCOUNT(ACC);
  ASSERT_TRUE(ACCOUNT.create());
  Transaction tx({&ITEM, &ACCOUNT});
  ASSERT_TRUE(tx.begin());
  EXPECT_EQ(ACCOUNT.state(), S::InTransaction);
  // One connection carries the writes of all members, so the transaction cannot go on without one
  // of them. Closing it ends the transaction for the others too, and the add() at the end proves
  // that ACCOUNT.DAT is no longer locked.
  ITEM.close();
  EXPECT_EQ(ITEM.state(), S::Closed);
  EXPECT_FALSE(tx.active());
  EXPECT_EQ(ACCOUNT.state(), S::Open);
  ACCOUNT.clear();
  EXPECT_TRUE(ACCOUNT.add()) << "nothing of the transaction is left held";
}

// Faults of the calling code throw std::logic_error, naming the file, and change
// nothing: the file keeps its state, its current record and its records.
TEST_F(StoreTest, MisuseThrowsLogicErrorAndChangesNothing) {
  add("A", 1);
  add("B", 2);
  add("C", 3);
  // Each case opens the file through an object of its own. ITEM is closed for that time and opened
  // again at the end to look at the records.
  ITEM.close();
  // The file with whatever a case needs on it. scope and tx are optional because most cases need
  // neither, and they come after file so that they are destroyed while it still exists.
  struct Scene {
    Item it;
    RecordFile file{it};
    // Destroyed before the file.
    std::optional<RecordFile::ReadScope> scope;
    std::optional<Transaction> tx;
  };
  using Step = std::function<void(Scene&)>;
  struct Case {
    const char* what;
    Step arrange;  // brings the file into the state of the case
    Step misuse;
  };
  const Step asOpened = [](Scene&) {};
  // Makes a step that reads the record with the given number, so that a case has a current record.
  // The number is captured by value, since the step runs long after this call has returned.
  const auto reading = [](Long num) {
    return [num](Scene& s) {
      s.it.NUM = num;
      ASSERT_TRUE(s.file.get(NUM_KEY));
    };
  };
  const Step inScope = [](Scene& s) { s.scope.emplace(s.file); };
  const Step readBInScope = [=](Scene& s) {
    inScope(s);
    reading(2)(s);
  };
  const Step inTransaction = [](Scene& s) {
    s.tx.emplace({&s.file});
    ASSERT_TRUE(s.tx->begin());
  };
  // The status has to be consumed in some way. It carries nothing, because the call is expected to
  // throw before it returns one.
  const Step put = [](Scene& s) { ignoreStatus(s.file.put(), "misuse: it throws"); };
  const Step del = [](Scene& s) { ignoreStatus(s.file.del(), "misuse: it throws"); };
  const Step holdingB = [=](Scene& s) {
    ASSERT_TRUE(s.file.hold());
    reading(2)(s);
  };
  // A scan whose visitor does `inside`.
  const auto scanDoing = [](Step inside) {
    // Makes a step that misuses the file from inside a visitor. The exception has to pass through
    // scanKey() to the caller and leave the file usable. The scan starts at 0, below all the
    // numbers, so there is at least one visit.
    return [inside](Scene& s) {
      s.it.NUM = 0;
      const auto visit = [&](RecPtr) {
        inside(s);
        return true;
      };
      ignoreStatus(s.file.scanKey(NUM_KEY, visit), "the visit throws");
    };
  };
  const Step beginAnother = [](Scene& s) {
    Transaction t({&s.file});
    ignoreStatus(t.begin(), "misuse: it throws");
  };
  const Case cases[] = {
      {"put() without a current record", asOpened, put},
      {"del() without a current record", asOpened, del},
      {"position() without a current record", asOpened,
       [](Scene& s) {
         std::int64_t pos;
         ignoreStatus(s.file.position(NUM_KEY, &pos), "misuse: it throws");
       }},
      {"put() after del()",
       [=](Scene& s) {
         // The one write that any case makes: it removes the third record. Later cases read only
         // record 2, so they do not miss it.
         reading(3)(s);
         ASSERT_TRUE(s.file.del());
       },
       put},
      {"a KeyId of another file", asOpened,
       [](Scene& s) { ignoreStatus(s.file.get(ACC_ACCT_KEY), "misuse: it throws"); }},
      {"a FileKey of another file", asOpened, [](Scene& s) { s.file.setValue(FileKey(ACC_NAME_KEY)); }},
      {"a FileKey index past the keys", asOpened, [](Scene& s) { s.file.setEnd(FileKey(Item::layout(), 3)); }},
      {"a key index past the keys", asOpened, [](Scene& s) { ignoreStatus(s.file.getByKey(3), "misuse: it throws"); }},
      {"physical order as a key index", asOpened, [](Scene& s) { s.file.set(-1); }},
      {"hold() inside a ReadScope", inScope, [](Scene& s) { ignoreStatus(s.file.hold(), "misuse: it throws"); }},
      {"add() inside a ReadScope", inScope, [](Scene& s) { ignoreStatus(s.file.add(), "misuse: it throws"); }},
      {"put() inside a ReadScope", readBInScope, put},
      {"del() inside a ReadScope", readBInScope, del},
      {"a Transaction of a file inside its ReadScope", inScope, beginAnother},
      {"a Transaction of a held file", [](Scene& s) { ASSERT_TRUE(s.file.hold()); }, beginAnother},
      {"a file in two transactions", inTransaction, beginAnother},
      {"a Transaction begun twice", inTransaction, [](Scene& s) { ignoreStatus(s.tx->begin(), "misuse: it throws"); }},
      {"commit() of a Transaction not begun", [](Scene& s) { s.tx.emplace({&s.file}); },
       [](Scene& s) { ignoreStatus(s.tx->commit(), "misuse: it throws"); }},
      {"create() of an open file", asOpened, [](Scene& s) { ignoreStatus(s.file.create(), "misuse: it throws"); }},
      {"add() inside a scanKey()", asOpened,
       scanDoing([](Scene& s) { ignoreStatus(s.file.add(), "misuse: it throws"); })},
      {"put() inside a scanKey() of a held file", holdingB, scanDoing(put)},
      {"release() inside a scanKey() of a held file", holdingB, scanDoing([](Scene& s) { s.file.release(); })},
      {"close() inside a scanKey()", asOpened, scanDoing([](Scene& s) { s.file.close(); })},
      {"a scanKey() inside a scanKey()", inScope, scanDoing([](Scene& s) {
         ignoreStatus(s.file.scanKey(NAME_KEY, [](RecPtr) { return true; }), "misuse: it throws");
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    ASSERT_TRUE(s.file.open());
    c.arrange(s);
    // State and pointer are noted after the arranging step, since that step is meant to change
    // them. Only the misuse must leave them as they were.
    const RecordFile::State before = s.file.state();
    const RecPtr current = s.file.pointer();
    try {
      c.misuse(s);
      // This reports a failure without throwing, so the handler below is not entered and the
      // comparison of state and pointer still takes place.
      ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
      EXPECT_NE(std::string(e.what()).find("ITEM.DAT"), std::string::npos) << e.what();
    }
    EXPECT_EQ(s.file.state(), before);
    EXPECT_EQ(s.file.pointer(), current);
  }
  ASSERT_TRUE(ITEM.open());
  EXPECT_EQ(walk(NUM_KEY.index), (std::vector<std::string>{"A/1", "B/2"})) << "only the arranged del() wrote";
}

// ---------------------------------------------------------------------------------
// Bulk loads.

TEST_F(StoreTest, ABulkLoadFillsAnEmptyFileWhoseKeysWorkAfterwards) {
  using S = RecordFile::State;
  BulkLoad load(ITEM);
  ASSERT_TRUE(load.begin());
  // begin() can succeed without starting a load, as it does for a file that has records. loading()
  // is what tells the two apart.
  ASSERT_TRUE(load.loading());
  EXPECT_EQ(ITEM.state(), S::Loading);
  std::vector<RecPtr> pointers;
  for (auto [name, num] : {std::pair{"bob", 3}, {"Al", 1}, {"BOB", 2}, {"cy", 5}}) {
    ITEM.clear();
    IT.NAME = name;
    IT.NUM = num;
    IT.NOTE = std::string("note of ") + name;
    ASSERT_TRUE(load.add());
    pointers.push_back(ITEM.pointer());
  }
  // A load gives pointers without gaps, in the order of the add() calls. Code that fills related
  // files may count on it.
  EXPECT_EQ(pointers, (std::vector<RecPtr>{pointers[0], pointers[0] + 1, pointers[0] + 2, pointers[0] + 3}));
  {
    Item other;
    RecordFile OTHER(other);
    ASSERT_TRUE(OTHER.open());
    EXPECT_EQ(OTHER.records(), 0) << "another station sees nothing of a load before it is finished";
  }
  // Until this point the records are visible to the load alone. finish() makes them visible to all
  // at once, together with the key indexes that the walks below go through.
  Status s = load.finish();
  ASSERT_TRUE(s) << s.text();
  EXPECT_FALSE(load.loading());
  EXPECT_EQ(ITEM.state(), S::Open);
  EXPECT_TRUE(load.duplicates().empty());
  // The two spellings of bob are equal in NAME_KEY and come in the order they were loaded, 3
  // before 2. In NUM_KEY the same two stand the other way round.
  EXPECT_EQ(walk(NAME_KEY.index), (std::vector<std::string>{"Al/1", "bob/3", "BOB/2", "cy/5"}));
  EXPECT_EQ(walk(NUM_KEY.index), (std::vector<std::string>{"Al/1", "BOB/2", "bob/3", "cy/5"}));
  IT.NUM = 5;
  ASSERT_TRUE(ITEM.get(NUM_KEY));
  EXPECT_EQ(IT.NOTE, "note of cy") << "the memo travels";
  ITEM.clear();
  // A record added after the load must meet the unique rule again, so number 2, which the load has
  // brought in, is refused.
  IT.NUM = 2;
  EXPECT_TRUE(ITEM.add().isDuplicateKey()) << "the unique index is back";
  ITEM.close();
  ASSERT_TRUE(ITEM.open()) << "the schema is the store's own again";
}

TEST_F(StoreTest, ABulkLoadWithDuplicatesNamesThemAndWritesNothing) {
  // Takes up a pointer and leaves the file empty, so a load may begin but must number its records
  // from gone + 1.
  const RecPtr gone = add("X", 100);  // deleted: the load's pointers follow it
  ASSERT_TRUE(ITEM.getByPointer(gone));
  ASSERT_TRUE(ITEM.del());
  const std::string before = readFile("ITEM.DAT");
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "finish()" : "finish(false)");
    BulkLoad load(ITEM);
    ASSERT_TRUE(load.begin());
    ASSERT_TRUE(load.loading());
    // With f as the first pointer, 5 is at f, f + 2 and f + 3, and 7 is at f + 1 and f + 5. Each
    // repeat is reported with the first record that had the value, so f + 3 names f and not f + 2.
    // All the names are blank, but NAME_KEY allows duplicates and reports none.
    for (Long num : {5, 7, 5, 5, 9, 7}) {
      ITEM.clear();
      IT.NUM = num;
      ASSERT_TRUE(load.add());
    }
    Status s = load.finish(keep);
    EXPECT_TRUE(s.isDuplicateKey()) << s.text();
    // The same in both rounds: the first load was dropped whole, with the pointers it had given
    // out, so the second starts from the same number.
    const RecPtr f = gone + 1;  // the first record of the load
    std::vector<std::tuple<int, RecPtr, RecPtr>> got;
    for (const BulkLoad::Duplicate& d : load.duplicates()) got.emplace_back(d.key, d.record, d.first);
    EXPECT_EQ(got, (std::vector<std::tuple<int, RecPtr, RecPtr>>{
                       {NUM_KEY.index, f + 2, f}, {NUM_KEY.index, f + 3, f}, {NUM_KEY.index, f + 5, f + 1}}));
    EXPECT_EQ(ITEM.state(), RecordFile::State::Open);
    EXPECT_EQ(ITEM.records(), 0);
  }
  ITEM.close();
  EXPECT_EQ(readFile("ITEM.DAT"), before) << "nothing of either load was written";

  // Without duplicates, finish(false) checks and writes nothing; finish() keeps.
  ASSERT_TRUE(ITEM.open());
  // The checking run comes first and must leave the file empty, or the second load could not
  // begin. The number 1 is then free and the second load keeps its record.
  for (bool keep : {false, true}) {
    BulkLoad load(ITEM);
    ASSERT_TRUE(load.begin());
    ITEM.clear();
    IT.NUM = 1;
    ASSERT_TRUE(load.add());
    ASSERT_TRUE(load.finish(keep));
    EXPECT_EQ(ITEM.records(), keep ? 1 : 0);
  }
}

TEST_F(StoreTest, ABulkLoadOfAFileWithRecordsDoesNotBegin) {
  add("A", 1);
  BulkLoad load(ITEM);
  // This is a success and not an error: the caller is told through loading() to add the records in
  // the ordinary way. The file is not locked meanwhile, as the add() below shows.
  ASSERT_TRUE(load.begin());
  EXPECT_FALSE(load.loading());
  EXPECT_EQ(ITEM.state(), RecordFile::State::Open) << "the file is released again";
  EXPECT_THROW(load.add(), std::logic_error);
  add("B", 2);  // the ordinary way
  EXPECT_EQ(ITEM.records(), 2);
}

// A loading file takes nothing but its load's calls and close(), which abandons
// the load; abandoning leaves the file as it was.
TEST_F(StoreTest, ALoadingFileRefusesOtherCallsAndCloseAbandonsTheLoad) {
  using Call = std::function<void()>;
  Item other;
  RecordFile OTHER(other);
  // Each call must throw before it changes anything, because the same load goes on through the
  // whole list; the state is checked after each of them.
  const std::vector<std::pair<const char*, Call>> refused = {
      {"next()", [&] { ignoreStatus(ITEM.next(), "misuse: it throws"); }},
      {"records()", [&] { ITEM.records(); }},
      {"getByKey()", [&] { ignoreStatus(ITEM.get(NUM_KEY), "misuse: it throws"); }},
      {"add()", [&] { ignoreStatus(ITEM.add(), "misuse: it throws"); }},
      {"hold()", [&] { ignoreStatus(ITEM.hold(), "misuse: it throws"); }},
      {"open()", [&] { ignoreStatus(ITEM.open(), "misuse: it throws"); }},
      {"a ReadScope", [&] { RecordFile::ReadScope scope(ITEM); }},
      {"a Transaction",
       [&] {
         Transaction tx({&ITEM});
         ignoreStatus(tx.begin(), "misuse: it throws");
       }},
      {"a second load",
       [&] {
         BulkLoad second(ITEM);
         ignoreStatus(second.begin(), "misuse: it throws");
       }},
  };
  BulkLoad load(ITEM);
  ASSERT_TRUE(load.begin());
  ITEM.clear();
  IT.NUM = 1;
  ASSERT_TRUE(load.add());
  for (const auto& [what, call] : refused) {
    SCOPED_TRACE(what);
    EXPECT_THROW(call(), std::logic_error);
    EXPECT_EQ(ITEM.state(), RecordFile::State::Loading);
  }
  EXPECT_THROW(load.begin(), std::logic_error) << "a load begins once";
  ITEM.close();
  // close() has ended the load behind the back of its object, which must know it: further records
  // are refused, and abandon() may still be called and does nothing.
  EXPECT_FALSE(load.loading());
  EXPECT_THROW(load.add(), std::logic_error);
  load.abandon();  // nothing left to abandon
  ASSERT_TRUE(ITEM.open());
  EXPECT_EQ(ITEM.records(), 0);
  {
    // Leaving the block without finish() has the same effect as abandoning: the record is gone and
    // the file is Open, not closed.
    BulkLoad abandoned(ITEM);
    ASSERT_TRUE(abandoned.begin());
    ASSERT_TRUE(abandoned.add());
  }  // destroyed unfinished
  EXPECT_EQ(ITEM.state(), RecordFile::State::Open);
  EXPECT_EQ(ITEM.records(), 0);
  ITEM.close();
  BulkLoad closed(ITEM);
  // A closed file is no misuse, so begin() reports it as a status, while the calls on a loading
  // file above throw.
  EXPECT_TRUE(closed.begin().isNotOpen());
}

// A closed file is a state a program meets (a file missing at start-up, one a
// failed hand-over could not open again): its calls report error 37, never throw.
TEST_F(StoreTest, CallsOnAClosedFileReportNotOpen) {
  const RecPtr p = add("A", 1);
  ITEM.close();
  std::int64_t pos = 0;
  struct Case {
    const char* what;
    std::function<Status()> call;
  };
  const Case cases[] = {
      {"get", [&] { return ITEM.get(NUM_KEY); }},
      {"getByPointer", [&] { return ITEM.getByPointer(p); }},
      {"setRecord", [&] { return ITEM.setRecord(NUM_KEY, p); }},
      {"next", [&] { return ITEM.next(); }},
      {"previous", [&] { return ITEM.previous(); }},
      {"skip", [&] { return ITEM.skip(1); }},
      {"position", [&] { return ITEM.position(NUM_KEY, &pos); }},
      {"getPosition", [&] { return ITEM.getPosition(NUM_KEY, 1); }},
      {"hold", [&] { return ITEM.hold(); }},
      {"add", [&] { return ITEM.add(); }},
      {"put", [&] { return ITEM.put(); }},
      {"del", [&] { return ITEM.del(); }},
      {"scanKey", [&] { return ITEM.scanKey(NUM_KEY, [](RecPtr) { return true; }); }},
      {"Transaction::begin",
       [&] {
         Transaction tx({&ITEM});
         return tx.begin();
       }},
  };
  for (const Case& c : cases) {
    Status s = c.call();
    EXPECT_TRUE(s.isNotOpen()) << c.what << ": " << s.text();
    EXPECT_NE(s.text().find("ITEM.DAT"), std::string::npos) << c.what << ": " << s.text();
  }
  // records() has no status to return, so -1 stands for a file that is not open, which is
  // different from 0 for an empty one.
  EXPECT_EQ(ITEM.records(), -1);
  EXPECT_EQ(ITEM.records(1), -1);
  // Both ends hold at once on a closed file, so a loop that runs until eof() or bof() ends without
  // a read.
  EXPECT_TRUE(ITEM.eof());
  EXPECT_TRUE(ITEM.bof());
  // These calls have no result to report through, and on a closed file they do nothing. The record
  // is still there when the file is opened again.
  ITEM.release();
  ITEM.set(NUM_KEY);
  { RecordFile::ReadScope scope(ITEM); }
  EXPECT_EQ(ITEM.state(), RecordFile::State::Closed);
  ASSERT_TRUE(ITEM.open());
  EXPECT_EQ(ITEM.records(), 1);
}

TEST_F(StoreTest, FileKeysNameTheKeysOfTheirFile) {
  const RecPtr b = add("b", 2);
  add("a", 1);
  // The two ways to get a FileKey: from the KeyId of a record type, by conversion, or from a
  // layout and the number of a key, for code that learns the key only at run time.
  const FileKey byName = NAME_KEY, byNum(Item::layout(), NUM_KEY.index);
  EXPECT_EQ(&byName.layout(), &Item::layout());
  EXPECT_EQ(byName.index(), NAME_KEY.index);
  ITEM.set(byNum);
  ASSERT_TRUE(ITEM.next());
  EXPECT_EQ(IT.NAME, "a");
  ITEM.setEnd(byNum);
  ASSERT_TRUE(ITEM.previous());
  EXPECT_EQ(IT.NUM, 2);
  IT.NAME = "B";
  ITEM.setValue(byName);
  ASSERT_TRUE(ITEM.next());
  EXPECT_EQ(IT.NUM, 2);
  // The cursor is placed before record b in number order, so the step back gives the record with
  // number 1.
  ASSERT_TRUE(ITEM.setRecord(byNum, b));
  ASSERT_TRUE(ITEM.previous());
  EXPECT_EQ(IT.NUM, 1);
  IT.NUM = 2;
  ASSERT_TRUE(ITEM.get(byNum));
  EXPECT_EQ(ITEM.pointer(), b);
  std::int64_t pos = 0;
  ASSERT_TRUE(ITEM.position(byName, &pos));
  EXPECT_EQ(pos, 2);
  ASSERT_TRUE(ITEM.getPosition(byName, 1));
  EXPECT_EQ(IT.NAME, "a");
}

using Predicate = bool (Status::*)() const;
// The two tests below go through this list to show that no other predicate answers. A predicate
// that is not in it escapes that check, so a new one has to be added here as well as to its
// number.
const Predicate kPredicates[] = {&Status::isFileNotFound, &Status::isAccessDenied,   &Status::isEndOfFile,
                                 &Status::isNotFound,     &Status::isNotOpen,        &Status::isDuplicateKey,
                                 &Status::isBadFile,      &Status::isLayoutMismatch, &Status::isBadPassword,
                                 &Status::isFileExists,   &Status::isBusy,           &Status::isIoError};

// Each predicate answers for exactly one of the numbers the user sees.
TEST(StatusTest, EachPredicateAnswersForItsNumberOnly) {
  const std::pair<int, Predicate> numbers[] = {{2, &Status::isFileNotFound}, {5, &Status::isAccessDenied},
                                               {33, &Status::isEndOfFile},   {35, &Status::isNotFound},
                                               {37, &Status::isNotOpen},     {40, &Status::isDuplicateKey},
                                               {46, &Status::isBadFile},     {47, &Status::isLayoutMismatch},
                                               {48, &Status::isBadPassword}, {52, &Status::isFileExists},
                                               {56, &Status::isBusy},        {90, &Status::isIoError}};
  for (const auto& [code, mine] : numbers) {
    const Status s(code, "text");
    EXPECT_FALSE(s.ok()) << code;
    // Exactly one predicate of the list may say yes, the one paired with the code. A success must
    // make all of them say no.
    for (Predicate p : kPredicates) EXPECT_EQ((s.*p)(), p == mine) << "error " << code;
  }
  for (Predicate p : kPredicates) EXPECT_FALSE((Status::OK().*p)());
}

// The store's results answer to the predicate of what happened, and to no other.
TEST_F(StoreTest, StoreResultsAnswerToTheirPredicate) {
  add("A", 1);
  Item other;
  RecordFile OTHER(other);
  ASSERT_TRUE(OTHER.open());
  struct Case {
    const char* what;
    Predicate is;
    std::function<Status()> produce;
  };
  // The cases run in this order and share the directory. The missing file has to come first, since
  // a later case writes an ACCOUNT.DAT of plain text.
  const Case cases[] = {
      {"a missing file", &Status::isFileNotFound,
       [] {
         Account a;
         return RecordFile(a).open();
       }},
      {"nothing after the cursor", &Status::isEndOfFile,
       [&] {
         ITEM.setEnd(NUM_KEY);
         return ITEM.next();
       }},
      {"no record of the key value", &Status::isNotFound,
       [&] {
         IT.NUM = 99;
         return ITEM.get(NUM_KEY);
       }},
      {"a closed file", &Status::isNotOpen,
       [] {
         Account a;
         return RecordFile(a).getByPointer(1);
       }},
      {"a duplicate unique key", &Status::isDuplicateKey,
       [&] {
         ITEM.clear();
         IT.NUM = 1;
         return ITEM.add();
       }},
      {"a file that is not a data file", &Status::isBadFile,
       [] {
         std::ofstream("ACCOUNT.DAT", std::ios::trunc) << "ACCT_ID,LAST\n";
         Account a;
         return RecordFile(a).open();
       }},
      {"a data file without the layout's table", &Status::isLayoutMismatch,
       [] {
         // Makes a file of length zero. SQLite opens it as an empty database, so the error is
         // about the missing table and not about a bad file.
         std::ofstream("TRANSACT.DAT", std::ios::trunc).flush();
         Transact t;
         return RecordFile(t).open();
       }},
      {"a wrong owner password", &Status::isBadPassword,
       [] {
         LogoSet l;
         RecordFile f(l);
         if (Status s = f.create(); !s) return s;
         f.close();
         return f.open("wrong");
       }},
      {"a file that exists", &Status::isFileExists,
       [] {
         Item i;
         return RecordFile(i).create();
       }},
      {"held by another station", &Status::isBusy,
       [&] {
         if (Status s = OTHER.hold(); !s) return s;
         // The wait is cut to 100 ms because the other station will not let go while this call
         // runs. The timeout is put back and the hold released before the result is returned, so
         // that the next steps find the file free.
         store::setBusyTimeoutMs(100);
         Status s = ITEM.hold();
         store::setBusyTimeoutMs(10000);
         OTHER.release();
         return s;
       }},
  };
  for (const Case& c : cases) {
    const Status s = c.produce();
    for (Predicate p : kPredicates) EXPECT_EQ((s.*p)(), p == c.is) << c.what << ": " << s.text();
  }
}

// ---------------------------------------------------------------------------------
// Several processes.

using testing::StationProcess;

// Holds ACCOUNT.DAT with account 1, for tests in which child processes act as other stations. A
// child tells how far it has come by printing lines, and line() waits for the next one, which
// keeps the two processes in step.
struct StationTest : ::testing::Test {
  testing::TempDir dir;
  Account ACC;
  RecordFile ACCOUNT{ACC};
  void SetUp() override {
    ASSERT_TRUE(ACCOUNT.create());
    ACCOUNT.clear();
    ACC.ACCT_ID = 1;
    ACC.LAST = "ONE";
    ASSERT_TRUE(ACCOUNT.add());
  }
};

TEST_F(StationTest, AHoldWaitsForAnotherStationsHoldAndSeesItsWrite) {
  StationProcess c({"hold-account", "1", "400"});
  EXPECT_EQ(c.line(), "ready\n");
  EXPECT_EQ(c.line(), "held\n");
  // The clock starts when the child has already said that it holds the record, so part of its hold
  // is over. The bound of 200 ms is half of the 400 given to the child, which leaves room for
  // that.
  auto t0 = std::chrono::steady_clock::now();
  Status held = ACCOUNT.hold();
  ASSERT_TRUE(held) << held.text();
  auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  ACC.ACCT_ID = 1;
  // Read only after the hold was granted, so the value is the one that the child wrote before it
  // let go.
  ASSERT_TRUE(ACCOUNT.get(ACC_ACCT_KEY));
  EXPECT_EQ(ACC.EMPLOYMENT, "CHANGED BY CHILD");
  ACCOUNT.release();
  EXPECT_EQ(c.wait(), 0);

  // Past the busy timeout the waiting station gets an error, never silence.
  store::setBusyTimeoutMs(150);
  StationProcess d({"hold-account", "1", "1500"});
  // Both lines, ready and held, must have been read before the hold is tried. Otherwise this
  // station could be first and would get it.
  d.line();
  d.line();
  Status s = ACCOUNT.hold();
  EXPECT_TRUE(s.isBusy()) << s.text();
  EXPECT_FALSE(ACCOUNT.held());
  store::setBusyTimeoutMs(10000);
  // Waiting for the child before the test ends also keeps it from working in a directory that is
  // being removed.
  EXPECT_EQ(d.wait(), 0);
}

TEST_F(StationTest, TwoStationsHoldingTheSameRecordTakeTurns) {
  ASSERT_TRUE(ACCOUNT.hold());
  StationProcess c({"hold-wait", "1"});
  EXPECT_EQ(c.line(), "ready\n");
  // The child has said it is ready but not that it waits, so this pause gives it time to reach its
  // hold. The change is then made while the child is kept waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ACC.ACCT_ID = 1;
  ASSERT_TRUE(ACCOUNT.get(ACC_ACCT_KEY));
  ACC.CITY = "PARENT";
  ASSERT_TRUE(ACCOUNT.put());  // ends the hold; the child goes on
  c.line();
  EXPECT_EQ(c.wait(), 0);
  ASSERT_TRUE(ACCOUNT.get(ACC_ACCT_KEY));
  // The child must read the record after it has the hold. Had it used an earlier reading, its
  // write would have put the old city back.
  EXPECT_EQ(ACC.CITY, "PARENT") << "the child re-read under its hold and kept the parent's change";
  EXPECT_EQ(ACC.EMPLOYMENT, "CHILD AFTER WAIT");
}

TEST_F(StationTest, EightStationsUpdatingOneRecordLoseNoUpdate) {
  std::vector<std::unique_ptr<StationProcess>> stations;
  for (int i = 0; i < 8; ++i)
    stations.push_back(std::make_unique<StationProcess>(std::vector<std::string>{"increment", "1", "40"}));
  // All eight are started before any of them is waited for, so that they compete for the record.
  for (auto& c : stations) ASSERT_EQ(c->line(), "ready\n");
  long longest = 0;
  for (auto& c : stations) {
    longest = std::max(longest, std::atol(c->line().c_str()));
    EXPECT_EQ(c->wait(), 0);
  }
  ACC.ACCT_ID = 1;
  ASSERT_TRUE(ACCOUNT.get(ACC_ACCT_KEY));
  // Eight stations with 40 steps of one dollar each make 320. An update based on a stale reading
  // would lose a dollar, so any lower sum shows it.
  EXPECT_EQ(ACC.CHARGES.whole(), 8 * 40);
  // Only recorded with the test result and not compared with a limit, as the time depends on the
  // machine and its load.
  RecordProperty("longest_hold_wait_ms", static_cast<int>(longest));
}

TEST_F(StationTest, TransactionCommitsAllOrNothing) {
  Transact TRA;
  RecordFile TRANSACT(TRA);
  ASSERT_TRUE(TRANSACT.create());
  {
    Transaction tx({&ACCOUNT, &TRANSACT});
    ASSERT_TRUE(tx.begin());
    ACC.ACCT_ID = 1;
    ASSERT_TRUE(ACCOUNT.get(ACC_ACCT_KEY));
    ACC.CHARGES = 5;
    ASSERT_TRUE(ACCOUNT.hold());  // inside a transaction: nothing begins
    ASSERT_TRUE(ACCOUNT.put());   // nor ends
    TRANSACT.clear();
    TRA.ACCT_ID = 1;
    ASSERT_TRUE(TRANSACT.add());
    // Another station does not see the writes before the commit.
    Account other;
    // A third file object that is not part of the transaction. Its read succeeds at once and gives
    // the old charges, so uncommitted writes neither show nor block it.
    RecordFile OTHER(other);
    ASSERT_TRUE(OTHER.open());
    other.ACCT_ID = 1;
    ASSERT_TRUE(OTHER.get(ACC_ACCT_KEY));
    EXPECT_EQ(other.CHARGES, (Decimal<11, 0>(0)));
  }  // not committed: rolled back
  ACC.ACCT_ID = 1;
  ASSERT_TRUE(ACCOUNT.get(ACC_ACCT_KEY));
  EXPECT_EQ(ACC.CHARGES, (Decimal<11, 0>(0)));
  EXPECT_EQ(TRANSACT.records(), 0);

  // The files are named in the opposite order from the first transaction, which must make no
  // difference to the result.
  Transaction tx({&TRANSACT, &ACCOUNT});
  ASSERT_TRUE(tx.begin());
  // The record read after the rollback is still the current one, so put() inside the new
  // transaction rewrites account 1.
  ACC.CHARGES = 7;
  ASSERT_TRUE(ACCOUNT.put());
  TRANSACT.clear();
  ASSERT_TRUE(TRANSACT.add());
  ASSERT_TRUE(tx.commit());
  EXPECT_FALSE(tx.active());
  ASSERT_TRUE(ACCOUNT.get(ACC_ACCT_KEY));
  EXPECT_EQ(ACC.CHARGES, (Decimal<11, 0>(7)));
  EXPECT_EQ(TRANSACT.records(), 1);
}

TEST_F(StationTest, AStationKilledInsideItsTransactionsLeavesNoPartialPosting) {
  ACCOUNT.close();
  {
    Transact TRA;
    RecordFile TRANSACT(TRA);
    ASSERT_TRUE(TRANSACT.create());
  }
  // A fixed seed gives the same pauses in each run, between 20 and 139 ms. The kills still fall at
  // different points of a posting, because the child does not run in step with them.
  std::mt19937 rng(42);
  std::int64_t posted = 0;
  for (int round = 0; round < 12; ++round) {
    StationProcess c({"post-forever"});
    ASSERT_EQ(c.line(), "ready\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + rng() % 120));
    c.kill();
    // Every posting is in both files or in neither.
    Transact TRA;
    RecordFile TRANSACT(TRA);
    // The files are opened only after the kill, so that this station meets whatever an interrupted
    // commit has left on disk and has to bring both files back to the same posting.
    ASSERT_TRUE(TRANSACT.open());
    ASSERT_TRUE(ACCOUNT.open());
    ACC.ACCT_ID = 1;
    ASSERT_TRUE(ACCOUNT.get(ACC_ACCT_KEY));
    // A posting adds one dollar and one transaction, so the two numbers count the same thing. They
    // go on growing from round to round, since the files are kept.
    EXPECT_EQ(ACC.CHARGES.whole(), TRANSACT.records()) << "round " << round;
    posted = TRANSACT.records();
    ACCOUNT.close();
  }
  EXPECT_GT(posted, 12) << "the station got to post between the kills";
}

// Polls cond every millisecond for up to ten seconds.
bool eventually(const std::function<bool()>& cond) {
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(1)))
    if (cond()) return true;
  // One more look after the time is up, for a condition that became true during the last pause or
  // on a machine that stalled.
  return cond();
}

// The holder sees a station whose hold waits until that station has the hold,
// and never after it died; a Transaction that waits marks each of its files.
TEST_F(StationTest, AWaitingStationIsSeenUntilItHoldsAndNeverAfterItDied) {
  Transact TRA;
  RecordFile TRANSACT(TRA);
  ASSERT_TRUE(TRANSACT.create());
  // Waits until both files give the wanted answer at the same time. The mark appears and vanishes
  // through another process, so a single look could come too early.
  auto waiting = [&](bool want) {
    return eventually([&] { return ACCOUNT.othersWaiting() == want && TRANSACT.othersWaiting() == want; });
  };
  EXPECT_FALSE(ACCOUNT.othersWaiting()) << "nobody waits";
  // This hold makes the children wait. Their transaction or hold cannot be granted before the
  // release() further down.
  ASSERT_TRUE(ACCOUNT.hold());

  StationProcess killed({"post-forever"});  // a Transaction over ACCOUNT.DAT and TRANSACT.DAT
  ASSERT_EQ(killed.line(), "ready\n");
  ASSERT_TRUE(waiting(true)) << "the station's transaction marks both files";
  // The station dies while it waits, without a chance to clean up. Its mark must vanish all the
  // same, or holders would go on giving way to a station that no longer exists.
  killed.kill();
  EXPECT_TRUE(waiting(false)) << "a killed station leaves no mark behind";

  StationProcess served({"hold-wait", "1"});
  ASSERT_EQ(served.line(), "ready\n");
  ASSERT_TRUE(eventually([&] { return ACCOUNT.othersWaiting(); }));
  EXPECT_FALSE(TRANSACT.othersWaiting()) << "a hold of one file marks that file only";
  ACCOUNT.release();
  // An empty line would mean that the child ended without reporting its hold.
  EXPECT_NE(served.line(), "") << "the station got its hold";
  EXPECT_EQ(served.wait(), 0);
  EXPECT_FALSE(ACCOUNT.othersWaiting());
  ACC.ACCT_ID = 1;
  ASSERT_TRUE(ACCOUNT.get(ACC_ACCT_KEY));
  EXPECT_EQ(ACC.EMPLOYMENT, "CHILD AFTER WAIT");
  ACCOUNT.close();
  EXPECT_FALSE(ACCOUNT.othersWaiting()) << "a closed file: nobody to wait for";
}

TEST_F(StationTest, ABulkLoadKilledBeforeItsEndLeavesTheFileAsItWas) {
  ACC.ACCT_ID = 1;
  ASSERT_TRUE(ACCOUNT.get(ACC_ACCT_KEY));
  // A load begins only in a file without records, so the one account of the fixture has to go
  // first.
  ASSERT_TRUE(ACCOUNT.del());
  ACCOUNT.close();
  StationProcess c({"load-accounts", "5000"});
  ASSERT_EQ(c.line(), "ready\n");
  // At this line the child has added its records but not finished the load, so the kill falls at
  // the point where the most work is pending.
  ASSERT_EQ(c.line(), "loaded\n");
  c.kill();
  // The open succeeds only if the file has the layout the store expects, so it would fail if the
  // load had left the file without its key indexes.
  Status s = ACCOUNT.open();
  ASSERT_TRUE(s) << s.text() << ": the key indexes are back";
  EXPECT_EQ(ACCOUNT.records(), 0);
  // The same account number twice, under different names: the first is accepted and the second
  // refused, which shows that the unique index is not only there but enforced.
  for (int i = 0; i < 2; ++i) {
    ACCOUNT.clear();
    ACC.ACCT_ID = 7;
    ACC.LAST = i == 0 ? "FIRST" : "SECOND";
    s = ACCOUNT.add();
    EXPECT_EQ(s.isDuplicateKey(), i == 1) << s.text();
  }
}

}  // namespace
}  // namespace kvt
