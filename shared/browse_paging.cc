// The browse-table engine's paging: pages read from a file key (the file cursor
// kept behind the last line shown), and pages of a memory list.
#include <algorithm>

#include "shared/browse.h"

namespace kvt {

// ---- file-backed -------------------------------------------------------------

void Browse::toStart() { s_.file->set(s_.key); }

// Fills the page from the cursor. The look-ahead keeps the last page a full page.
void Browse::fillPage() {
  RecordFile& f = *s_.file;
  RecordFile::ReadScope scope(f);
  const int rows = s_.pageRows;
  if (!f.skip(rows - 1) || f.eof()) {
    f.setEnd(s_.key);
    f.skip(-rows);
  } else {
    f.skip(-(rows - 1));
  }
  int bar = bar_;
  std::fill(linePointer_.begin(), linePointer_.end(), 0);
  linesShown_ = 0;
  for (int line = 1; line <= rows; ++line) {
    if (!f.next()) break;
    linePointer_[std::size_t(line)] = f.pointer();
    s_.showLine(rowOf(line));
    if (showPointer_ != 0 && f.pointer() == showPointer_) bar = line;
    linesShown_ = line;
  }
  bar_ = bar;
  f.clear();
}

// Puts the cursor before the first line shown: before its record, or when that
// record is gone, before the first record of the page that is still there.
void Browse::beforeFirstLine() {
  RecordFile& f = *s_.file;
  for (int line = 1; line <= linesShown_; ++line)
    if (f.setRecord(s_.key, linePointer_[std::size_t(line)])) return;
  if (linesShown_ > 0) f.skip(-linesShown_);
}

// Puts the cursor behind the last line shown, by that line's record; `fallback`
// records forward from where the cursor is when the record is gone.
void Browse::behindLastLine(int fallback) {
  RecordFile& f = *s_.file;
  if (linesShown_ > 0 && f.setRecord(s_.key, linePointer_[std::size_t(linesShown_)])) {
    f.skip(1);
    return;
  }
  if (fallback > 0) f.skip(fallback);
}

void Browse::fileKey(Key k) {
  RecordFile& f = *s_.file;
  const int rows = s_.pageRows;
  switch (k) {
    case Key::Down:
      if (bar_ < filled_ || linesShown_ < rows || f.eof()) break;
      if (f.next()) {
        scrollLines(1);
        std::rotate(linePointer_.begin() + 1, linePointer_.begin() + 2, linePointer_.end());
        linePointer_[std::size_t(rows)] = f.pointer();
        s_.showLine(rowOf(rows));
        f.clear();
      }
      break;
    case Key::Up: {
      if (bar_ > 1) break;
      beforeFirstLine();
      if (!f.bof() && f.previous()) {
        scrollLines(-1);
        std::rotate(linePointer_.begin() + 1, linePointer_.end() - 1, linePointer_.end());
        linePointer_[1] = f.pointer();
        linesShown_ = std::min(linesShown_ + 1, rows);
        s_.showLine(rowOf(1));
        f.clear();
      }
      behindLastLine(linesShown_);
      break;
    }
    case Key::PgDn:
      if (f.eof()) bar_ = filled_;
      else fillPage();
      break;
    case Key::CtrlPgDn:
      if (!s_.ctrlPaging) break;
      bar_ = filled_;
      if (!f.eof()) {
        f.setEnd(s_.key);
        f.skip(-rows);
        fillPage();
      }
      break;
    case Key::PgUp:
      beforeFirstLine();
      if (f.bof()) {
        bar_ = 1;
        behindLastLine(linesShown_);
      } else {
        f.skip(-rows);
        fillPage();
      }
      break;
    case Key::CtrlPgUp:
      if (!s_.ctrlPaging) break;
      toStart();
      bar_ = 1;
      fillPage();
      break;
    default:
      break;
  }
}

void Browse::enterLookup() {
  RecordFile& f = *s_.file;
  f.setValue(s_.key);
  if (f.next()) {
    const RecPtr p = f.pointer();
    showPointer_ = p;
    f.skip(-1);
    fillPage();
    f.getByPointer(p);
    showPointer_ = 0;
  } else {
    fillPage();
  }
}

// ---- memory tables -----------------------------------------------------------

void Browse::reload(RecPtr show) {
  blankRectangle();
  s_.memory->fill();
  showPointer_ = show;
  if (show != 0) {
    for (std::size_t pos = 1; pos <= s_.memory->size(); ++pos)
      if (s_.memory->pointer(pos) == show) {
        firstEntry_ = pos;
        break;
      }
  }
  showMemoryPage();
  showPointer_ = 0;
}

void Browse::showMemoryPage() {
  RecordFile& f = *s_.file;
  const std::size_t n = s_.memory->size();
  const std::size_t rows = std::size_t(s_.pageRows);
  const std::size_t lastFirst = n > rows ? n - rows + 1 : 1;
  firstEntry_ = std::clamp<std::size_t>(firstEntry_, 1, lastFirst);
  int bar = bar_;
  RecordFile::ReadScope scope(f);
  for (std::size_t line = 1; line <= rows; ++line) {
    const std::size_t pos = firstEntry_ + line - 1;
    if (pos > n) break;
    const RecPtr p = s_.memory->pointer(pos);
    // A record that is gone leaves its line blank.
    if (f.getByPointer(p))
      s_.showLine(rowOf(int(line)));
    else
      screen().blank(rowOf(int(line)), s_.left, s_.rowsPerLine, s_.width);
    if (showPointer_ != 0 && p == showPointer_) bar = int(line);
  }
  bar_ = bar;
  f.clear();
}

void Browse::memoryKey(Key k) {
  const std::size_t n = s_.memory->size();
  const std::size_t rows = std::size_t(s_.pageRows);
  const std::size_t lastFirst = n > rows ? n - rows + 1 : 1;
  switch (k) {
    case Key::Down:
      if (bar_ >= filled_ && firstEntry_ < lastFirst) {
        ++firstEntry_;
        showMemoryPage();
      }
      break;
    case Key::Up:
      if (bar_ == 1 && firstEntry_ > 1) {
        --firstEntry_;
        showMemoryPage();
      }
      break;
    case Key::PgDn:
      if (firstEntry_ >= lastFirst) {
        bar_ = filled_;
      } else {
        firstEntry_ += rows;
        showMemoryPage();
      }
      break;
    case Key::CtrlPgDn:
      if (!s_.ctrlPaging) break;
      firstEntry_ = lastFirst;
      bar_ = filled_;
      showMemoryPage();
      break;
    case Key::PgUp:
      if (firstEntry_ == 1) {
        bar_ = 1;
      } else {
        firstEntry_ = firstEntry_ > rows ? firstEntry_ - rows : 1;
        showMemoryPage();
      }
      break;
    case Key::CtrlPgUp:
      if (!s_.ctrlPaging) break;
      firstEntry_ = 1;
      bar_ = 1;
      showMemoryPage();
      break;
    default:
      break;
  }
}

}  // namespace kvt
