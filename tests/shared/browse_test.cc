// The browse-table engine on real files through the headless console: paging
// and the last-full-page rule, the bar, the locator, the request-code protocol
// with a form, lookup mode, the empty file, memory tables and lines of several
// rows.
#include "shared/browse.h"
#include "shared/damaged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/screen/console.h"
#include "runtime/screen/headless.h"
#include "runtime/store/memtable.h"
#include "shared/program.h"
#include "shared/records/account.h"
#include "shared/records/patient.h"
#include "testing/faulty_vfs.h"
#include "testing/temp_dir.h"

namespace kvt {
namespace {

constexpr int kTop = 5, kRows = 4;
const Attr kBar{Color::Black, Color::LightGrey};

// An entry of the memory lists below.
struct Entry {
  Decimal<11, 0> ID;
  RecPtr PTR = 0;
  Str<16> LAST;
};

class BrowseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    io = &useHeadless();
    ASSERT_TRUE(file.create());
    ASSERT_TRUE(file.open());
    requestCode = kRequestDone;
    messageLine = "";
  }
  void TearDown() override {
    file.close();
    console::install(nullptr);
  }

  // Accounts named A01, A02, ... (the name key's order), ids 1, 2, ...
  void addAccounts(int n, int firstId = 1) {
    for (int i = 0; i < n; ++i) addAccount(name(firstId + i), firstId + i);
  }
  RecPtr addAccount(const std::string& last, int id) {
    file.clear();
    acc.LAST = last;
    acc.ACCT_ID = Decimal<11, 0>::fromRaw(id);
    EXPECT_TRUE(file.add());
    return file.pointer();
  }
  static std::string name(int i) { return (i < 10 ? "A0" : "A") + std::to_string(i); }

  Browse::Setup setup() {
    Browse::Setup s;
    s.file = &file;
    s.key = ACC_NAME_KEY;
    s.list = {.top = kTop, .left = 2, .rows = kRows, .width = 30};
    s.bar = kBar;
    s.showLine = [this](int row) { screen().text(row, 3, acc.LAST.str(), attrs::Normal); };
    s.locator = Browse::Locator{16, 3, 17, attrs::Normal};
    return s;
  }

  // The names shown on the list lines, and the line of the bar (0: none), as
  // they are while the table waits for a key.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (int r = kTop; r < kTop + kRows; ++r) out.push_back(screen().rowUtf8(r).substr(2, 3));
    return out;
  }
  int barLine() const {
    for (int l = 1; l <= kRows; ++l)
      if (screen().at(kTop + l - 1, 2).attr == kBar) return l;
    return 0;
  }
  // Queues keys, then a check of the page and the bar.
  void expectPage(std::initializer_list<Key> keys, std::vector<std::string> page, int bar) {
    io->keys(keys);
    io->then([this, page, bar, n = ++checks] {
      EXPECT_EQ(lines(), page) << "check " << n;
      EXPECT_EQ(barLine(), bar) << "check " << n;
    });
  }
  // Runs the table until the keys run out (or it returns).
  void run(Browse& b) {
    try {
      b.run();
    } catch (const InputExhausted&) {
    }
  }

  Headless* io = nullptr;
  int checks = 0;
  testing::TempDir dir;
  Account acc;
  RecordFile file{acc};
};

TEST_F(BrowseTest, FewerRecordsThanAPageShowFromLineOneAndPagingOnlyMovesTheBar) {
  addAccounts(3);
  Browse b(setup());
  expectPage({}, {"A01", "A02", "A03", "   "}, 1);
  expectPage({Key::PgDn}, {"A01", "A02", "A03", "   "}, 3);
  expectPage({Key::PgUp}, {"A01", "A02", "A03", "   "}, 1);
  expectPage({Key::CtrlPgDn}, {"A01", "A02", "A03", "   "}, 3);
  expectPage({Key::Down}, {"A01", "A02", "A03", "   "}, 3);
  run(b);
}

TEST_F(BrowseTest, PagingKeepsTheLastPageFull) {
  addAccounts(10);
  Browse b(setup());
  expectPage({Key::PgDn}, {"A05", "A06", "A07", "A08"}, 1);
  // Fewer than a page follows: the last full page, not a partial one.
  expectPage({Key::PgDn}, {"A07", "A08", "A09", "A10"}, 1);
  expectPage({Key::PgDn}, {"A07", "A08", "A09", "A10"}, 4);
  expectPage({Key::PgUp}, {"A03", "A04", "A05", "A06"}, 4);
  expectPage({Key::PgUp}, {"A01", "A02", "A03", "A04"}, 4);
  expectPage({Key::PgUp}, {"A01", "A02", "A03", "A04"}, 1);
  expectPage({Key::CtrlPgDn}, {"A07", "A08", "A09", "A10"}, 4);
  expectPage({Key::CtrlPgUp}, {"A01", "A02", "A03", "A04"}, 1);
  run(b);
}

