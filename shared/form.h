// The update form: every screen that adds, changes or deletes one record. A form
// procedure opens its window, paints its layout, declares the form as one table
// of field rows in a Form::Setup (place, picture or menu, the member of the
// record it edits, an optional check) and calls run(). The engine does the rest:
//  1. Fields, numbered by the engine in this order: a hidden first field, the
//     data fields of the table, the pause, a hidden save field, and the delete
//     confirmation (an empty pause) when the form deletes. Callers name a field
//     by its record member (id(), select(), refuse(), show()). The hidden first
//     field passes every key but Esc on: the key (Enter, a letter, an arrow) acts
//     on the field after it as if pressed there, so no first key is lost.
//  2. Called with the request code 1 (add), 2 (change) or 3 (delete) and the
//     record in the buffer. It leaves the code 0 when it has written the record
//     (the buffer then holds the record written, the file's current record is
//     that record); any other way out (F10, Esc) leaves the code as it was.
//  3. Before every key: the entries move into the record, the display-only items
//     are recomputed (refresh) and the message line shows, centred, in the
//     title. After the first key the message line becomes the form's text for the
//     request code, so until then an add or a change shows what the previous
//     form left; a delete shows its own text ("Press Enter to Delete") at once.
//  4. The field pass: the field the key ended, or with F2 every field from there
//     to the last, so F2 confirms the whole form. A data field's check that fails
//     stops the pass (refuse() beeps and puts the cursor back on the field). The
//     pause goes on with Enter or F2 only; then the record is saved. Every way
//     out of a field runs its check: Enter, Tab, Down, F2, and Up and Shift-Tab
//     too (passed, the cursor goes back a field; a lookup is not offered then,
//     and a check that stays on its field without a refusal, stayOnField(),
//     lets the cursor go back as well). A text its picture refuses cannot be
//     left at all (accept.h rule 5), nor taken by the form's function keys:
//     the engine beeps, the cursor stays on the field and nothing is written;
//     only F10 and Esc leave then, without writing. The checks that guard the books
//     are also marked recheckAtSave() and run again, in field order, before the
//     save, for the fields the user never reached.
//  5. A delete shows the record and waits on the confirmation: Enter or F2
//     deletes (the first key of the form already counts), any other key beeps.
//     A record another station deleted meanwhile counts as deleted.
//  6. The save of a change holds the record and reads it again: when it is gone
//     the change becomes an add; when the form's mayWrite step answers Refuse,
//     the hold is released, the refused step tells the user why and the form
//     returns without writing. The change check compares only the form's own fields:
//     those a field of the form edits and those the form's steps changed. When
//     another station changed one of them, the message is "CHANGED BY ANOTHER
//     STATION", the other station's record is shown and nothing is written.
//     The other fields (an account's totals that billing changes meanwhile) are
//     no conflict: they are written as the file holds them at the save. A
//     delete holds and reads again the same way (mayWrite included) but is not
//     compared.
//  7. A failed write keeps the form open with what was typed; nothing is half
//     written, so the user can save again or leave with F10. A duplicate key
//     shows "CREATES DUPLICATE KEY" with the cursor on the form's first field of
//     the key another record has (a form's duplicate step may take its own
//     path and answer Done). Any other failure shows the store's text in the title, or, when it
//     is longer than the title, whole on row 24 until a key is pressed (a form's
//     failedWrite step may tell it its own way); the cursor goes to the pause, or
//     to the first data field of a form without a pause. Only a form set to
//     OnWriteFailure::StopProgram ends the program with the store's text instead.
//  8. saveNow() writes the record from the middle of the form: the first save of
//     a new record adds it, every later save (and the final one) rewrites the
//     record written; the final save then skips the comparison with the start
//     copy. A form left with F10 or Esc after such a save leaves the code 0 with
//     the record as it was last written in the buffer.
//  9. uniqueKey() refuses a value of a unique key that another record has, with
//     "CREATES DUPLICATE KEY"; the buffer keeps the form's values.
// 10. Every step of a form receives the engine (Form&): no screen keeps a pointer
//     to its own form.
// 11. The form writes what the user changed and keeps the rest: an entry whose
//     text the user did not change keeps the record's value exactly (accept.h
//     rule 5), and a choice whose value is none of its items shows no item and
//     keeps the value until the user chooses one.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/screen/accept.h"
#include "runtime/store/store.h"

