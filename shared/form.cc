// The update-form engine.
#include "shared/form.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "runtime/screen/console.h"
#include "runtime/screen/screen.h"
#include "shared/look.h"
#include "shared/program.h"

namespace kvt {
namespace {

std::string_view trimmedRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

bool Form::leavingBack_ = false;

Form::Form(Setup setup) : s_(std::move(setup)) {
  if (!s_.file) throw std::logic_error("a form needs its file");
  const Layout& layout = s_.file->layout();
  // The first key goes on to the field after the hidden first one (rule 1).
  fields_.hidden(true);
  fields_.reportBack();
  for (const FormField& row : s_.fields) {
    if (row.kind_ == FormField::Kind::Variable) {
      bindings_.push_back({fields_.entry(row.row_, row.col_, *row.picture_, row.attr_, row.options_), &row, -2});
      continue;
    }
    if (row.layout_ != &layout) throw std::logic_error("a field of the form is not in " + s_.file->name());
    int recordField = -1;
    for (std::size_t i = 0; i < layout.fields.size(); ++i)
      if (layout.fields[i].offset == row.offset_) recordField = int(i);
    if (recordField < 0 && !(layout.memo && layout.memo->offset == row.offset_))
      throw std::logic_error("a field of the form edits no field of " + s_.file->name());
    int n = 0;
    switch (row.kind_) {
      case FormField::Kind::Entry: n = fields_.entry(row.row_, row.col_, *row.picture_, row.attr_, row.options_); break;
      case FormField::Kind::Choice: n = fields_.menu(row.items_, row.attr_, row.attr2_, row.columns_); break;
      case FormField::Kind::Text: n = fields_.textBlock(row.row_, row.col_, row.rows_, row.cols_, row.attr_); break;
      case FormField::Kind::Variable: break;
    }
    bindings_.push_back({n, &row, recordField});
  }
  if (s_.withPause) pause_ = fields_.pause(s_.pause.row, s_.pause.col, s_.pause.text, s_.pause.attr);
  save_ = fields_.hidden();
  if (s_.confirm) confirm_ = fields_.pause(s_.confirm->row, s_.confirm->col, s_.confirm->text, s_.confirm->attr);
}

int Form::idAt(const Layout* layout, std::size_t offset) const {
  for (const Binding& b : bindings_)
    if (b.recordField != -2 && b.row->layout_ == layout && b.row->offset_ == offset) return b.field;
  throw std::logic_error("no field of the form edits that member of " + s_.file->name());
}

int Form::id(const void* var) const {
  for (const Binding& b : bindings_)
    if (b.recordField == -2 && b.row->var_ == var) return b.field;
  throw std::logic_error("no field of the form shows that variable");
}

const Form::Binding& Form::bindingAt(int field) const {
  for (const Binding& b : bindings_)
    if (b.field == field) return b;
  throw std::logic_error("field " + std::to_string(field) + " is no data field of the form");
}

// ---- moving values between the record and the fields -------------------------

void Form::loadField(const Binding& b) {
  const Layout& layout = s_.file->layout();
  const void* rec = s_.file->buffer();
  if (b.recordField == -2) {
    fields_.setText(b.field, b.row->getVar_());
    return;
  }
  if (b.recordField < 0) {
    fields_.setText(b.field, layout.memo->getText(rec));
    return;
  }
  const FieldDesc& d = layout.fields[std::size_t(b.recordField)];
  if (b.row->kind_ == FormField::Kind::Choice && b.row->byText_) {
    const std::string_view value = trimmedRight(d.getText(rec));
    int item = 0;  // none: the record keeps its value until an item is chosen
    for (std::size_t i = 0; i < b.row->items_.size(); ++i)
      if (trimmedRight(b.row->items_[i].text) == value) item = int(i) + 1;
    fields_.setChoice(b.field, item);
  } else if (b.row->kind_ == FormField::Kind::Choice) {
    const std::string code =
        d.isText() ? std::string(d.getText(rec).substr(0, 1)) : std::string(1, char('0' + d.getInt(rec)));
    const std::size_t at = code.empty() ? std::string::npos : b.row->codes_.find(code);
    fields_.setChoice(b.field, at != std::string::npos ? int(at) + 1 : 0);
  } else if (d.isText()) {
    fields_.setText(b.field, d.getText(rec));
  } else {
    fields_.setNumber(b.field, d.getInt(rec));
  }
}

void Form::load() {
  for (const Binding& b : bindings_) loadField(b);
  fields_.showAll();
}

void Form::store() {
  const Layout& layout = s_.file->layout();
  void* rec = s_.file->buffer();
  for (const Binding& b : bindings_) {
    if (b.recordField == -2) {
      b.row->setVar_(fields_.text(b.field));
      continue;
    }
    if (b.recordField < 0) {
      layout.memo->setText(rec, fields_.text(b.field));
      continue;
    }
    const FieldDesc& d = layout.fields[std::size_t(b.recordField)];
    if (b.row->kind_ == FormField::Kind::Choice && fields_.choice(b.field) == 0) {
      continue;  // unchosen: the record keeps its value
    } else if (b.row->kind_ == FormField::Kind::Choice && b.row->byText_) {
      d.setText(rec, b.row->items_[std::size_t(fields_.choice(b.field) - 1)].text);
    } else if (b.row->kind_ == FormField::Kind::Choice) {
      const char code = b.row->codes_[std::size_t(fields_.choice(b.field) - 1)];
      if (d.isText()) d.setText(rec, std::string_view(&code, 1));
      else d.setInt(rec, code - '0');
    } else if (d.isText()) {
      d.setText(rec, fields_.text(b.field));
    } else if (!d.setInt(rec, fields_.number(b.field))) {
      // Beyond the record field's range (the picture allows more): the record keeps its value.
      fields_.setNumber(b.field, d.getInt(rec));
    }
  }
}

// ---- the loop ----------------------------------------------------------------

const std::string& Form::textFor(Short request) const {
  static const std::string none;
  switch (request) {
    case kRequestAdd: return s_.addText;
    case kRequestChange: return s_.changeText;
    case kRequestDelete: return s_.deleteText;
    default: return none;
  }
}

void Form::showTitle() { screen().center(s_.titleRow, s_.titleCol, 30, messageLine.trimmed(), s_.titleAttr); }

void Form::run() {
  RecordFile& f = *s_.file;
  screen().hideCursor();
  copy_ = snapshot();
  ownWrites_ = false;
  if (s_.start) s_.start(*this);
  savedPointer_ = requestCode == kRequestAdd ? 0 : f.pointer();
  load();
  fields_.select(1);
  // A delete asks for its confirmation from the start (rule 3).
  if (requestCode == kRequestDelete) messageLine = s_.deleteText;
  for (;;) {
    store();
    if (s_.refresh) s_.refresh(*this);
    showTitle();
    fields_.clearAlerts();
    fields_.alert(Key::F2);
    fields_.alertLeaving(Key::F10);
    for (Key k : s_.ownKeys) fields_.alert(k);
    const Key k = fields_.accept();
    // Up from a field: its check runs as on a completion; passed, the cursor
    // goes to the field before it.
    const int backTo = fields_.leftBack() ? fields_.current() : 0;
    if (k == Key::F10) return leaveAfterOwnWrites();
    store();
    const bool own = std::find(s_.ownKeys.begin(), s_.ownKeys.end(), k) != s_.ownKeys.end();
    if (own && s_.ownKey && s_.ownKey(*this, k) == Handled::Done) continue;
    messageLine = textFor(requestCode);
    const int from = fields_.field();
    const int to = k == Key::F2 ? fields_.count() : from;
    Pass p = Pass::Next;
    stayed_ = false;
    {
      struct Back {
        explicit Back(bool on) { leavingBack_ = on; }
        ~Back() { leavingBack_ = false; }
      } back(backTo != 0);
      for (int n = from; n <= to && p == Pass::Next; ++n) {
        p = handle(n, k);
        // A pause or confirmation that goes on leads straight into the save.
        if (p == Pass::Next && (n == pause_ || n == confirm_)) p = save();
      }
    }
    // Going back, only a refusal keeps the cursor on the field: a lookup is not
    // offered (the field is checked again on the way forward).
    if (backTo != 0 && (p == Pass::Next || (p == Pass::Stop && stayed_))) fields_.select(backTo);
    // The hidden save field takes no key: reaching it saves.
    if (p == Pass::Next && fields_.current() == save_) p = save();
    if (p == Pass::Return) return;
  }
}

// Leaving without the save: after saveNow() the record as last written is what
// the form did (rule 8).
void Form::leaveAfterOwnWrites() {
  if (!ownWrites_) return;
  if (s_.file->getByPointer(savedPointer_)) requestCode = kRequestDone;
}

Form::Pass Form::handle(int n, Key k) {
  const bool goOn = k == Key::Enter || k == Key::F2;
  if (n == 1) {
    if (k == Key::Esc) {
      leaveAfterOwnWrites();
      return Pass::Return;
    }
    if (requestCode == kRequestDelete && confirm_) {
      // F2 (alerted, so it does not go on to the confirmation) confirms at once.
      if (k == Key::F2) return save();
      fields_.select(confirm_);
      return Pass::Stop;
    }
    return Pass::Next;
  }
  if (n == pause_ || n == confirm_) {
    if (goOn) return Pass::Next;
    console::beep();
    fields_.select(n);
    return Pass::Stop;
  }
  if (n == save_) return save();
  const Binding& b = bindingAt(n);
  if (!b.row->check_) return Pass::Next;
  checking_ = n;
  return b.row->check_(*this, k) == Check::Next ? Pass::Next : Pass::Stop;
}

// ---- saving ------------------------------------------------------------------

// Rule 4: the checks that guard the books, again, whichever way their fields
// were left. A refusal stops the save on its field.
Form::Pass Form::recheck() {
  for (const Binding& b : bindings_) {
    if (!b.row->recheck_ || !b.row->check_) continue;
    checking_ = b.field;
    if (b.row->check_(*this, Key::Enter) == Check::Stop) return Pass::Stop;
  }
  return Pass::Next;
}

Form::Pass Form::save() {
  if (requestCode != kRequestDelete && recheck() == Pass::Stop) return Pass::Stop;
  RecordFile& f = *s_.file;
  // A new record the form has written already is rewritten like a change.
  Short op = requestCode == kRequestAdd && ownWrites_ ? Short(kRequestChange) : requestCode;
  if (op == kRequestChange || op == kRequestDelete) {
    Status held = f.hold();
    if (!held) {
      // Another station kept the file too long: nothing is written, the user may try again.
      messageLine = held.text();
      console::beep();
      return Pass::Stop;
    }
    const std::vector<char> mine = snapshot();
    Status again = f.getByPointer(savedPointer_);
    if (again.isNotFound()) {
      if (op == kRequestDelete) {
        // Already gone: what the user asked for is done.
        f.release();
        requestCode = kRequestDone;
        return Pass::Return;
      }
      op = kRequestAdd;
      if (!ownWrites_) requestCode = kRequestAdd;
    } else if (!again) {
      f.release();
      std::memcpy(f.buffer(), mine.data(), mine.size());
      return writeFailed(again);
    } else if (s_.mayWrite && s_.mayWrite(*this) == Write::Refuse) {
      f.release();
      if (s_.refused) s_.refused(*this);
      return Pass::Return;
    } else if (op == kRequestChange && !ownWrites_ && changedMeanwhile(mine)) {
      f.release();
      messageLine = "CHANGED BY ANOTHER STATION";
      fields_.select(2);
      console::beep();
      copy_ = snapshot();
      load();
      return Pass::Stop;
    }
    if (op == kRequestChange && !ownWrites_) mergeInto(mine);
    else if (op != kRequestDelete) std::memcpy(f.buffer(), mine.data(), mine.size());
  }
  if (op != kRequestDelete) store();
  Status w = op == kRequestAdd ? f.add() : op == kRequestChange ? f.put() : f.del();
  if (!w) {
    if (f.held()) f.release();
    return writeFailed(w);
  }
  if (op == kRequestAdd) savedPointer_ = f.pointer();
  copy_ = snapshot();
  requestCode = kRequestDone;
  return Pass::Return;
}

// Rule 7: a failed write keeps the form open with what was typed (unless the
// form is set to stop the program). A duplicate key puts the cursor on the key's
// first field; any other failure shows the store's text.
Form::Pass Form::writeFailed(const Status& failed) {
  if (failed.isDuplicateKey()) {
    if (s_.duplicate && s_.duplicate(*this) == Handled::Done) return Pass::Stop;
    messageLine = "CREATES DUPLICATE KEY";
    console::beep();
    fields_.select(duplicatedKeyField());
    return Pass::Stop;
  }
  if (s_.onWriteFailure == OnWriteFailure::StopProgram) stopProgram(failed);
  if (s_.failedWrite) {
    // The form tells it its own way.
    messageLine = failed.text();
    console::beep();
    s_.failedWrite(*this, failed);
  } else {
    tellFailure(failed.text());
  }
  fields_.select(pause_ == 0 ? 2 : pause_);
  return Pass::Stop;
}

// The store's text: in the title when it fits, otherwise whole on row 24 until a
// key is pressed (the title then shows as much of it as fits).
void Form::tellFailure(const std::string& text) {
  messageLine = text;
  if (text.size() <= 30) {
    console::beep();
    return;
  }
  showTitle();
  look::notice(text.size() <= std::size_t(Screen::kCols) ? text : text.substr(0, std::size_t(Screen::kCols)));
}

// The first field of the form that edits a part of a unique key another record
// has the buffer's value of; the first data field when none can be told.
int Form::duplicatedKeyField() {
  const Layout& layout = s_.file->layout();
  for (std::size_t k = 0; k < layout.keys.size(); ++k) {
    if (!layout.keys[k].unique || !otherHasKey(FileKey(layout, int(k)))) continue;
    for (const Binding& b : bindings_)
      for (int part : layout.keys[k].fields)
        if (b.recordField == part) return b.field;
  }
  return 2;
}

Status Form::saveNow() {
  RecordFile& f = *s_.file;
  store();
  const std::vector<char> mine = snapshot();
  Status w;
  if (requestCode == kRequestAdd && !ownWrites_) {
    w = f.add();
  } else if (Status held = f.hold(); !held) {
    w = held;
  } else {
    Status again = f.getByPointer(savedPointer_);
    std::memcpy(f.buffer(), mine.data(), mine.size());
    if (again.isNotFound()) {
      w = f.add();
    } else if (!again) {
      f.release();
      w = again;
    } else {
      w = f.put();
    }
  }
  if (!w) {
    if (f.held()) f.release();
    std::memcpy(f.buffer(), mine.data(), mine.size());
    if (w.isDuplicateKey()) {
      messageLine = "CREATES DUPLICATE KEY";
      console::beep();
    } else {
      tellFailure(w.text());
    }
    return w;
  }
  savedPointer_ = f.pointer();
  ownWrites_ = true;
  copy_ = snapshot();
  return w;
}

// Rule 6: a field of the record is the form's when a field of the form edits it
// or the form's steps changed it; the others are the file's.
bool Form::formsField(int field, const std::vector<char>& mine) const {
  for (const Binding& b : bindings_)
    if (b.recordField == field) return true;
  const Layout& layout = s_.file->layout();
  if (field < 0) return layout.memo->getText(mine.data()) != layout.memo->getText(copy_.data());
  const FieldDesc& d = layout.fields[std::size_t(field)];
  return d.isText() ? d.getText(mine.data()) != d.getText(copy_.data())
                    : d.getInt(mine.data()) != d.getInt(copy_.data());
}

// The record in the buffer (as it is in the file now) differs from the start
// copy in a field that is the form's.
bool Form::changedMeanwhile(const std::vector<char>& mine) const {
  const Layout& layout = s_.file->layout();
  const void* now = s_.file->buffer();
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    const FieldDesc& d = layout.fields[i];
    const bool same = d.isText() ? d.getText(now) == d.getText(copy_.data()) : d.getInt(now) == d.getInt(copy_.data());
    if (!same && formsField(int(i), mine)) return true;
  }
  if (layout.memo && layout.memo->getText(now) != layout.memo->getText(copy_.data()) && formsField(-1, mine))
    return true;
  return false;
}

// The record to write: the form's fields from `mine`, the others as the file
// holds them now (in the buffer).
void Form::mergeInto(const std::vector<char>& mine) {
  const Layout& layout = s_.file->layout();
  void* now = s_.file->buffer();
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    if (!formsField(int(i), mine)) continue;
    const FieldDesc& d = layout.fields[i];
    if (d.isText()) d.setText(now, d.getText(mine.data()));
    else d.setInt(now, d.getInt(mine.data()));
  }
  if (layout.memo && formsField(-1, mine)) layout.memo->setText(now, layout.memo->getText(mine.data()));
}

std::vector<char> Form::snapshot() const {
  const char* rec = static_cast<const char*>(s_.file->buffer());
  return std::vector<char>(rec, rec + s_.file->layout().structSize);
}

Form::Check Form::refuse(int field) {
  console::beep();
  fields_.select(field);
  return Check::Stop;
}

bool Form::otherHasKey(FileKey key) {
  RecordFile& f = *s_.file;
  const std::vector<char> mine = snapshot();
  Status found = f.get(key);
  const bool other = found.ok() && f.pointer() != savedPointer_;
  if (savedPointer_ != 0) ignoreStatus(f.getByPointer(savedPointer_), "every write reads its record again in the hold");
  std::memcpy(f.buffer(), mine.data(), mine.size());
  return other;
}

bool Form::uniqueKey(FileKey key) {
  if (!otherHasKey(key)) return true;
  messageLine = "CREATES DUPLICATE KEY";
  refuse(checking_);
  return false;
}

bool Form::lookup(const std::function<void()>& table) {
  if (leavingBack_) return false;
  const Short saved = requestCode;
  requestCode = kRequestLookup;
  table();
  const bool picked = requestCode == kRequestDone;
  requestCode = saved;
  return picked;
}

}  // namespace kvt