TEST_F(BrowseTest, DownAndUpAtTheEdgesScrollByOneRecord) {
  addAccounts(6);
  Browse b(setup());
  expectPage({Key::Down, Key::Down, Key::Down}, {"A01", "A02", "A03", "A04"}, 4);
  expectPage({Key::Down}, {"A02", "A03", "A04", "A05"}, 4);
  expectPage({Key::Down, Key::Down}, {"A03", "A04", "A05", "A06"}, 4);  // the second Down finds the end
  expectPage({Key::Up, Key::Up, Key::Up}, {"A03", "A04", "A05", "A06"}, 1);
  expectPage({Key::Up}, {"A02", "A03", "A04", "A05"}, 1);
  expectPage({Key::Up, Key::Up}, {"A01", "A02", "A03", "A04"}, 1);
  // After scrolling back the file is behind the last line again: PgDn goes on from it.
  expectPage({Key::PgDn}, {"A03", "A04", "A05", "A06"}, 1);
  run(b);
}

TEST_F(BrowseTest, ScrollingStaysBehindTheLastLineWhenAnotherStationAddsInsideThePage) {
  addAccounts(12);
  Account other;
  RecordFile station2{other};
  ASSERT_TRUE(station2.open());
  Browse b(setup());
  expectPage({Key::Down, Key::Down, Key::Down, Key::Down, Key::Up, Key::Up, Key::Up}, {"A02", "A03", "A04", "A05"}, 1);
  io->then([&] {
    other.LAST = "A025";  // between the first two lines
    other.ACCT_ID = Decimal<11, 0>::fromRaw(99);
    ASSERT_TRUE(station2.add());
  });
  expectPage({Key::Up}, {"A01", "A02", "A03", "A04"}, 1);
  expectPage({Key::PgDn}, {"A05", "A06", "A07", "A08"}, 1);
  run(b);
}

TEST_F(BrowseTest, TheLocatorFindsTheFirstRecordNotBelowTheTypedText) {
  addAccounts(12);
  addAccount("Baker", 20);
  addAccount("Brown", 21);
  Browse b(setup());
  io->type("b");
  io->then([&] {
    EXPECT_EQ(lines(), (std::vector<std::string>{"A11", "A12", "Bak", "Bro"}));  // the last full page
    EXPECT_EQ(barLine(), 3);
    EXPECT_EQ(b.locatorText(), "b");
    EXPECT_EQ(screen().rowUtf8(3).substr(16, 2), "b ");
  });
  expectPage({keyOf('r')}, {"A11", "A12", "Bak", "Bro"}, 4);
  // Backspace searches again for what is left; down to an empty locator it
  // leaves the list where it is.
  expectPage({Key::Backspace}, {"A11", "A12", "Bak", "Bro"}, 3);
  expectPage({Key::Backspace}, {"A11", "A12", "Bak", "Bro"}, 3);
  expectPage({Key::CtrlPgUp}, {"A01", "A02", "A03", "A04"}, 1);
  // A text that sorts after every record puts the bar on the last record.
  expectPage({keyOf('z')}, {"A11", "A12", "Bak", "Bro"}, 4);
  expectPage({Key::Backspace}, {"A11", "A12", "Bak", "Bro"}, 4);
  io->type("a0").then([&] { EXPECT_EQ(barLine(), 1); });
  expectPage({keyOf('6')}, {"A06", "A07", "A08", "A09"}, 1);
  // Any other key empties the locator.
  io->key(Key::PgDn).then([&] { EXPECT_EQ(b.locatorText(), ""); });
  run(b);
}

