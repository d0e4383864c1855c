// The browse-table engine: the main loop, the field pass, the form protocol and
// the locator, shared by file-backed and memory tables.
#include "shared/browse.h"

#include <algorithm>
#include <stdexcept>

#include "runtime/console.h"
#include "shared/program.h"

namespace kvt {

std::size_t MemoryList::locate(std::string_view) const { return size(); }

void FillErrors::tell(const Status& failed) {
  messageLine = failed.text();
  console::beep();
  told_ = true;
}

Browse::Browse(Setup setup) : s_(std::move(setup)) {
  if (!s_.file) throw std::logic_error("a browse table needs its file");
  if (!s_.showLine) throw std::logic_error("a browse table needs its line routine");
  if (s_.barWidth == 0) {
    s_.barLeft = s_.left;
    s_.barWidth = s_.width;
  }
  s_.pageRows = std::max(s_.pageRows, 1);
  s_.rowsPerLine = std::max(s_.rowsPerLine, 1);
  hiddenFirst_ = fields_.hidden();
  if (s_.locatorSize > 0)
    locatorEntry_ = fields_.entry(s_.locatorRow, s_.locatorCol, Picture::text(s_.locatorSize), s_.locatorAttr);
  hiddenBefore_ = fields_.hidden();
  listField_ = fields_.list(rowOf(1), s_.barLeft, s_.pageRows, s_.barWidth, s_.bar, s_.rowsPerLine);
  linePointer_.assign(std::size_t(s_.pageRows) + 1, 0);
}

std::int64_t Browse::countUpToPage() {
  if (isMemory()) return std::min<std::int64_t>(std::int64_t(s_.memory->size()), s_.pageRows);
  return std::max<std::int64_t>(s_.file->records(s_.pageRows), 0);
}

void Browse::blankRectangle() { screen().blank(rowOf(1), s_.left, s_.pageRows * s_.rowsPerLine, s_.width); }

void Browse::scrollLines(int n) {
  screen().scroll(rowOf(1), s_.left, s_.pageRows * s_.rowsPerLine, s_.width, n * s_.rowsPerLine);
}

void Browse::syncList() {
  fields_.setLines(listField_, filled_);
  fields_.setChoice(listField_, std::clamp(bar_, 1, std::max(filled_, 1)));
}

void Browse::run() {
  struct Emptied {
    MemoryList* list;
    ~Emptied() { if (list) list->empty(); }
  } emptied{s_.memory};
  savedRequest_ = requestCode;
  screen().hideCursor();
  bar_ = 1;
  if (isMemory()) {
    reload();
  } else if (savedRequest_ == kRequestLookup || s_.startAtKeyValue) {
    enterLookup();
  } else {
    toStart();
    fillPage();
  }
  fields_.select(listField_);
  for (;;) {
    filled_ = int(countUpToPage());
    requestCode = savedRequest_;
    showPointer_ = 0;
    if (filled_ == 0) {
      if (s_.form && s_.insert) {
        s_.file->clear();
        requestCode = kRequestAdd;
        s_.form();
        if (isMemory()) s_.memory->fill();
        filled_ = int(countUpToPage());
      }
      if (filled_ == 0) {
        requestCode = savedRequest_;
        bool leave = s_.empty ? s_.empty() : (!s_.leave || s_.leave());
        if (leave) return;
        continue;
      }
      bar_ = 1;
      if (isMemory()) {
        firstEntry_ = 1;
        showMemoryPage();
      } else {
        toStart();
        fillPage();
      }
      filled_ = 1;
    }
    syncList();
    fields_.clearAlerts();
    fields_.alert(Key::F10);
    fields_.alert(Key::F2);
    for (Key k : s_.ownKeys) fields_.alert(k);
    const Key k = fields_.accept();
    bar_ = fields_.choice(listField_);
    if (s_.clearMessageEachKey) messageLine = "";
    if (s_.beforeKey && s_.beforeKey(k)) return;
    if (k == Key::F10) {
      requestCode = savedRequest_;
      if (!s_.leave || s_.leave()) return;
      continue;
    }
    if (std::find(s_.ownKeys.begin(), s_.ownKeys.end(), k) != s_.ownKeys.end() && s_.ownKey) {
      switch (s_.ownKey(k)) {
        case After::Next: break;
        case After::Refill: refill(); break;
        case After::Reload: reload(s_.file->pointer()); break;
        case After::Leave: return;
      }
      continue;
    }
    // The field pass: the current field, or with F2 above the list every field
    // up to the list, which then has the focus.
    const int from = fields_.field();
    int to = from;
    if (k == Key::F2 && from < listField_) {
      to = listField_ - 1;
      fields_.select(listField_);
    }
    for (int f = from; f <= to; ++f)
      if (handle(f, k) == Step::Leave) return;
  }
}

Browse::Step Browse::handle(int field, Key k) {
  if (field == hiddenFirst_) {
    if (k == Key::Esc && s_.escLeaves) {
      requestCode = savedRequest_;
      return Step::Leave;
    }
    return Step::Next;
  }
  if (field == locatorEntry_) {
    // A text typed into the locator entry itself is looked up as when typed on the list.
    locator_ = fields_.text(locatorEntry_).substr(0, std::size_t(s_.locatorSize));
    if (!locator_.empty()) locate();
    return Step::Next;
  }
  if (field == hiddenBefore_) {
    if (!locatorEntry_) return Step::Next;
    if (k == (s_.upToLocator ? Key::Up : Key::Esc)) {
      locator_.clear();
      fields_.setText(locatorEntry_, "");
      fields_.select(locatorEntry_);
      screen().hideCursor();
    } else {
      locator_.clear();
      screen().showCursor(s_.locatorRow, s_.locatorCol);
    }
    return Step::Next;
  }
  if (field == listField_) {
    Step st = listKey(k);
    if (st == Step::Leave) return st;
    if (locatorEntry_) locatorKey(k);
    // Keys on the list keep the focus there (the engine would go on to field 1).
    fields_.select(listField_);
    return st;
  }
  return Step::Next;
}

// ---- keys on the list --------------------------------------------------------

Browse::Step Browse::listKey(Key k) {
  RecordFile& f = *s_.file;
  if (k == Key::Ins && s_.insert && s_.form) {
    f.clear();
    requestCode = kRequestAdd;
    s_.form();
    return requestCode == kRequestDone ? formDone(kRequestAdd) : Step::Next;
  }
  const bool lookup = savedRequest_ == kRequestLookup;
  const bool enter = k == Key::Enter || (k == Key::F2 && s_.f2Selects);
  const bool del = k == Key::Del && s_.remove && s_.form;
  if ((enter && (lookup || s_.enter != EnterMode::Nothing)) || del) {
    Status st = readHighlighted();
    if (!st) {
      // The record is gone (another station): never act on another record.
      if (s_.readFailed) s_.readFailed(st);
      console::beep();
      if (isMemory()) reload(); else refill();
      return Step::Next;
    }
    if (s_.mayAct && !s_.mayAct(k)) return Step::Next;
    if (enter && (lookup || s_.enter == EnterMode::Pick)) {
      requestCode = kRequestDone;
      return Step::Leave;
    }
    if (enter && s_.enter == EnterMode::Nothing) return Step::Next;
    if (enter && !s_.form) return Step::Next;
    const int request = enter ? kRequestChange : kRequestDelete;
    requestCode = Short(request);
    s_.form();
    if (requestCode == kRequestDone) return formDone(request);
    return Step::Next;
  }
  if (isMemory()) memoryKey(k); else fileKey(k);
  return Step::Next;
}

// The form did its work: show the page again, the bar on the record concerned.
Browse::Step Browse::formDone(int request) {
  if (isMemory()) {
    if (request == kRequestDelete) blankRectangle();
    reload(request == kRequestDelete ? 0 : s_.file->pointer());
    return Step::Next;
  }
  RecordFile& f = *s_.file;
  if (request == kRequestDelete) {
    beforeFirstLine();
    blankRectangle();
    fillPage();
    return Step::Next;
  }
  showPointer_ = f.pointer();
  if (f.setRecord(s_.key, showPointer_)) f.skip(-1);
  fillPage();
  return Step::Next;
}

std::size_t Browse::highlighted() const {
  if (!isMemory()) return 0;
  const std::size_t pos = firstEntry_ + std::size_t(bar_) - 1;
  return bar_ >= 1 && pos <= s_.memory->size() ? pos : 0;
}

Status Browse::readHighlighted() {
  RecordFile& f = *s_.file;
  RecPtr p = 0;
  if (isMemory()) {
    if (std::size_t pos = highlighted(); pos != 0) p = s_.memory->pointer(pos);
  } else if (bar_ >= 1 && bar_ <= linesShown_) {
    p = linePointer_[std::size_t(bar_)];
  }
  if (p == 0) {
    Status st(kRecordNotFound, f.name() + ": the highlighted record is not there");
    return st;
  }
  return f.getByPointer(p);
}

void Browse::refill() {
  if (isMemory()) {
    showMemoryPage();
    return;
  }
  beforeFirstLine();
  fillPage();
}

// ---- the locator -------------------------------------------------------------

void Browse::locatorKey(Key k) {
  if (isPrintable(k)) {
    if (int(locator_.size()) < s_.locatorSize) locator_ += charOf(k);
  } else if (k == Key::Backspace) {
    if (!locator_.empty()) locator_.pop_back();
  } else {
    locator_.clear();
  }
  fields_.setText(locatorEntry_, locator_);
  screen().showCursor(s_.locatorRow, s_.locatorCol + std::min(int(locator_.size()), s_.locatorSize - 1));
  if (!locator_.empty()) locate();
}

void Browse::locate() {
  std::string text = locator_;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (isMemory()) {
    std::size_t n = s_.memory->size();
    if (n == 0) return;
    std::size_t pos = std::clamp<std::size_t>(s_.memory->locate(text), 1, n);
    showPointer_ = s_.memory->pointer(pos);
    firstEntry_ = pos;
    showMemoryPage();
    return;
  }
  RecordFile& f = *s_.file;
  f.clear();
  if (s_.locatorField >= 0) f.layout().fields[std::size_t(s_.locatorField)].setText(f.buffer(), text);
  f.setValue(s_.key);
  Status st = f.eof() ? f.previous() : f.next();
  if (!st) return;
  showPointer_ = f.pointer();
  f.skip(-1);
  fillPage();
}

}  // namespace kvt
