// The file pager: pages read from a key of the file, the file cursor kept
// behind the last line shown, the last page always a full page. A record the
// store cannot decode takes no line: the page goes on with the records after it
// (the engine tells the first one met), and the steps back to a page before
// count the records that can be read.
#include <algorithm>
#include <vector>

#include "shared/browse_pager.h"
#include "shared/damaged.h"

namespace kvt {
namespace {

class FilePager final : public Browse::Pager {
 public:
  FilePager(PageState& page, RecordFile& file, FileKey key)
      : Pager(page), f_(file), key_(key), rows_(page.s.list.rows), linePointer_(std::size_t(rows_) + 1, 0) {}

  void start(bool atKeyValue) override {
    if (!atKeyValue) {
      f_.set(key_);
      fillPage();
      return;
    }
    f_.setValue(key_);
    if (read(true)) {
      const RecPtr p = f_.pointer();
      page_.show = p;
      moved(f_.skip(-1));
      fillPage();
      if (Status st = f_.getByPointer(p); !st) page_.failed(st);
      page_.show = 0;
    } else {
      fillPage();
    }
  }

  void firstPage() override {
    page_.bar = 1;
    f_.set(key_);
    fillPage();
  }

  // A page that passed damaged records and still shows less than a page shows
  // every record there is to show.
  std::int64_t countUpToPage() override {
    const std::int64_t n = std::max<std::int64_t>(f_.records(rows_), 0);
    return passedOnPage_ ? std::min<std::int64_t>(n, linesShown_) : n;
  }

  RecPtr pointerAt(int line) const override {
    return line >= 1 && line <= linesShown_ ? linePointer_[std::size_t(line)] : 0;
  }

  void refill() override {
    beforeFirstLine();
    fillPage();
  }

  void formDone(Request request, RecPtr, RecPtr p) override {
    if (request == kRequestDelete) {
      beforeFirstLine();
      page_.blank();
      fillPage();
      return;
    }
    page_.show = p;
    if (f_.setRecord(key_, p)) moved(f_.skip(-1));
    fillPage();
  }

  void locate(std::string_view text) override {
    f_.clear();
    const FieldDesc& first = f_.layout().fields[std::size_t(f_.layout().keys[std::size_t(key_.index())].fields[0])];
    first.setText(f_.buffer(), text);
    f_.setValue(key_);
    const bool atEnd = f_.eof();
    Status st = read(!atEnd);
    if (st.isEndOfFile() && !atEnd) st = read(false);  // only damaged records follow
    if (!st) {
      if (!st.isEndOfFile()) page_.failed(st);
      return;
    }
    page_.show = f_.pointer();
    moved(f_.skip(-1));
    fillPage();
  }

  void key(Key k) override {
    switch (k) {
      case Key::Down:
        if (page_.bar < page_.filled || linesShown_ < rows_ || f_.eof()) break;
        if (Status st = read(true); !st) {
          if (!st.isEndOfFile()) page_.failed(st);
        } else {
          page_.scroll(1);
          std::rotate(linePointer_.begin() + 1, linePointer_.begin() + 2, linePointer_.end());
          linePointer_[std::size_t(rows_)] = f_.pointer();
          page_.s.showLine(page_.rowOf(rows_));
          f_.clear();
        }
        break;
      case Key::Up: {
        if (page_.bar > 1) break;
        beforeFirstLine();
        Status st = f_.bof() ? Status(kEndOfFile, "") : read(false);
        if (!st && !st.isEndOfFile()) page_.failed(st);
        if (st) {
          page_.scroll(-1);
          std::rotate(linePointer_.begin() + 1, linePointer_.end() - 1, linePointer_.end());
          linePointer_[1] = f_.pointer();
          linesShown_ = std::min(linesShown_ + 1, rows_);
          page_.s.showLine(page_.rowOf(1));
          f_.clear();
        }
        behindLastLine(linesShown_);
        break;
      }
      case Key::PgDn:
        if (f_.eof()) page_.bar = page_.filled;
        else fillPage();
        break;
      case Key::CtrlPgDn:
        page_.bar = page_.filled;
        if (!f_.eof()) {
          f_.setEnd(key_);
          stepBack(rows_);
          fillPage();
        }
        break;
      case Key::PgUp:
        beforeFirstLine();
        if (f_.bof()) {
          page_.bar = 1;
          behindLastLine(linesShown_);
        } else {
          stepBack(rows_);
          fillPage();
        }
        break;
      case Key::CtrlPgUp:
        f_.set(key_);
        page_.bar = 1;
        fillPage();
        break;
      default: break;
    }
  }