TEST_F(BrowseTest, TheFormProtocolPutsTheBarOnTheRecordAddedOrChanged) {
  addAccounts(8);
  std::vector<Short> requests;
  std::vector<std::string> seen;
  Browse::Setup s = setup();
  s.form = [&] {
    requests.push_back(requestCode);
    seen.push_back(std::string(acc.LAST.trimmed()));
    if (requests.size() == 1) {  // the add: a record on the last page
      acc.LAST = "A07x";
      acc.ACCT_ID = Decimal<11, 0>::fromRaw(70);
      ASSERT_TRUE(file.add());
      requestCode = kRequestDone;
    } else if (requests.size() == 2) {
      acc.LAST = "A02x";
      ASSERT_TRUE(file.put());
      requestCode = kRequestDone;
    }  // the third call, a change, is abandoned
  };
  Browse b(std::move(s));
  expectPage({Key::Ins}, {"A06", "A07", "A07", "A08"}, 3);
  io->then([&] { EXPECT_EQ(screen().rowUtf8(kTop + 2).substr(2, 4), "A07x"); });
  // Enter changes the highlighted record (A03 becomes A02x): the page starts one
  // record before it, with the bar on it.
  expectPage({Key::CtrlPgUp, Key::Down, Key::Down, Key::Enter}, {"A02", "A02", "A04", "A05"}, 2);
  io->then([&] { EXPECT_EQ(screen().rowUtf8(kTop + 1).substr(2, 4), "A02x"); });
  // A change abandoned leaves the page as it was.
  expectPage({Key::Down, Key::Enter}, {"A02", "A02", "A04", "A05"}, 3);
  run(b);
  EXPECT_EQ(requests, (std::vector<Short>{kRequestAdd, kRequestChange, kRequestChange}));
  EXPECT_EQ(seen, (std::vector<std::string>{"", "A03", "A04"}));
  EXPECT_EQ(requestCode, kRequestDone);  // put back before every key
}

TEST_F(BrowseTest, ADeleteFillsThePageFromItsFirstLineAndTheLastDeleteAsksForARecord) {
  addAccounts(5);
  int adds = 0;
  Browse::Setup s = setup();
  s.form = [&] {
    if (requestCode == kRequestDelete) {
      ASSERT_TRUE(file.del());
      requestCode = kRequestDone;
    } else if (requestCode == kRequestAdd) {
      ++adds;  // the user adds nothing
    }
  };
  bool left = false;
  s.leave = [&](Browse&) {
    left = true;
    return Browse::Exit::Leave;
  };
  Browse b(std::move(s));
  expectPage({Key::Down, Key::Del}, {"A01", "A03", "A04", "A05"}, 2);
  expectPage({Key::Del}, {"A01", "A04", "A05", "   "}, 2);  // the rectangle is blanked first
  expectPage({Key::Del, Key::Del, Key::Del}, {"A05", "   ", "   ", "   "}, 1);
  io->key(Key::Del);
  b.run();  // the file is empty: the form is asked for a record, none comes, the table is left
  EXPECT_EQ(adds, 1);
  EXPECT_TRUE(left);
  EXPECT_EQ(file.records(), 0);
}

TEST_F(BrowseTest, AnEmptyFileOpensTheAddFormAtOnce) {
  Browse::Setup s = setup();
  s.form = [&] {
    EXPECT_EQ(requestCode, kRequestAdd);
    acc.LAST = "First";
    ASSERT_TRUE(file.add());
    requestCode = kRequestDone;
  };
  Browse b(std::move(s));
  io->then([&] {
    EXPECT_EQ(screen().rowUtf8(kTop).substr(2, 5), "First");
    EXPECT_EQ(barLine(), 1);
  });
  run(b);
}

TEST_F(BrowseTest, LookupModeReturnsThePickedRecordOrTheCodeStillFour) {
  addAccounts(9);
  Browse::Setup s = setup();
  s.form = [] { FAIL() << "no form in a pick"; };
  {
    Browse b(s);
    file.clear();
    acc.LAST = "A06";  // the caller's key value: the list starts there
    requestCode = kRequestLookup;
    io->then([&] { EXPECT_EQ(lines(), (std::vector<std::string>{"A06", "A07", "A08", "A09"})); });
    io->keys({Key::Down, Key::Enter});
    b.run();
    EXPECT_EQ(requestCode, kRequestDone);
    EXPECT_EQ(acc.LAST.trimmed(), "A07");
    EXPECT_EQ(file.pointer(), 7);
  }
  {
    Browse b(s);
    requestCode = kRequestLookup;
    io->key(Key::F10);
    b.run();
    EXPECT_EQ(requestCode, kRequestLookup);
  }
  {
    Browse b(s);
    requestCode = kRequestLookup;
    io->key(Key::Esc);
    b.run();
    EXPECT_EQ(requestCode, kRequestLookup);
  }
}