namespace kvt {

class Form;
enum class FormCheck { Next, Stop };

// The offset of a member in its record struct.
template <class R, class T>
std::size_t memberOffset(T R::*member) {
  static const R probe{};
  return std::size_t(reinterpret_cast<const char*>(&(probe.*member)) - reinterpret_cast<const char*>(&probe));
}

// One data field of a form's table: where it is, how it edits, and the member of
// the record it edits. Texts go to text pictures and text blocks; numbers (a
// decimal's scaled value, a date's day number) to number, pattern and date
// pictures. A member may be the record's memo.
class FormField {
 public:
  using Check = std::function<FormCheck(Form&, Key)>;

  template <class R, class T>
  static FormField entry(int row, int col, Picture picture, T R::*member, Attr attr, EntryOptions options = {}) {
    FormField f(Kind::Entry, &R::layout(), memberOffset(member));
    f.row_ = row;
    f.col_ = col;
    f.picture_ = std::move(picture);
    f.attr_ = attr;
    f.options_ = options;
    return f;
  }
  // A menu whose items stand for the codes of a member: item n stores the n-th
  // character of codes (a number member: its digit). A value that is none of the
  // codes (a blank) shows no item chosen and is kept until the user chooses one.
  template <class R, class T>
  static FormField choice(std::vector<MenuItem> items, std::string_view codes, T R::*member, Attr normal,
                          Attr highlight) {
    if (codes.size() != items.size()) throw std::logic_error("a choice needs one code per item");
    FormField f(Kind::Choice, &R::layout(), memberOffset(member));
    f.items_ = std::move(items);
    f.codes_ = std::string(codes);
    f.attr_ = normal;
    f.attr2_ = highlight;
    return f;
  }
  // A menu whose items stand for their own texts: the chosen item's text is
  // stored in the text member. A value that is none of the texts (a blank) shows
  // no item chosen and is kept until the user chooses one.
  template <class R, class T>
  static FormField choiceText(std::vector<MenuItem> items, T R::*member, Attr normal, Attr highlight) {
    FormField f(Kind::Choice, &R::layout(), memberOffset(member));
    f.items_ = std::move(items);
    f.byText_ = true;
    f.attr_ = normal;
    f.attr2_ = highlight;
    return f;
  }
  // A block of rows x cols characters (a memo, or a long text member).
  template <class R, class T>
  static FormField text(int top, int left, int rows, int cols, T R::*member, Attr attr) {
    FormField f(Kind::Text, &R::layout(), memberOffset(member));
    f.row_ = top;
    f.col_ = left;
    f.rows_ = rows;
    f.cols_ = cols;
    f.attr_ = attr;
    return f;
  }

  // An entry bound to a text variable of the procedure instead of a member of
  // the record (a name looked up from a code the record holds): the form shows
  // the variable and moves the entry back into it before every key, but never
  // writes it to the file. Callers name it by the variable's address.
  template <std::size_t N>
  static FormField variable(int row, int col, Picture picture, Str<N>* var, Attr attr) {
    FormField f(Kind::Variable, nullptr, 0);
    f.row_ = row;
    f.col_ = col;
    f.picture_ = std::move(picture);
    f.attr_ = attr;
    f.var_ = var;
    f.getVar_ = [var] { return var->str(); };
    f.setVar_ = [var](std::string_view text) { *var = text; };
    return f;
  }