 private:
  // A read the way asked, passing damaged records (told by the engine).
  Status read(bool forward) {
    Damaged passed;
    Status st = readPast(f_, passed, forward);
    if (passed.count() > 0) page_.failed(passed.first());
    return st;
  }

  // A skip that failed is told like a failed read: the cursor stayed where it
  // was, and the page would show other records than asked without a word. The
  // end of the file leaves the cursor at that end, where the page then starts.
  void moved(const Status& st) {
    if (!st && !st.isEndOfFile()) page_.failed(st);
  }

  // Steps the cursor back over n records that can be read (or to the start).
  void stepBack(int n) {
    RecordFile::ReadScope scope(f_);
    for (int i = 0; i < n; ++i)
      if (Status st = read(false); !st) {
        if (!st.isEndOfFile()) page_.failed(st);
        return;
      }
  }

  // Fills the page from the cursor. The look-ahead keeps the last page a full page.
  void fillPage() {
    RecordFile::ReadScope scope(f_);
    const Status ahead = f_.skip(rows_ - 1);
    if (ahead.isEndOfFile() || (ahead && f_.eof())) {
      f_.setEnd(key_);
      stepBack(rows_);
    } else if (ahead) {
      moved(f_.skip(-(rows_ - 1)));
    } else {
      page_.failed(ahead);
    }
    int bar = page_.bar;
    passedOnPage_ = false;
    if (readLines(&bar) && linesShown_ < rows_) {
      // Damaged records took the look-ahead's place: the page is the last one,
      // the last records that can be read.
      f_.setEnd(key_);
      stepBack(rows_);
      bar = page_.bar;
      readLines(&bar);
      passedOnPage_ = true;
    }
    // Lines no record took keep nothing of an earlier page.
    if (passedOnPage_)
      for (int line = linesShown_ + 1; line <= rows_; ++line) page_.blankLine(line);
    page_.bar = bar;
    f_.clear();
  }

  // Reads the lines of a page from the cursor; true when it passed damaged
  // records and then met the end of the file.
  bool readLines(int* bar) {
    std::fill(linePointer_.begin(), linePointer_.end(), 0);
    linesShown_ = 0;
    bool passed = false;
    for (int line = 1; line <= rows_;) {
      const Status st = f_.next();
      if (st.isBadFile() && f_.passedDamaged()) {
        page_.failed(st);
        passed = passedOnPage_ = true;
        continue;
      }
      if (!st) {
        // The end of the file ends the page; any other failure is told.
        if (!st.isEndOfFile()) page_.failed(st);
        return passed && st.isEndOfFile();
      }
      linePointer_[std::size_t(line)] = f_.pointer();
      page_.s.showLine(page_.rowOf(line));
      if (page_.show != 0 && f_.pointer() == page_.show) *bar = line;
      linesShown_ = line++;
    }
    return false;
  }

  // Puts the cursor before the first line shown: before its record, or when that
  // record is gone, before the first record of the page that is still there.
  void beforeFirstLine() {
    for (int line = 1; line <= linesShown_; ++line)
      if (f_.setRecord(key_, linePointer_[std::size_t(line)])) return;
    if (linesShown_ > 0) moved(f_.skip(-linesShown_));
  }

  // Puts the cursor behind the last line shown, by that line's record; `fallback`
  // records forward from where the cursor is when the record is gone.
  void behindLastLine(int fallback) {
    if (linesShown_ > 0 && f_.setRecord(key_, linePointer_[std::size_t(linesShown_)])) {
      moved(f_.skip(1));
      return;
    }
    if (fallback > 0) moved(f_.skip(fallback));
  }

  RecordFile& f_;
  FileKey key_;
  int rows_;
  std::vector<RecPtr> linePointer_;  // record pointer of each line shown
  int linesShown_ = 0;               // lines written by the last fill
  bool passedOnPage_ = false;        // the last fill passed damaged records
};

}  // namespace

std::unique_ptr<Browse::Pager> makeFilePager(PageState& page, RecordFile& file, FileKey key) {
  return std::make_unique<FilePager>(page, file, key);
}

}  // namespace kvt