TEST_F(BrowseTest, AHighlightedRecordAnotherStationDeletedIsNeverTakenForAnother) {
  addAccounts(6);
  Account other;
  RecordFile station2{other};
  ASSERT_TRUE(station2.open());
  int forms = 0;
  Browse::Setup s = setup();
  s.form = [&] { ++forms; };
  Browse b(std::move(s));
  io->key(Key::Down).then([&] {
    other.ACCT_ID = Decimal<11, 0>::fromRaw(2);
    ASSERT_TRUE(station2.get(ACC_ACCT_KEY));
    ASSERT_TRUE(station2.del());
  });
  const int beeps = io->beeps();
  expectPage({Key::Del}, {"A01", "A03", "A04", "A05"}, 2);  // the page shows the file as it is
  expectPage({Key::Enter}, {"A01", "A03", "A04", "A05"}, 2);
  run(b);
  EXPECT_EQ(forms, 1);  // only the Enter on A03
  EXPECT_EQ(io->beeps(), beeps + 1);
  EXPECT_EQ(file.records(), 5);
}

TEST_F(BrowseTest, OwnKeysAndF10GoToTheTableAndTheLeaveStepMayKeepItOpen) {
  addAccounts(9);
  std::vector<std::string> called;
  int leaves = 0;
  Browse::Setup s = setup();
  s.ownKeys = {Key::F3};
  s.ownKey = [&](Browse& table, Key) {
    EXPECT_TRUE(table.readHighlighted());
    called.push_back(std::string(acc.LAST.trimmed()));
    return Browse::After::Refill;
  };
  s.leave = [&](Browse&) { return ++leaves == 2 ? Browse::Exit::Leave : Browse::Exit::Stay; };
  Browse b(std::move(s));
  expectPage({Key::PgDn, Key::Down, Key::Down, Key::F3}, {"A05", "A06", "A07", "A08"}, 3);
  io->keys({Key::F10, Key::F10});
  b.run();
  EXPECT_EQ(called, (std::vector<std::string>{"A07"}));
  EXPECT_EQ(leaves, 2);
}

TEST_F(BrowseTest, ALookupMayRefuseToActOnARecord) {
  addAccounts(9);
  std::vector<std::string> formed;
  Browse::Setup s = setup();
  s.form = [&] { formed.push_back(std::string(acc.LAST.trimmed())); };
  s.mayAct = [&](Browse&, Key) {
    if (acc.LAST.trimmed() != "A04") return Browse::Act::Go;
    console::beep();  // as a table does for a record it must not touch
    return Browse::Act::Drop;
  };
  Browse b(std::move(s));
  file.clear();
  acc.LAST = "A03";
  requestCode = kRequestLookup;
  expectPage({}, {"A03", "A04", "A05", "A06"}, 1);
  io->keys({Key::Down, Key::Del, Key::Enter, Key::Down, Key::Del});
  run(b);
  EXPECT_EQ(formed, (std::vector<std::string>{"A05"}));
  EXPECT_EQ(requestCode, kRequestLookup);  // nothing picked
}

// A memory list of the accounts whose last name starts with "B", sorted by id
// descending.
class Bs : public MemoryList {
 public:
  explicit Bs(RecordFile& f, Account& a) : file_(f), acc_(a) {}
  void fill() override {
    table_.free();
    file_.setPhysical();
    while (file_.next())
      if (acc_.LAST[0] == 'B') {
        ASSERT_TRUE(table_.add({acc_.ACCT_ID, file_.pointer()}));
      }
    table_.sort(by(&E::ID, Order::Descending));
  }
  void clear() override { table_.free(); }
  std::size_t size() const override { return table_.records(); }
  RecPtr pointer(std::size_t p) const override { return table_.get(p).PTR; }
  // The first entry whose id is not below the typed number.
  std::size_t locate(std::string_view text) const override {
    const long wanted = std::stol(std::string(text));
    for (std::size_t p = size(); p >= 1; --p)
      if (table_.get(p).ID.raw() >= wanted) return p;
    return size();
  }

 private:
  struct E {
    Decimal<11, 0> ID;
    RecPtr PTR;
  };
  RecordFile& file_;
  Account& acc_;
  MemTable<E> table_;
};

