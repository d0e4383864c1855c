// The browse table: every list screen of the suite. A table procedure opens its
// window, paints its layout, describes the table in a Browse::Setup (where the
// list is, its record source, its line routine, its keys) and calls run(). The
// engine does the rest, the same way for every table:
//  1. Fields, in this order: a hidden first field, the locator entry (when the
//     table has one), a hidden field before the list, the list. The list is the
//     current field when the table starts.
//  2. The request code is saved on entry and put back before every key; a form
//     is called with 1, 2 or 3 and has done its work when it leaves 0. A table
//     entered with 4 (lookup) starts at the buffer's key value and returns the
//     record picked with Enter in the buffer and the request code 0, or the code
//     still 4 when left with F10 or Esc.
//  3. The records come from one of two pagers behind one interface:
//     - the file pager reads one page at a time from the table's key. The last
//       page is always a full page; the file cursor stays behind the last line
//       shown; lines below the last record are blanked only after a delete.
//     - the memory pager pages by position through a MemoryList, which reads
//       its records once (fill) and sorts them; it is cleared when the table is
//       left.
//     The record of each line is read again by its record pointer, so a key acts
//     on the record the user sees even when other stations have changed the file.
//  4. After a form has done its work the bar goes on the record concerned. A
//     memory list updates itself entry by entry when it can (MemoryList::update
//     answers TakenIn), and is filled again otherwise (FillAgain).
//  5. The locator: printable keys typed on the list extend it, Backspace
//     shortens it, any other key on the list empties it (the table's own keys
//     and F10 too); a non-empty locator
//     puts the bar on the first record not below it (or on the last record). A
//     file-backed table looks it up in the first component of its key, which
//     must be a text field; a memory table asks its list (MemoryList::locate).
//     While the list has the focus the cursor stands in the locator, behind the
//     typed text. A table set to escToLocator takes Esc on the list (and Up on
//     its top line) as a list key: the locator is emptied, the cursor goes to
//     its start, the bar stays shown, and every key then does what it does on
//     the list (Ins, Del, the table's own keys, typing the locator).
//  6. An empty table calls the form to add a first record; when it stays empty
//     (or the table has no form) the table's `whenEmpty` step decides (its
//     `leave` step when it has none; neither: the table is left).
//  7. The record buffer is cleared after every page fill; a table's own key
//     finds the highlighted record with readHighlighted().
//  8. Every step of a table receives the engine (Browse&): no screen keeps a
//     pointer to its own table.
//  9. A read error is never taken for the end of the records. A record the
//     store cannot decode is skipped: a page fill, a scroll, the locator and a
//     memory list's fill go on with the records after it (damaged.h). Any
//     other read error ends the fill or scroll there. Either way the engine
//     tells the first one's text (the store's, which names the file) on row 24
//     once, before the next key is read; the text stays until the list hands
//     back that key (a move of the bar inside the page is the runtime's own and
//     leaves it), and the list then takes the key as any other. A table left without a record to show
//     by read errors waits for a key after telling it and its `leave` step
//     decides, without its `whenEmpty` step or its add form.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/screen/accept.h"
#include "runtime/screen/keys.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/window.h"
#include "runtime/store/memtable.h"
#include "runtime/store/store.h"
#include "shared/damaged.h"
#include "shared/program.h"

