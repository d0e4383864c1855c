// The browse table: every list screen of the suite. A table procedure opens its
// window, paints its layout, describes the table in a Browse::Setup (where the
// list is, its record source, its line routine, its keys) and calls run(). The
// engine does the rest, the same way for every table:
//  1. Fields, in this order: a hidden first field, the locator entry (when the
//     table has one), a hidden field before the list, the list. The list is the
//     current field when the table starts.
//  2. The request code is saved on entry and put back before every key; a form
//     is called with 1, 2 or 3 and has done its work when it leaves 0. A table
//     entered with 4 (lookup) returns the record picked with Enter in the buffer
//     and the request code 0, or the code still 4 when left with F10 or Esc.
//  3. File-backed tables read one page at a time from a key of the file. The
//     last page is always a full page; the file cursor stays behind the last
//     line shown; lines below the last record are blanked only after a delete.
//     The record of each line is read again by its record pointer, so a key acts
//     on the record the user sees even when other stations have added records.
//  4. Memory tables read their records into a memory list once (fill), sort it,
//     and page through it by position; after a form has done its work the list
//     is filled again and the bar put on the record concerned. The list is
//     emptied when the table is left.
//  5. The locator: printable keys typed on the list extend it, Backspace
//     shortens it, any other key on the list empties it; a non-empty locator
//     puts the bar on the first record not below it (or on the last record).
//  6. An empty table calls the form to add a first record; when it stays empty
//     (or the table has no form) the table's `empty` step decides.
//  7. The record buffer is cleared after every page fill; a table's own key
//     finds the highlighted record with readHighlighted().
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/accept.h"
#include "runtime/keys.h"
#include "runtime/memtable.h"
#include "runtime/screen.h"
#include "runtime/store.h"

namespace kvt {

// The records of a memory table (rule 4): positions count from 1.
class MemoryList {
 public:
  virtual ~MemoryList() = default;
  // Empties the list, reads the records that belong to it and sorts it.
  virtual void fill() = 0;
  virtual void empty() = 0;
  virtual std::size_t size() const = 0;
  virtual RecPtr pointer(std::size_t position) const = 0;
  // The position of the first entry not below the locator text; the last
  // position when every entry is below it. Only tables with a locator need it.
  virtual std::size_t locate(std::string_view text) const;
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

class Browse {
 public:
  // What a table's own key asks the engine to do afterwards.
  enum class After {
    Next,    // nothing: read the next key
    Refill,  // show the same page again, the bar on the same line
    Reload,  // memory tables: fill the list again, the bar on the record in the buffer
    Leave,   // return from the table
  };
  // What Enter (and F2 on the list) does outside lookup mode.
  enum class EnterMode { Change, Nothing, Pick };

  struct Setup {
    // Record source: a file and its browse key, or a memory list over the file.
    RecordFile* file = nullptr;
    int key = 0;
    MemoryList* memory = nullptr;

    // The list: its first screen row and column, lines, screen rows per line and
    // width (the scroll rectangle, blanked keeping its colours); the bar's
    // columns and attribute.
    int top = 1, left = 1, pageRows = 1, rowsPerLine = 1, width = 80;
    int barLeft = 0, barWidth = 0;  // 0: the scroll rectangle's
    Attr bar = attrs::Highlight;

    // Writes the record in the buffer as the list line at a screen row.
    std::function<void(int row)> showLine;

    // Locator: size 0 means none. The text goes into `locatorField` of the
    // record buffer (the first component of the browse key).
    int locatorSize = 0, locatorRow = 0, locatorCol = 0;
    Attr locatorAttr;
    int locatorField = -1;

    // The update form: called with the request code set and the record in the
    // buffer; empty when the table has none.
    std::function<void()> form;
    bool insert = true, remove = true, ctrlPaging = true;
    EnterMode enter = EnterMode::Change;
    bool f2Selects = true;        // F2 on the list acts as Enter (false: it keeps the list selected)
    bool escLeaves = true;        // Esc on the hidden first field leaves the table
    bool startAtKeyValue = false; // start at the buffer's key value also outside lookup mode
    bool upToLocator = false;     // the hidden field before the list goes back on Up, not Esc
    bool clearMessageEachKey = false;

    // The table's own keys, handled before the field pass.
    std::vector<Key> ownKeys;
    std::function<After(Key)> ownKey;
    // F10, and an empty table that stays empty: true leaves the table.
    std::function<bool()> leave;
    // An empty table without a form, or that stays empty after it: true leaves.
    std::function<bool()> empty;
    // Runs after every key, before the engine acts on it: true leaves the table.
    std::function<bool(Key)> beforeKey;
    // Enter, F2 and Del after the highlighted record is read, before anything is
    // done with it: false drops the key (a record the table must not touch).
    std::function<bool(Key)> mayAct;
    // Called when the highlighted record could not be read (another station
    // deleted it); the key is dropped and the page shown again.
    std::function<void(const Status&)> readFailed;
  };

  explicit Browse(Setup setup);

  // The fields, for display items a table adds (the count) and for tests.
  Fields& fields() { return fields_; }
  int listField() const { return listField_; }
  int locatorEntry() const { return locatorEntry_; }

  // Runs the table until it is left (rules 1 to 7).
  void run();

  // Services for a table's own keys.
  // Reads the highlighted record into the buffer (it becomes the current record).
  Status readHighlighted();
  bool listHasFocus() const { return fields_.current() == listField_; }
  int barLine() const { return bar_; }
  // Memory tables: the position of the highlighted entry (0: none).
  std::size_t highlighted() const;
  int linesFilled() const { return filled_; }
  std::string locatorText() const { return locator_; }
  // Shows the same page again with the bar on the same line.
  void refill();
  // Memory tables: fills the list again; the bar goes on the record `show`
  // (0: the bar stays on its line).
  void reload(RecPtr show = 0);

 private:
  enum class Step { Next, Leave };
  int rowOf(int line) const { return s_.top + (line - 1) * s_.rowsPerLine; }
  bool isMemory() const { return s_.memory != nullptr; }
  std::int64_t countUpToPage();
  void blankRectangle();
  void scrollLines(int n);  // n > 0: up, the last line freed

  // File-backed paging.
  void fillPage();
  void toStart();
  void beforeFirstLine();
  void behindLastLine(int fallback);
  void fileKey(Key k);
  // Memory paging.
  void showMemoryPage();
  void memoryKey(Key k);

  void enterLookup();
  Step listKey(Key k);
  Step formDone(int request);
  void locatorKey(Key k);
  void locate();
  Step handle(int field, Key k);
  void syncList();

  Setup s_;
  Fields fields_;
  int hiddenFirst_ = 0, locatorEntry_ = 0, hiddenBefore_ = 0, listField_ = 0;
  Short savedRequest_ = 0;
  int bar_ = 1, filled_ = 0;
  RecPtr showPointer_ = 0;
  std::vector<RecPtr> linePointer_;  // record pointer of each line shown (file-backed)
  int linesShown_ = 0;               // lines written by the last fill (file-backed)
  std::size_t firstEntry_ = 1;       // memory tables
  std::string locator_;
};

}  // namespace kvt
