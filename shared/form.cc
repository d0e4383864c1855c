// The update-form engine.
#include "shared/form.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "runtime/console.h"
#include "runtime/screen.h"
#include "shared/program.h"

namespace kvt {

Form::Form(Setup setup) : s_(std::move(setup)) {
  if (!s_.file) throw std::logic_error("a form needs its file");
}

void Form::bind(int field, std::string_view recordField) { bindChoice(field, recordField, ""); }

void Form::bindChoice(int field, std::string_view recordField, std::string_view codes) {
  const int f = s_.file->layout().fieldIndex(recordField);
  if (f < 0) throw std::logic_error("no field " + std::string(recordField) + " in " + s_.file->name());
  bindings_.push_back({field, f, std::string(codes)});
}

void Form::load() {
  const Layout& layout = s_.file->layout();
  const void* rec = s_.file->buffer();
  for (const Binding& b : bindings_) {
    const FieldDesc& d = layout.fields[std::size_t(b.recordField)];
    if (!b.codes.empty()) {
      std::size_t at = b.codes.find(d.getText(rec).substr(0, 1));
      fields_.setChoice(b.field, at == std::string::npos ? 1 : int(at) + 1);
    } else if (d.isText()) {
      fields_.setText(b.field, d.getText(rec));
    } else {
      fields_.setNumber(b.field, d.getInt(rec));
    }
  }
  if (s_.load) s_.load();
  fields_.showAll();
}

void Form::store() {
  const Layout& layout = s_.file->layout();
  void* rec = s_.file->buffer();
  for (const Binding& b : bindings_) {
    const FieldDesc& d = layout.fields[std::size_t(b.recordField)];
    if (!b.codes.empty()) {
      const int c = fields_.choice(b.field);
      d.setText(rec, std::string_view(b.codes).substr(std::size_t(c - 1), 1));
    } else if (d.isText()) {
      d.setText(rec, fields_.text(b.field));
    } else if (!d.setInt(rec, fields_.number(b.field))) {
      // Beyond the record field's range (the picture allows more): the record keeps its value.
      fields_.setNumber(b.field, d.getInt(rec));
    }
  }
  if (s_.store) s_.store();
}

void Form::roles(int pause, int save, int confirm) {
  pause_ = pause;
  save_ = save;
  confirm_ = confirm;
}

const std::string& Form::textFor(Short request) const {
  static const std::string none;
  switch (request) {
    case kRequestAdd: return s_.addText;
    case kRequestChange: return s_.changeText;
    case kRequestDelete: return s_.deleteText;
    default: return none;
  }
}

void Form::showTitle() {
  screen().center(s_.titleRow, s_.titleCol, 30, messageLine.trimmed(), s_.titleAttr);
}

void Form::run() {
  if (save_ == 0) throw std::logic_error("a form needs its save field");
  RecordFile& f = *s_.file;
  screen().hideCursor();
  copy_ = snapshot();
  if (s_.start) s_.start();
  savedPointer_ = requestCode == kRequestAdd ? 0 : f.pointer();
  load();
  fields_.select(1);
  for (;;) {
    store();
    if (s_.refresh) s_.refresh();
    showTitle();
    fields_.clearAlerts();
    fields_.alert(Key::F2);
    fields_.alert(Key::F10);
    for (Key k : s_.ownKeys) fields_.alert(k);
    const Key k = fields_.accept();
    if (k == Key::F10) return;
    store();
    const bool own = std::find(s_.ownKeys.begin(), s_.ownKeys.end(), k) != s_.ownKeys.end();
    if (own && s_.ownKey && s_.ownKey(k)) continue;
    messageLine = textFor(requestCode);
    const int from = fields_.field();
    const int to = k == Key::F2 ? fields_.count() : from;
    Pass p = Pass::Next;
    for (int n = from; n <= to && p == Pass::Next; ++n) {
      p = handle(n, k);
      // A pause or confirmation that goes on leads straight into the save.
      if (p == Pass::Next && (n == pause_ || n == confirm_)) p = save();
    }
    // The hidden save field takes no key: reaching it saves.
    if (p == Pass::Next && fields_.current() == save_) p = save();
    if (p == Pass::Return) return;
  }
}

Form::Pass Form::handle(int n, Key k) {
  const bool goOn = k == Key::Enter || k == Key::F2;
  if (n == 1) {
    if (k == Key::Esc) return Pass::Return;
    if (requestCode == kRequestDelete && confirm_) {
      fields_.select(confirm_);
      return Pass::Stop;
    }
    return Pass::Next;
  }
  if (n == pause_) {
    if (goOn) return Pass::Next;
    console::beep();
    fields_.select(pause_);
    return Pass::Stop;
  }
  if (n == save_) return save();
  if (n == confirm_) {
    if (goOn) return Pass::Next;
    console::beep();
    fields_.select(confirm_);
    return Pass::Stop;
  }
  if (!s_.check) return Pass::Next;
  return s_.check(n, k) == Check::Next ? Pass::Next : Pass::Stop;
}

Form::Pass Form::save() {
  RecordFile& f = *s_.file;
  const Layout& layout = f.layout();
  const std::size_t size = layout.structSize;
  if (requestCode == kRequestChange || requestCode == kRequestDelete) {
    Status held = f.hold();
    if (!held) {
      // Another station kept the file too long: nothing is written, the user may try again.
      messageLine = held.text();
      console::beep();
      return Pass::Stop;
    }
    const std::vector<char> mine = snapshot();
    Status again = f.getByPointer(savedPointer_);
    if (again.code() == kRecordNotFound) {
      if (requestCode == kRequestDelete) {
        // Already gone: what the user asked for is done.
        f.release();
        requestCode = kRequestDone;
        return Pass::Return;
      }
      requestCode = kRequestAdd;
    } else if (!again) {
      f.release();
      stopProgram(again);
    } else if (s_.mayWrite && !s_.mayWrite()) {
      f.release();
      return Pass::Return;
    } else if (requestCode == kRequestChange && s_.compare && !layout.equal(f.buffer(), copy_.data())) {
      f.release();
      messageLine = "CHANGED BY ANOTHER STATION";
      fields_.select(firstDataField());
      console::beep();
      copy_ = snapshot();
      load();
      return Pass::Stop;
    }
    if (requestCode != kRequestDelete) std::memcpy(f.buffer(), mine.data(), size);
  }
  if (requestCode != kRequestDelete) store();
  Status w = requestCode == kRequestAdd ? f.add() : requestCode == kRequestChange ? f.put() : f.del();
  if (!w) {
    if (f.held()) f.release();
    if (s_.writeFailed && s_.writeFailed(w)) return Pass::Return;
    stopProgram(w);
  }
  if (requestCode == kRequestAdd) savedPointer_ = f.pointer();
  copy_ = snapshot();
  requestCode = kRequestDone;
  return Pass::Return;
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

bool Form::otherHasKey(int key) {
  RecordFile& f = *s_.file;
  const std::vector<char> mine = snapshot();
  Status found = f.getByKey(key);
  const bool other = found.ok() && f.pointer() != savedPointer_;
  if (savedPointer_ != 0) f.getByPointer(savedPointer_);
  std::memcpy(f.buffer(), mine.data(), mine.size());
  return other;
}

bool Form::uniqueKey(int key, int field) {
  if (!otherHasKey(key)) return true;
  messageLine = "CREATES DUPLICATE KEY";
  refuse(field);
  return false;
}

bool Form::lookup(const std::function<void()>& table) {
  const Short saved = requestCode;
  requestCode = kRequestLookup;
  table();
  const bool picked = requestCode == kRequestDone;
  requestCode = saved;
  return picked;
}

}  // namespace kvt