TEST_F(BrowseTest, MemoryTablesPageByPosition) {
  for (int i = 1; i <= 6; ++i) addAccount("B" + std::to_string(i), i);
  addAccount("Cx", 7);
  Bs bs(file, acc);
  Browse::Setup s = setup();
  s.memory = &bs;
  s.locator.reset();
  Browse b(std::move(s));
  expectPage({}, {"B6 ", "B5 ", "B4 ", "B3 "}, 1);
  expectPage({Key::PgDn}, {"B4 ", "B3 ", "B2 ", "B1 "}, 1);
  expectPage({Key::PgDn}, {"B4 ", "B3 ", "B2 ", "B1 "}, 4);
  expectPage({Key::Down}, {"B4 ", "B3 ", "B2 ", "B1 "}, 4);
  expectPage({Key::Up, Key::Up, Key::Up, Key::Up}, {"B5 ", "B4 ", "B3 ", "B2 "}, 1);
  expectPage({Key::PgUp}, {"B6 ", "B5 ", "B4 ", "B3 "}, 1);
  expectPage({Key::CtrlPgDn}, {"B4 ", "B3 ", "B2 ", "B1 "}, 4);
  expectPage({Key::CtrlPgUp}, {"B6 ", "B5 ", "B4 ", "B3 "}, 1);
  expectPage({Key::Down, Key::Down, Key::Down, Key::Down}, {"B5 ", "B4 ", "B3 ", "B2 "}, 4);
  io->then([&] {
    ASSERT_TRUE(b.readHighlighted());
    EXPECT_EQ(acc.LAST.trimmed(), "B2");
  });
  run(b);
}

TEST_F(BrowseTest, EscToLocatorKeepsTheListItsBarAndItsKeys) {
  addAccounts(6);
  std::vector<Short> forms;
  Browse::Setup s = setup();
  s.escLeaves = false;
  s.escToLocator = true;
  s.form = [&forms] { forms.push_back(requestCode); };
  Browse b(std::move(s));
  expectPage({Key::Down, Key::Esc}, {"A01", "A02", "A03", "A04"}, 2);
  io->then([] { EXPECT_TRUE(screen().cursorVisible() && screen().cursorRow() == 3 && screen().cursorCol() == 17); });
  io->keys({Key::Del, Key::Esc, Key::Ins});
  expectPage({Key::Esc}, {"A01", "A02", "A03", "A04"}, 2);
  io->type("A05");
  expectPage({}, {"A03", "A04", "A05", "A06"}, 3);
  run(b);
  EXPECT_EQ(forms, (std::vector<Short>{kRequestDelete, kRequestAdd}));
}

// The accounts of the file in physical order, passing the records the store
// cannot decode (kept as the list's read error, as the programs' lists do).
class All : public EntryList<Entry> {
 public:
  All(RecordFile& f, Account& a) : file_(f), acc_(a) {}

 protected:
  void read() override {
    file_.setPhysical();
    Damaged damaged;
    Status st;
    while ((st = readPast(file_, damaged))) add({acc_.ACCT_ID, file_.pointer(), acc_.LAST});
    readFailed(damaged.first());
    readFailed(st);
  }
  void sort(MemTable<Entry>&) const override {}

 private:
  RecordFile& file_;
  Account& acc_;
};

// Writes a ZIP beyond a LONG into records of ACCOUNT.DAT behind the store's back.
void damageAccounts(std::initializer_list<RecPtr> records) {
  for (RecPtr p : records) {
    const std::string cmd =
        "sqlite3 ACCOUNT.DAT \"UPDATE rec SET ZIP=99999999999 WHERE rowid=" + std::to_string(p) + "\"";
    ASSERT_EQ(testing::runCommand(cmd), 0);
  }
}

