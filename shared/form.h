// The update form: every screen that adds, changes or deletes one record. A form
// procedure opens its window, paints its layout, declares its fields on
// form.fields() in this order:
//     hidden first field, data fields..., pause, hidden save field,
//     delete confirmation (an empty pause; optional)
// names the last three with roles(), and calls run(). The engine does the rest:
//  1. Called with the request code 1 (add), 2 (change) or 3 (delete) and the
//     record in the buffer. It leaves the code 0 when it has written the record
//     (the buffer then holds the record written, the file's current record is
//     that record); any other way out (F10, Esc) leaves the code as it was.
//  2. Before every key: the entries move into the record (store), the display-only
//     items are recomputed (refresh) and the message line shows, centred, in the
//     title. After the first key the message line becomes the form's text for the
//     request code, so until then it shows what the previous form left.
//  3. The field pass: the field the key ended, or with F2 every field from there
//     to the last, so F2 confirms the whole form. A data field's check that fails
//     stops the pass (refuse() beeps and puts the cursor back on the field). The
//     pause goes on with Enter or F2 only; then the record is saved.
//  4. A delete shows the record and waits on the confirmation: Enter or F2
//     deletes, any other key beeps. A record another station deleted meanwhile
//     counts as deleted.
//  5. The save of a change holds the record and reads it again: when it is gone
//     the change becomes an add; when the form's mayWrite step refuses it, the
//     form returns without writing; when it differs from the copy the form
//     started from, the message is "CHANGED BY ANOTHER STATION", the other
//     station's record is shown and nothing is written. A delete holds and
//     reads again the same way (mayWrite included) but is not compared. A failed write stops the program
//     with the runtime's text (unless the form's writeFailed step takes it).
//  6. uniqueKey() refuses a value of a unique key that another record has, with
//     "CREATES DUPLICATE KEY"; the buffer keeps the form's values.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/accept.h"
#include "runtime/store.h"

namespace kvt {

class Form {
 public:
  enum class Check { Next, Stop };

  struct Setup {
    RecordFile* file = nullptr;
    // The message line's texts for an add, a change and a delete.
    std::string addText, changeText, deleteText = "Press Enter to Delete";
    int titleRow = 1, titleCol = 1;
    Attr titleAttr;
    // Steps of their own after the bound fields (bind) are loaded from the
    // record buffer and shown, or stored into it.
    std::function<void()> load, store;
    // Recomputes the display-only items (looked-up names) before every key.
    std::function<void()> refresh;
    // After the copy of the record is taken, before the fields are shown.
    std::function<void()> start;
    // The check of a data field, run when the field completes and in an F2 pass.
    std::function<Check(int field, Key k)> check;
    // The form's function keys. Returns true when the key is done; false sends
    // it on through the message step and the field pass like any other key.
    std::vector<Key> ownKeys;
    std::function<bool(Key)> ownKey;
    // Whether the save of a change compares the record with the copy the form
    // started from (a form that wrote the record itself meanwhile does not).
    bool compare = true;
    // The save of a change or a delete, after the hold and the re-read, with the
    // record as it is in the file in the buffer: false writes nothing and the
    // form returns, the request code as it was (a record the form must not
    // touch any more, such as a transaction billed meanwhile).
    std::function<bool()> mayWrite;
    // A failed add, rewrite or delete: return true when the form handled it
    // (the form then returns); unset, the program stops.
    std::function<bool(const Status&)> writeFailed;
  };

  explicit Form(Setup setup);

  Fields& fields() { return fields_; }
  // Names the pause, save and delete-confirmation fields (0: the form has none).
  void roles(int pause, int save, int confirm);
  // Binds a data field to a field of the record, by its name in the layout: the
  // form shows the record's value and moves the entry back into the record.
  // Texts go to text entries; numbers (a decimal's scaled value, a date's day
  // number) to number, pattern and date entries.
  void bind(int field, std::string_view recordField);
  // A menu whose items stand for the one-letter codes of a text field ("MF":
  // item 1 stores "M"); a code that is none of them shows item 1.
  void bindChoice(int field, std::string_view recordField, std::string_view codes);
  // The bound fields from the record buffer (shown), and back.
  void load();
  void store();
  int firstDataField() const { return 2; }

  void run();

  // Services for checks.
  Check refuse(int field);  // beep, back to the field, stop the pass
  // True when no other record has the buffer's value of the unique key.
  // Otherwise the message, a beep, back to the field; the caller stops the pass.
  bool uniqueKey(int key, int field);
  // True when another record than the one edited has the buffer's value of the
  // key. The buffer keeps the form's values, the edited record stays current.
  bool otherHasKey(int key);
  // Calls a lookup table with the request code 4; true when a record was picked
  // (it is in the lookup file's buffer). The request code is put back.
  static bool lookup(const std::function<void()>& table);
  RecPtr savedPointer() const { return savedPointer_; }
  // A form that writes the record itself before the save turns the comparison off.
  void compareOnSave(bool on) { s_.compare = on; }
  const std::vector<char>& copy() const { return copy_; }

 private:
  enum class Pass { Next, Stop, Return };
  Pass handle(int field, Key k);
  Pass save();
  void showTitle();
  const std::string& textFor(Short request) const;
  std::vector<char> snapshot() const;  // the record buffer's bytes

  struct Binding {
    int field;
    int recordField;
    std::string codes;  // menus only
  };

  Setup s_;
  Fields fields_;
  std::vector<Binding> bindings_;
  int pause_ = 0, save_ = 0, confirm_ = 0;
  RecPtr savedPointer_ = 0;
  std::vector<char> copy_;
};

}  // namespace kvt
