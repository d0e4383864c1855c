// The browse-table engine: the main loop, the field pass, the form protocol and
// the locator, the same for both pagers.
#include "shared/browse.h"

#include <algorithm>
#include <stdexcept>

#include "runtime/screen/console.h"
#include "runtime/screen/window.h"
#include "shared/browse_pager.h"
#include "shared/look.h"

namespace kvt {

// Drives a scrolling table: each turn of run() counts the lines, deals with read errors or an
// empty table, waits for a key and hands it to handle() for the fields concerned. A pager, chosen
// in the constructor for a memory list or a file, does the page movement and shares the PageState
// with the engine. requestCode is the channel to the forms: it is set before a form is called, and
// kRequestDone afterwards means the work was done. savedRequest_ keeps the caller's request, which
// is put back before the table asks whether it may be left.
std::size_t MemoryList::locate(std::string_view) const { throw std::logic_error("this memory list has no locator"); }

MemoryList::Updated MemoryList::update(Request, RecPtr, RecPtr) { return Updated::FillAgain; }

void FillErrors::tell(const Status& failed) {
  messageLine = failed.text();
  console::beep();
  told_ = true;
}

void PageState::blank() const { s.list.blank(); }

void PageState::blankLine(int line) const {
  screen().blank(rowOf(line), s.list.left, s.list.rowsPerLine, s.list.width);
}

void PageState::scroll(int n) const {
  screen().scroll(s.list.top, s.list.left, s.list.height(), s.list.width, n * s.list.rowsPerLine);
}

Browse::Browse(Setup setup) : s_(std::move(setup)) {
  if (!s_.file) throw std::logic_error("a browse table needs its file");
  if (!s_.showLine) throw std::logic_error("a browse table needs its line routine");
  if (s_.key && &s_.key->layout() != &s_.file->layout())
    throw std::logic_error("the browse key is not a key of " + s_.file->name());
  if (!s_.memory) {
    if (!s_.key) throw std::logic_error("a file-backed table needs its key");
    if (s_.locator) {
      const KeyDesc& k = s_.key->layout().keys.at(std::size_t(s_.key->index()));
      if (!s_.file->layout().fields[std::size_t(k.fields[0])].isText())
        throw std::logic_error("the locator of " + s_.file->name() + " needs a key that starts with a text");
    }
  }
  if (s_.locator && s_.locator->size <= 0) throw std::logic_error("a locator needs its size");
  if (s_.barWidth == 0) {
    s_.barLeft = s_.list.left;
    s_.barWidth = s_.list.width;
  }
  s_.list.rows = std::max(s_.list.rows, 1);
  s_.list.rowsPerLine = std::max(s_.list.rowsPerLine, 1);
  page_ = std::make_unique<PageState>(PageState{s_});
  pager_ = s_.memory ? makeMemoryPager(*page_, *s_.file, *s_.memory) : makeFilePager(*page_, *s_.file, *s_.key);
  hiddenFirst_ = fields_.hidden();
  if (s_.locator)
    locatorEntry_ = fields_.entry(s_.locator->row, s_.locator->col, Picture::text(s_.locator->size), s_.locator->attr);
  hiddenBefore_ = fields_.hidden();
  listField_ = fields_.list(s_.list.top, s_.barLeft, s_.list.rows, s_.barWidth, s_.bar, s_.list.rowsPerLine);
}

Browse::~Browse() = default;

void Browse::syncList() {
  fields_.setLines(listField_, page_->filled);
  fields_.setChoice(listField_, std::clamp(page_->bar, 1, std::max(page_->filled, 1)));
}

void Browse::run() {
  struct Left {
    Pager& pager;
    ~Left() { pager.leave(); }
  } left{*pager_};
  PageState& page = *page_;
  savedRequest_ = requestCode;
  screen().hideCursor();
  page.bar = 1;
  pager_->start(savedRequest_ == kRequestLookup);
  fields_.select(listField_);
  for (;;) {
    page.filled = int(pager_->countUpToPage());
    requestCode = savedRequest_;
    page.show = 0;
    // A read error: told on row 24 until the next key, which the list then takes
    // as any other; a table left without a record waits for the key and is left.
    std::optional<Window> told;
    if (!page.readError.ok()) {
      if (page.filled == 0) {
        look::notice(readErrorText());
        requestCode = savedRequest_;
        if (leaves()) return;
        continue;
      }
      told.emplace(24, 1, 1, Screen::kCols, attrs::Message);
      screen().center(24, 1, Screen::kCols, readErrorText(), attrs::Message);
      console::beep();
    }
    if (page.filled == 0 && emptyTable() == Step::Leave) return;
    if (page.filled == 0) continue;
    syncList();
    fields_.clearAlerts();
    fields_.alert(Key::F10);
    fields_.alert(Key::F2);
    if (s_.escToLocator && s_.locator) fields_.alert(Key::Esc);
    for (Key k : s_.ownKeys) fields_.alert(k);
    const Key k = fields_.accept();
    told.reset();
    page.bar = fields_.choice(listField_);
    if (s_.clearMessageEachKey) messageLine = "";
    if (s_.beforeKey && s_.beforeKey(*this, k) == Exit::Leave) return;
    if (k == Key::F10) {
      requestCode = savedRequest_;
      if (leaves()) return;
      clearLocator();
      continue;
    }
    if (std::find(s_.ownKeys.begin(), s_.ownKeys.end(), k) != s_.ownKeys.end() && s_.ownKey) {
      if (ownKey(k) == Step::Leave) return;
      // Like every key but a printable one and Backspace (rule 5).
      clearLocator();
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

// The table's leave step (none: the table is left).
bool Browse::leaves() { return !s_.leave || s_.leave(*this) == Exit::Leave; }

// The table has no record (rule 6): Leave when it is to be left. Otherwise the
// first page is shown (the form added a record) or the loop counts again.
Browse::Step Browse::emptyTable() {
  if (s_.form && s_.addWhenEmpty.value_or(s_.insert)) {
    s_.file->clear();
    requestCode = kRequestAdd;
    s_.form();
    pager_->afterEmptyForm();
    page_->filled = int(pager_->countUpToPage());
  }
  if (page_->filled == 0) {
    requestCode = savedRequest_;
    const bool left = s_.whenEmpty ? s_.whenEmpty(*this) == Exit::Leave : leaves();
    return left ? Step::Leave : Step::Next;
  }
  pager_->firstPage();
  page_->filled = 1;
  return Step::Next;
}

// Rule 9: the store's text of the read error, which is then told, as it fits row 24.
std::string Browse::readErrorText() {
  std::string text = page_->readError.text();
  page_->readError = Status::OK();
  if (text.find(s_.file->name()) == std::string::npos) text = s_.file->name() + ": " + text;
  return text.size() <= std::size_t(Screen::kCols) ? text : text.substr(0, std::size_t(Screen::kCols));
}

Browse::Step Browse::ownKey(Key k) {
  switch (s_.ownKey(*this, k)) {
    case After::Next: break;
    case After::Refill: pager_->refill(); break;
    case After::Leave: return Step::Leave;
    case After::Reload:
      if (s_.memory) pager_->reload(0);
      else pager_->refill();
      break;
    case After::Refind: pager_->refillFrom(pager_->pointerAt(page_->bar)); break;
  }
  return Step::Next;
}

Browse::Step Browse::handle(int field, Key k) {
  if (field == hiddenFirst_) {
    // This Esc leaves at once, without asking the leave callback as F10 does.
    if (k == Key::Esc && s_.escLeaves) {
      requestCode = savedRequest_;
      return Step::Leave;
    }
    return Step::Next;
  }
  if (field == locatorEntry_) {
    // A text typed into the locator entry itself is looked up as when typed on the list.
    locator_ = fields_.text(locatorEntry_).substr(0, std::size_t(s_.locator->size));
    if (!locator_.empty()) locate();
    return Step::Next;
  }
  if (field == hiddenBefore_) {
    if (!locatorEntry_) return Step::Next;
    // Passing through this field starts a new search text.
    locator_.clear();
    if (k == (s_.upToLocator ? Key::Up : Key::Esc)) {
      fields_.setText(locatorEntry_, "");
      fields_.select(locatorEntry_);
      screen().hideCursor();
    } else {
      screen().showCursor(s_.locator->row, s_.locator->col);
    }
    return Step::Next;
  }
  if (field == listField_) {
    Step st = listKey(k);
    if (st == Step::Leave) return st;
    // Runs after listKey(), so the pager sees a typed character before the locator searches with
    // it.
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
    if (requestCode == kRequestDone) formDone(kRequestAdd, 0);
    return Step::Next;
  }
  const bool lookup = savedRequest_ == kRequestLookup;
  const bool enter = k == Key::Enter || (k == Key::F2 && s_.f2Selects);
  const bool del = k == Key::Del && s_.remove && s_.form;
  if (!(enter && (lookup || s_.enter != EnterMode::Nothing)) && !del) {
    pager_->key(k);
    return Step::Next;
  }
  if (Status st = readHighlighted(); !st) {
    // The record is gone (another station): never act on another record.
    console::beep();
    if (s_.lost) s_.lost(*this, st);
    if (s_.memory) pager_->reload(0);
    else pager_->refill();
    return Step::Next;
  }
  if (s_.mayAct && s_.mayAct(*this, k) == Act::Drop) return Step::Next;
  if (enter && (lookup || s_.enter == EnterMode::Pick)) {
    requestCode = kRequestDone;
    return Step::Leave;
  }
  if (enter && (s_.enter == EnterMode::Nothing || !s_.form)) return Step::Next;
  const Request request = enter ? kRequestChange : kRequestDelete;
  const RecPtr before = f.pointer();
  requestCode = request;
  s_.form();
  if (requestCode == kRequestDone) formDone(request, before);
  return Step::Next;
}

// The form did its work: show the page again, the bar on the record concerned.
void Browse::formDone(Request request, RecPtr before) {
  // A deleted record has no pointer to return to, so 0 is passed.
  pager_->formDone(request, before, request == kRequestDelete ? 0 : s_.file->pointer());
}

std::size_t Browse::highlighted() const { return pager_->positionAt(page_->bar); }

Status Browse::readHighlighted() {
  const RecPtr p = pager_->pointerAt(page_->bar);
  // A line without a record yields the same kind of failure as a failed read, so listKey() needs
  // one path for both.
  if (p == 0) return Status(kRecordNotFound, s_.file->name() + ": the highlighted record is not there");
  return s_.file->getByPointer(p);
}

// ---- the locator -------------------------------------------------------------

void Browse::locatorKey(Key k) {
  const Locator& at = *s_.locator;
  if (isPrintable(k)) {
    // Characters beyond the size are dropped: with size 3, typing SMIT keeps SMI, and the cursor
    // stays on the third cell.
    if (int(locator_.size()) < at.size) locator_ += charOf(k);
  } else if (k == Key::Backspace) {
    if (!locator_.empty()) locator_.pop_back();
  } else {
    locator_.clear();
  }
  fields_.setText(locatorEntry_, locator_);
  screen().showCursor(at.row, at.col + std::min(int(locator_.size()), at.size - 1));
  // Erasing the last character starts no search, so the bar stays where it is.
  if (!locator_.empty()) locate();
}

// The table's own keys and F10 on the list do not reach the field pass: they
// clear the locator here, the cursor at its start while the list has the focus.
void Browse::clearLocator() {
  if (!locatorEntry_) return;
  locator_.clear();
  fields_.setText(locatorEntry_, "");
  if (listHasFocus()) screen().showCursor(s_.locator->row, s_.locator->col);
}

void Browse::locate() {
  // Only the copy loses its trailing blanks: after "DE " the search uses "DE", while locator_
  // keeps the blank so that a following L gives "DE L".
  std::string text = locator_;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  pager_->locate(text);
}

}  // namespace kvt