  // The field's check, run when the field completes and in an F2 pass.
  FormField& check(Check c) {
    check_ = std::move(c);
    return *this;
  }
  // A choice laid out in columns items a row (accept.h: Up and Down go a row).
  FormField& columns(int n) {
    columns_ = n;
    return *this;
  }
  // The check runs again before the save, however the field was left (rule 4).
  FormField& recheckAtSave() {
    recheck_ = true;
    return *this;
  }

 private:
  friend class Form;
  enum class Kind { Entry, Choice, Text, Variable };
  FormField(Kind kind, const Layout* layout, std::size_t offset) : kind_(kind), layout_(layout), offset_(offset) {}

  Kind kind_;
  const Layout* layout_;
  std::size_t offset_;
  int row_ = 0, col_ = 0, rows_ = 0, cols_ = 0;
  std::optional<Picture> picture_;
  Attr attr_, attr2_;
  EntryOptions options_;
  std::vector<MenuItem> items_;
  std::string codes_;
  Check check_;
  bool recheck_ = false;
  bool byText_ = false;  // a choice that stores its item's text
  int columns_ = 1;
  const void* var_ = nullptr;
  std::function<std::string()> getVar_;
  std::function<void(std::string_view)> setVar_;
};

class Form {
 public:
  using Check = FormCheck;
  enum class OnWriteFailure { StopProgram, Stay };
  // What a step that may take over a key or a failure answers: it has done all
  // there is to do (Done), or the engine goes on as without the step (PassOn).
  enum class Handled { Done, PassOn };
  // What mayWrite answers at the save: write the record (Go), or write nothing
  // and return (Refuse).
  enum class Write { Go, Refuse };

  // A text at a place: the pause and the delete confirmation.
  struct Prompt {
    int row = 0, col = 0;
    std::string text{};
    Attr attr{};
  };

  struct Setup {
    RecordFile* file = nullptr;
    // The message line's texts for an add, a change and a delete.
    std::string addText{}, changeText{}, deleteText = "Press Enter to Delete";
    int titleRow = 1, titleCol = 1;
    Attr titleAttr{};
    // The data fields, in field order (rule 1).
    std::vector<FormField> fields{};
    Prompt pause{};
    // The delete confirmation, for forms that delete.
    std::optional<Prompt> confirm{};
    // After the copy of the record is taken, before the fields are shown.
    std::function<void(Form&)> start{};
    // Recomputes the display-only items (looked-up names) before every key.
    std::function<void(Form&)> refresh{};
    // The form's function keys. Done: the key is done; PassOn sends it on
    // through the message step and the field pass like any other key.
    std::vector<Key> ownKeys{};
    std::function<Handled(Form&, Key)> ownKey{};
    // The save of a change or a delete, after the hold and the re-read, with the
    // record as it is in the file in the buffer: Refuse writes nothing and the
    // form returns, the request code as it was (a record the form must not
    // touch any more, such as a transaction billed meanwhile). It runs while the
    // record is held, so it never waits for the user: `refused` tells why, after
    // the hold is released.
    std::function<Write(Form&)> mayWrite{};
    std::function<void(Form&)> refused{};
    // A write the store refused as a duplicate key, the hold ended and the
    // form's values in the buffer: Done when the step has told the user and
    // placed the cursor itself; PassOn leaves it to the engine (rule 7).
    std::function<Handled(Form&)> duplicate{};
    OnWriteFailure onWriteFailure = OnWriteFailure::Stay;
    // A form without the pause: the last data field completed leads straight
    // into the save; a failed write puts the cursor on the first data field.
    bool withPause = true;
    // A failed write (not a duplicate key) of a form that stays: tells the user
    // in place of the engine's title or row 24 (an error window that waits for a
    // key); the message line holds the store's text.
    std::function<void(Form&, const Status&)> failedWrite{};
  };

  // REQUIRES: a file; every field bound to a field or the memo of its layout.
  explicit Form(Setup setup);
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  void run();