namespace kvt {

// The records of a memory table (rule 3): positions count from 1.
class MemoryList {
 public:
  virtual ~MemoryList() = default;
  // Clears the list, reads the records that belong to it and sorts it.
  virtual void fill() = 0;
  // Takes every entry out (the table is left).
  virtual void clear() = 0;
  virtual std::size_t size() const = 0;
  virtual RecPtr pointer(std::size_t position) const = 0;
  // The position of the first entry not below the locator text; the last
  // position when every entry is below it. REQUIRES: the table has a locator
  // (the default throws std::logic_error).
  virtual std::size_t locate(std::string_view text) const;
  // What update() did with a form's work.
  enum class Updated {
    TakenIn,    // the list changed its entries itself
    FillAgain,  // the engine fills the list again from the file
  };
  // A form did its work (request add, change or delete) on the highlighted
  // record `before` (0 for an add); the record written, `after`, is in the
  // file's buffer (0 for a delete; a change of a record another station deleted
  // is written as a new record). The list takes it in entry by entry
  // (TakenIn), or asks to be filled again (FillAgain, the default).
  virtual Updated update(Request request, RecPtr before, RecPtr after);
  // The read error that ended the last fill() early (OK: none): the table tells
  // it (rule 9) rather than show a short list as if it were all.
  virtual Status readError() const { return Status::OK(); }
};

// A memory list's fill() adds its entries through one of these: the first
// insertion that fails puts the runtime's text into the message line and beeps;
// the fill goes on with the entries it has.
class FillErrors {
 public:
  template <class E, class A>
  void add(MemTable<E, A>& table, const E& entry) {
    if (Status st = table.add(entry); !st && !told_) tell(st);
  }

 private:
  void tell(const Status& failed);
  bool told_ = false;
};

// A memory list of entries E (sort fields and the record pointer PTR) kept in
// one MemTable: a list supplies how its records are read (read(), adding each
// entry with add()), the entry of the record in the buffer, and its sort. It
// then updates itself entry by entry after a form: a changed record's entry is
// taken out and put in again, sorted, when it still belongs to the list.
template <class E>
class EntryList : public MemoryList {
 public:
  void fill() override {
    table_.free();
    errors_ = FillErrors();
    readError_ = Status::OK();
    read();
    sort(table_);
  }
  Status readError() const override { return readError_; }
  void clear() override { table_.free(); }
  std::size_t size() const override { return table_.records(); }
  RecPtr pointer(std::size_t position) const override { return table_.get(position).PTR; }
  Updated update(Request request, RecPtr before, RecPtr after) override {
    if (before != 0) table_.remove(table_.find(&E::PTR, before));
    if (request == kRequestDelete) return Updated::TakenIn;
    if (std::optional<E> e = entryOf()) {
      e->PTR = after;
      errors_.add(table_, *e);
      sort(table_);
    }
    return Updated::TakenIn;
  }
  // Takes the entry at a position out of the list.
  void takeOut(std::size_t position) { table_.remove(position); }
  const MemTable<E>& entries() const { return table_; }

 protected:
  // Positions the file and adds the entry of every record that belongs.
  virtual void read() = 0;
  // The entry of the record in the file's buffer; none when it does not belong
  // to the list (update() sets PTR). Lists without a form need not say.
  virtual std::optional<E> entryOf() const { return std::nullopt; }
  virtual void sort(MemTable<E>& table) const = 0;
  void add(const E& e) { errors_.add(table_, e); }
  // read() met a failure that is not the end of its records: the first is kept.
  void readFailed(const Status& st) {
    if (readError_.ok() && !st.ok() && !st.isEndOfFile()) readError_ = st;
  }
  // The next record of f that can be read (damaged.h): the damaged ones passed
  // on the way are told as read() failures; what ended the read is returned.
  Status readNext(RecordFile& f) {
    Damaged passed;
    Status st = readPast(f, passed);
    readFailed(passed.first());
    return st;
  }

 private:
  MemTable<E> table_;
  FillErrors errors_;
  Status readError_ = Status::OK();
};

struct PageState;

class Browse {
 public:
  // What a table's own key asks the engine to do afterwards.
  enum class After {
    Next,    // nothing: read the next key
    Refill,  // show the same page again, the bar on the same line
    Leave,   // return from the table
    Reload,  // fill a memory list again from the file (a file-backed table: Refill)
    Refind,  // the page again from the highlighted record: on line 1, or where the last page puts it
  };
  // What a table's step answers: the table goes on (Stay) or returns (Leave).
  enum class Exit { Stay, Leave };
  // What mayAct answers for the key on the record read: act on it, or drop the key.
  enum class Act { Go, Drop };
  // What Enter (and F2 on the list) does outside lookup mode.
  enum class EnterMode { Change, Nothing, Pick };

  // Where a locator entry is: its size, place and colour.
  struct Locator {
    int size = 0, row = 0, col = 0;
    Attr attr{};
  };