// A damaged record is told on row 24 until the next key, which the list takes as
// any other; it takes no line. A table with nothing but damaged records tells it,
// waits for the key and is left.
TEST_F(BrowseTest, ADamagedRecordIsToldOnRow24AndTheOthersAreListed) {
  struct Case {
    const char* what;
    bool memory;
    std::vector<RecPtr> damaged;
    std::vector<std::string> page;  // after the notice; none: the table is left
    int bar;                        // after Enter
  };
  const Case cases[] = {
      {"file pager", false, {3}, {"A01", "A02", "A04", "A05"}, 1},
      {"memory pager", true, {3}, {"A01", "A02", "A04", "A05"}, 1},
      {"file pager, fewer readable than a page", false, {3, 4}, {"A01", "A02", "A05", "   "}, 1},
      {"file pager, nothing readable", false, {1, 2, 3, 4, 5}, {}, 0},
      {"memory pager, nothing readable", true, {1, 2, 3, 4, 5}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    file.close();
    std::filesystem::remove("ACCOUNT.DAT");
    ASSERT_TRUE(file.create());
    ASSERT_TRUE(file.open());
    addAccounts(5);
    for (RecPtr p : c.damaged) damageAccounts({p});
    screen().blank(1, 1, Screen::kRows, Screen::kCols);
    All all(file, acc);
    int emptySteps = 0, leaves = 0;
    Browse::Setup s = setup();
    if (c.memory) s.memory = &all;
    s.whenEmpty = [&emptySteps](Browse&) {
      ++emptySteps;
      return Browse::Exit::Leave;
    };
    s.leave = [&leaves](Browse&) {
      ++leaves;
      return Browse::Exit::Leave;
    };
    Browse b(std::move(s));
    const std::string record = "record " + std::to_string(c.damaged.front());
    io->then([&, c, record] {
      EXPECT_NE(screen().rowUtf8(24).find("ACCOUNT.DAT"), std::string::npos) << c.what << ": " << screen().rowUtf8(24);
      EXPECT_NE(screen().rowUtf8(24).find("ZIP"), std::string::npos) << c.what;
      EXPECT_NE(screen().rowUtf8(24).find(record), std::string::npos) << c.what;
      if (!c.page.empty()) {
        EXPECT_EQ(lines(), c.page) << c.what;
      }
    });
    if (c.page.empty()) {
      io->key(Key::Enter);
    } else {
      // The key after the notice acts on the list: PgDn on a page of every
      // record moves the bar to its last line.
      expectPage({Key::PgDn}, c.page, c.memory || c.damaged.size() == 1 ? 4 : 3);
      io->then([&] { EXPECT_EQ(screen().rowUtf8(24).find("ACCOUNT.DAT"), std::string::npos); });
    }
    run(b);
    EXPECT_EQ(emptySteps, 0) << c.what;
    EXPECT_EQ(leaves, c.page.empty() ? 1 : 0) << c.what;
    EXPECT_EQ(io->pending(), 0u) << c.what;
  }
}

// A damaged record in the middle of a file-backed list: the pages around it show
// every other record in order, and paging, scrolling and the locator pass it.
TEST_F(BrowseTest, PagingScrollingAndTheLocatorPassADamagedRecord) {
  addAccounts(12);
  damageAccounts({6});
  Browse b(setup());
  expectPage({}, {"A01", "A02", "A03", "A04"}, 1);
  expectPage({Key::PgDn}, {"A05", "A07", "A08", "A09"}, 1);
  expectPage({Key::PgDn}, {"A09", "A10", "A11", "A12"}, 1);  // the last full page
  expectPage({Key::PgUp}, {"A04", "A05", "A07", "A08"}, 1);  // four readable records back
  expectPage({Key::Up}, {"A03", "A04", "A05", "A07"}, 1);
  expectPage({Key::Down, Key::Down, Key::Down, Key::Down}, {"A04", "A05", "A07", "A08"}, 4);
  expectPage({Key::CtrlPgUp, Key::Down, Key::Down, Key::Down, Key::Down}, {"A02", "A03", "A04", "A05"}, 4);
  expectPage({Key::Down}, {"A03", "A04", "A05", "A07"}, 4);
  expectPage({Key::CtrlPgDn}, {"A09", "A10", "A11", "A12"}, 4);
  expectPage({keyOf('A'), keyOf('0'), keyOf('6')}, {"A07", "A08", "A09", "A10"}, 1);
  run(b);
}

TEST_F(BrowseTest, AMemoryTableLocatesInItsList) {
  for (int i = 1; i <= 9; ++i) addAccount("B" + std::to_string(i), i);
  Bs bs(file, acc);
  Browse::Setup s = setup();
  s.memory = &bs;
  Browse b(std::move(s));
  expectPage({keyOf('7')}, {"B7 ", "B6 ", "B5 ", "B4 "}, 1);
  expectPage({Key::Backspace, keyOf('2')}, {"B4 ", "B3 ", "B2 ", "B1 "}, 3);  // the last full page
  run(b);
}

TEST_F(BrowseTest, LinesOfTwoRowsScrollByTwoRows) {
  addAccounts(5);
  Browse::Setup s = setup();
  s.list.rows = 2;
  s.list.rowsPerLine = 2;
  s.showLine = [&](int row) {
    screen().text(row, 3, acc.LAST.str().substr(0, 3), attrs::Normal);
    screen().text(row + 1, 3, "id " + std::to_string(acc.ACCT_ID.raw()), attrs::Normal);
  };
  Browse b(std::move(s));
  auto rows = [] {
    std::vector<std::string> out;
    for (int r = kTop; r < kTop + 4; ++r) out.push_back(screen().rowUtf8(r).substr(2, 4));
    return out;
  };
  io->keys({Key::Down, Key::Down}).then([&] {
    EXPECT_EQ(rows(), (std::vector<std::string>{"A02 ", "id 2", "A03 ", "id 3"}));
    EXPECT_EQ(screen().at(kTop + 2, 2).attr, kBar);
    EXPECT_EQ(screen().at(kTop + 3, 2).attr, kBar);
    EXPECT_EQ(screen().at(kTop + 1, 2).attr, attrs::Normal);
  });
  io->keys({Key::PgDn}).then([&] { EXPECT_EQ(rows(), (std::vector<std::string>{"A04 ", "id 4", "A05 ", "id 5"})); });
  run(b);
}

TEST_F(BrowseTest, ASetupTheEngineCannotServeIsRefusedAtOnce) {
  Patient pat;
  RecordFile patients{pat};
  struct Case {
    const char* what;
    std::function<void(Browse::Setup&)> change;
  };
  const Case cases[] = {
      {"a key of another file", [&](Browse::Setup& s) { s.key = PAT_ACCT_KEY; }},
      {"a file-backed table without a key", [](Browse::Setup& s) { s.key.reset(); }},
      {"a locator on a key that starts with a number", [](Browse::Setup& s) { s.key = ACC_ACCT_KEY; }},
      {"a locator of no size", [](Browse::Setup& s) { s.locator->size = 0; }},
      {"no line routine", [](Browse::Setup& s) { s.showLine = nullptr; }},
  };
  for (const Case& c : cases) {
    Browse::Setup s = setup();
    c.change(s);
    EXPECT_THROW(Browse b(std::move(s)), std::logic_error) << c.what;
  }
  // A memory list that cannot locate is found out when the user types.
  class NoLocator : public EntryList<Entry> {
    void read() override { add({Decimal<11, 0>(), 1, {}}); }
    void sort(MemTable<Entry>&) const override {}
  } list;
  addAccount("A01", 1);
  Browse::Setup s = setup();
  s.memory = &list;
  Browse b(std::move(s));
  io->type("a");
  EXPECT_THROW(b.run(), std::logic_error);
}

// The accounts in name order, kept entry by entry after the form.
class ByName : public EntryList<Entry> {
 public:
  ByName(RecordFile& f, Account& a) : file_(f), acc_(a) {}
  int fills = 0;

 protected:
  void read() override {
    ++fills;
    file_.setPhysical();
    while (file_.next())
      if (std::optional<Entry> e = entryOf()) add({e->ID, file_.pointer(), e->LAST});
  }
  // Names starting with "x" do not belong to the list.
  std::optional<Entry> entryOf() const override {
    if (acc_.LAST[0] == 'x') return std::nullopt;
    return Entry{acc_.ACCT_ID, 0, acc_.LAST};
  }
  void sort(MemTable<Entry>& t) const override { t.sort(by(&Entry::LAST)); }

 private:
  RecordFile& file_;
  Account& acc_;
};

TEST_F(BrowseTest, AMemoryListKeptEntryByEntryPutsTheBarOnTheRecordConcerned) {
  addAccounts(6);
  ByName list(file, acc);
  Browse::Setup s = setup();
  s.memory = &list;
  s.locator.reset();
  std::vector<std::string> names = {"A035", "A00", "x1", "A065"};
  s.form = [&] {
    if (requestCode == kRequestDelete) {
      ASSERT_TRUE(file.del());
    } else {
      acc.LAST = names.front();
      names.erase(names.begin());
      ASSERT_TRUE(requestCode == kRequestAdd ? file.add() : file.put());
    }
    requestCode = kRequestDone;
  };
  Browse b(std::move(s));
  // An add lands in its place, the bar on it.
  expectPage({Key::Ins}, {"A03", "A04", "A05", "A06"}, 1);
  io->then([&] { EXPECT_EQ(screen().rowUtf8(kTop).substr(2, 4), "A035"); });
  // A change moves the entry to where its new value sorts (A06 becomes A00).
  expectPage({Key::CtrlPgDn, Key::Enter}, {"A00", "A01", "A02", "A03"}, 1);
  // A record changed out of the list leaves it; a delete removes its entry.
  expectPage({Key::Down, Key::Enter}, {"A00", "A02", "A03", "A03"}, 2);
  expectPage({Key::Del}, {"A00", "A03", "A03", "A04"}, 2);
  expectPage({Key::CtrlPgDn, Key::Up, Key::Up, Key::Enter}, {"A03", "A04", "A05", "A06"}, 4);
  io->then([&] { EXPECT_EQ(screen().rowUtf8(kTop + 3).substr(2, 4), "A065"); });
  run(b);
  EXPECT_EQ(list.fills, 1);
}

// A table's own key may ask for the page again from the highlighted record
// (Refind) or for the list read again from the file (Reload); Enter on a record
// another station deleted tells the table's lost step before the list is read
// again.
TEST_F(BrowseTest, OwnKeysRefindOrReloadAndALostRecordIsTold) {
  addAccounts(10);
  ByName list(file, acc);
  Account other;
  RecordFile station{other};
  ASSERT_TRUE(station.open());
  Browse::Setup s = setup();
  s.memory = &list;
  s.locator.reset();
  s.form = [] {};
  s.ownKeys = {Key::F3, Key::F4};
  s.ownKey = [](Browse&, Key k) { return k == Key::F3 ? Browse::After::Refind : Browse::After::Reload; };
  std::vector<std::string> lost;
  s.lost = [&lost](Browse&, const Status& st) { lost.push_back(st.text()); };
  Browse b(std::move(s));
  // Refind: the highlighted A03 on the first line, the bar with it.
  expectPage({Key::Down, Key::Down, Key::F3}, {"A03", "A04", "A05", "A06"}, 1);
  // Near the end the full last page puts it lower.
  expectPage({Key::CtrlPgDn, Key::Up, Key::F3}, {"A07", "A08", "A09", "A10"}, 3);
  // Reload: a record another station added shows (A085, cut to three columns);
  // the bar stays on its line.
  io->then([&] {
    other.LAST = "A085";
    other.ACCT_ID = Decimal<11, 0>::fromRaw(99);
    ASSERT_TRUE(station.add());
  });
  expectPage({Key::F4}, {"A07", "A08", "A08", "A09"}, 3);
  // Enter on A085, which the other station deletes first.
  io->then([&] {
    other.ACCT_ID = Decimal<11, 0>::fromRaw(99);
    ASSERT_TRUE(station.get(ACC_ACCT_KEY));
    ASSERT_TRUE(station.del());
  });
  expectPage({Key::Enter}, {"A07", "A08", "A09", "A10"}, 3);
  run(b);
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_NE(lost[0].find("Record Not Found"), std::string::npos) << lost[0];
  EXPECT_EQ(list.fills, 3);
}

// A device that fails one read of the file, at each read of a locate in turn:
// the page the locator shows has the record found on it, or the failure is told
// on row 24. A move of the cursor that failed is never taken for one that was
// made (the page would start behind the record found, without a word), nor is a
// failed read of the locate taken for no record found.
class BrowseReadFaultTest : public BrowseTest {
 protected:
  void SetUp() override {
    testing::FaultyVfs::install();
    BrowseTest::SetUp();
  }
  void TearDown() override {
    testing::FaultyVfs::install().disarm();
    BrowseTest::TearDown();
  }
};

TEST_F(BrowseReadFaultTest, AFailedReadOfALocateIsToldOrTheRecordFoundIsShown) {
  addAccounts(12);
  testing::FaultyVfs& vfs = testing::FaultyVfs::install();
  int told = 0;
  bool pastTheLastRead = false;
  for (int n = 0; n < 100 && !pastTheLastRead; ++n) {
    SCOPED_TRACE("read " + std::to_string(n) + " of the locate fails");
    io = &useHeadless();
    Browse b(setup());
    io->type("a0");
    io->then([&vfs, n] { vfs.arm(testing::Fault::IoError, n, testing::kRead, false); });
    io->key(keyOf('6'));
    io->then([&] {
      pastTheLastRead = vfs.faults() == 0;
      vfs.disarm();
      const std::vector<std::string> page = lines();
      const bool tellsIt = screen().rowUtf8(24).find("ACCOUNT.DAT") != std::string::npos;
      told += tellsIt;
      EXPECT_TRUE(std::find(page.begin(), page.end(), "A06") != page.end() || tellsIt)
          << "the page starts at " << page[0] << ", nothing told";
      if (pastTheLastRead) {
        EXPECT_EQ(page, (std::vector<std::string>{"A06", "A07", "A08", "A09"}));
        EXPECT_FALSE(tellsIt);
      }
    });
    // A failed count of the records (records() gives -1) reads as an empty
    // table, which this one leaves: that read never reaches the check.
    run(b);
    vfs.disarm();
  }
  EXPECT_TRUE(pastTheLastRead) << "every read of the locate failed once";
  EXPECT_GT(told, 0);
}

}  // namespace
}  // namespace kvt