  // The field number of the member's field. REQUIRES: a field edits it.
  template <class R, class T>
  int id(T R::*member) const {
    return idAt(&R::layout(), memberOffset(member));
  }
  // The field number of a variable's field. REQUIRES: a field shows it.
  int id(const void* var) const;
  int pauseField() const { return pause_; }
  int confirmField() const { return confirm_; }

  // Services for checks.
  template <class R, class T>
  void select(T R::*member) {
    fields_.select(id(member));
  }
  // The field the next key goes to (a field number, such as pauseField()).
  void selectField(int n) { fields_.select(n); }
  // Shows a variable's value in its field, after a check changed it.
  void show(const void* var) { loadField(bindingAt(id(var))); }
  // Beep, back to the field (the field being checked), stop the pass.
  Check refuse() { return refuse(checking_); }
  template <class R, class T>
  Check refuse(T R::*member) {
    return refuse(id(member));
  }
  // Back to the field being checked without a beep (a lookup left without a
  // pick); stops the pass.
  Check stayOnField() {
    fields_.select(checking_);
    stayed_ = true;
    return Check::Stop;
  }
  // Shows the record's value of the member in its field, after a check changed it.
  template <class R, class T>
  void show(T R::*member) {
    loadField(bindingAt(id(member)));
  }
  // True when no other record has the buffer's value of the unique key.
  // Otherwise "CREATES DUPLICATE KEY", a beep, back to the field being checked;
  // the caller stops the pass.
  bool uniqueKey(FileKey key);
  // True when another record than the one edited has the buffer's value of the
  // key. The buffer keeps the form's values, the edited record stays current.
  bool otherHasKey(FileKey key);
  // Calls a lookup table with the request code 4; true when a record was picked
  // (it is in the lookup file's buffer). The request code is put back. While a
  // field is left with Up or Shift-Tab no table opens: false (rule 4).
  static bool lookup(const std::function<void()>& table);
  // Writes the record now (rule 8). A failed write is told on the message line
  // with a beep; the form goes on with what was typed.
  Status saveNow();
  // The record as the form started, or as it last wrote it.
  template <class R>
  R startCopy() const {
    if (&R::layout() != &s_.file->layout()) throw std::logic_error("not the record of " + s_.file->name());
    R r;
    std::memcpy(static_cast<void*>(&r), copy_.data(), sizeof r);
    return r;
  }

 private:
  enum class Pass { Next, Stop, Return };
  struct Binding {
    int field;
    const FormField* row;
    int recordField;  // -1: the memo, -2: a variable of the procedure
  };

  int idAt(const Layout* layout, std::size_t offset) const;
  const Binding& bindingAt(int field) const;
  Check refuse(int field);
  void loadField(const Binding& b);
  void load();
  void store();
  Pass handle(int field, Key k);
  Pass save();
  Pass recheck();
  Pass writeFailed(const Status& failed);
  void tellFailure(const std::string& text);
  int duplicatedKeyField();
  void leaveAfterOwnWrites();
  void showTitle();
  const std::string& textFor(Short request) const;
  std::vector<char> snapshot() const;                               // the record buffer's bytes
  bool formsField(int field, const std::vector<char>& mine) const;  // -1: the memo
  bool changedMeanwhile(const std::vector<char>& mine) const;
  void mergeInto(const std::vector<char>& mine);

  Setup s_;
  Fields fields_;
  std::vector<Binding> bindings_;
  int pause_ = 0, save_ = 0, confirm_ = 0;
  int checking_ = 0;         // the data field whose check runs
  bool ownWrites_ = false;   // saveNow() wrote the record
  bool stayed_ = false;      // the pass stopped through stayOnField()
  static bool leavingBack_;  // a check runs for a field left with Up or Shift-Tab
  RecPtr savedPointer_ = 0;
  std::vector<char> copy_;
};

}  // namespace kvt