  struct Setup {
    // Record source: a file and its browse key, or a memory list over the file
    // (whose key, when given, only documents the list's order).
    RecordFile* file = nullptr;
    std::optional<FileKey> key{};
    MemoryList* memory = nullptr;

    // The list: its area on the screen (window.h: the lines of a page, the
    // scroll rectangle, blanked keeping its colours); the bar's columns and
    // attribute.
    ListArea list{};
    int barLeft = 0, barWidth = 0;  // 0: the list area's
    Attr bar = attrs::Highlight;

    // Writes the record in the buffer as the list line at a screen row.
    std::function<void(int row)> showLine{};

    // The locator (rule 5); none when not given.
    std::optional<Locator> locator{};

    // The update form: called with the request code set and the record in the
    // buffer; empty when the table has none.
    std::function<void()> form{};
    bool insert = true, remove = true;
    // Whether an empty table calls the form to add a first record (rule 6);
    // unset: when the table has Ins. A selection list without Ins sets it.
    std::optional<bool> addWhenEmpty{};
    EnterMode enter = EnterMode::Change;
    bool f2Selects = true;     // F2 on the list acts as Enter (false: it keeps the list selected)
    bool escLeaves = true;     // Esc on the hidden first field leaves the table
    bool upToLocator = false;  // the hidden field before the list goes back on Up, not Esc
    // Esc on the list (and Up on its top line) empties the locator and puts the
    // cursor at its start, the list keeping the focus and the bar (rule 5).
    bool escToLocator = false;
    bool clearMessageEachKey = false;

    // The table's own keys, handled before the field pass.
    std::vector<Key> ownKeys{};
    std::function<After(Browse&, Key)> ownKey{};
    // F10, an empty table that stays empty (without whenEmpty), and a table
    // left without a record by read errors (rule 9): Leave returns from the
    // table, Stay goes on with it. None: the table is left.
    std::function<Exit(Browse&)> leave{};
    // An empty table without a form, or that stays empty after it (rule 6):
    // Leave returns from the table, Stay counts its records again.
    std::function<Exit(Browse&)> whenEmpty{};
    // Runs after every key, before the engine acts on it: Leave returns from the
    // table, Stay lets the engine act on the key.
    std::function<Exit(Browse&, Key)> beforeKey{};
    // Enter, F2 and Del after the highlighted record is read, before anything is
    // done with it: Drop drops the key (a record the table must not touch), Go
    // acts on it.
    std::function<Act(Browse&, Key)> mayAct{};
    // Enter, F2 and Del on a highlighted record that cannot be read again (another
    // station deleted it): after the beep, before the list is shown again.
    std::function<void(Browse&, const Status&)> lost{};
  };

  // REQUIRES: a file and a line routine; a file-backed table's key belongs to
  // its file, and with a locator its first component is a text field.
  explicit Browse(Setup setup);
  ~Browse();
  Browse(const Browse&) = delete;
  Browse& operator=(const Browse&) = delete;

  // Runs the table until it is left (rules 1 to 8).
  void run();

  // Services for a table's own keys.
  // Reads the highlighted record into the buffer (it becomes the current record).
  Status readHighlighted();
  bool listHasFocus() const { return fields_.current() == listField_; }
  // Memory tables: the position of the highlighted entry (0: none).
  std::size_t highlighted() const;
  std::string locatorText() const { return locator_; }
  class Pager;  // file paging or memory paging (browse_pager.h)

 private:
  void locate();
  enum class Step { Next, Leave };
  bool leaves();
  Step emptyTable();
  Step ownKey(Key k);
  Step listKey(Key k);
  void formDone(Request request, RecPtr before);
  void locatorKey(Key k);
  void clearLocator();
  Step handle(int field, Key k);
  void syncList();
  std::string readErrorText();

  Setup s_;
  std::unique_ptr<PageState> page_;
  std::unique_ptr<Pager> pager_;
  Fields fields_;
  int hiddenFirst_ = 0, locatorEntry_ = 0, hiddenBefore_ = 0, listField_ = 0;
  Short savedRequest_ = 0;
  std::string locator_;
};

}  // namespace kvt
