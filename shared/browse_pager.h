// The browse engine's two pagers behind one interface: pages read from a file
// key (the file cursor kept behind the last line shown) and pages of a memory
// list by position. Internal to the engine (browse.cc, browse_*_pager.cc).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "shared/browse.h"

namespace kvt {

// What the engine and its pager share: the table's setup, the bar line, the
// lines filled and the pointer of a record the next page shown puts the bar on.
struct PageState {
  const Browse::Setup& s;
  int bar = 1;
  int filled = 0;
  RecPtr show = 0;
  // The first read error a pager met since the engine last told one (the store's
  // text names the file); the engine tells it on row 24 once the reads are over.
  Status readError = Status::OK();

  void failed(const Status& st) {
    if (readError.ok()) readError = st;
  }

  int rowOf(int line) const { return s.list.rowOf(line); }
  void blank() const;  // the whole scroll rectangle
  void blankLine(int line) const;
  void scroll(int n) const;  // n > 0: up, the last line freed
};

class Browse::Pager {
 public:
  explicit Pager(PageState& page) : page_(page) {}
  virtual ~Pager() = default;
  Pager(const Pager&) = delete;
  Pager& operator=(const Pager&) = delete;

  // The first page: from the start, or at the buffer's key value (lookup mode;
  // the record found is left in the buffer).
  virtual void start(bool atKeyValue) = 0;
  // After the form of an empty table: the first page, the bar on line 1.
  virtual void firstPage() = 0;
  // Records in the list, counting no further than a page.
  virtual std::int64_t countUpToPage() = 0;
  // The paging keys on the list (Up and Down only at the edges).
  virtual void key(Key k) = 0;
  // The record pointer of a line shown; 0 when the line shows none.
  virtual RecPtr pointerAt(int line) const = 0;
  // The same page again, the bar on its line.
  virtual void refill() = 0;
  // The page again from the record `show` (memory tables; a file-backed table
  // shows the same page again).
  virtual void refillFrom(RecPtr /*show*/) { refill(); }
  // A form did its work on the highlighted record `before` (0: an add); the
  // record written is `after` (0: a delete).
  virtual void formDone(Request request, RecPtr before, RecPtr after) = 0;
  // The bar on the first record not below the text.
  virtual void locate(std::string_view text) = 0;
  // Memory tables only: the position of the entry on a line (0: none).
  virtual std::size_t positionAt(int /*line*/) const { return 0; }
  // Memory tables only: fill the list again, the bar on `show` (0: stays).
  virtual void reload(RecPtr /*show*/) {}
  // The form of an empty table returned: take in what it added, if anything.
  virtual void afterEmptyForm() {}
  // The table is left.
  virtual void leave() {}

 protected:
  PageState& page_;
};

std::unique_ptr<Browse::Pager> makeFilePager(PageState& page, RecordFile& file, FileKey key);
std::unique_ptr<Browse::Pager> makeMemoryPager(PageState& page, RecordFile& file, MemoryList& list);

}  // namespace kvt
