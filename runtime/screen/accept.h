// The accept engine: the numbered fields of one screen and the loop that edits
// them. Every screen of the suite declares its fields here and then repeats
//     key = fields.accept();   // edit until a field completes or an alerted key
//     switch (fields.field()) { ... }   // act, maybe fields.select(next)
//
// Rules of the engine (a screen procedure may rely on each of them):
//  1. Fields are numbered from 1 in the order they are declared. Display-only
//     items (titles, looked-up names) are not fields: the procedure writes them
//     on the screen itself.
//  2. accept() edits the current field. It returns when the field completes or
//     when an alerted key is pressed; field() and keycode() then tell which
//     field and which key. After a completion the next accept() edits the next
//     field (the last field is followed by the first), unless the procedure
//     calls select(n) before it. After an alerted key the field stays current.
//  3. Alerted keys (alert, clearAlerts) end the accept at once, on any field,
//     before the field sees them. Function keys that are not alerted do nothing.
//     A key alerted with alertLeaving() leaves the screen without its values
//     (F10 of a form): it ends the accept even on an entry whose text the
//     picture refuses (rule 5).
//  4. Esc that is not alerted makes field 1 current. When field 1 is hidden (as
//     on every screen of the suite) the accept returns at once with field 1 and
//     Esc; otherwise editing goes on in field 1.
//  5. Every way out of an entry takes its text into its value: the completing
//     keys (Enter, Tab, Down), Up and Shift-Tab, an alerted key. A text the
//     picture refuses cannot be left so: the engine beeps and the cursor stays
//     in the entry with the text as typed (a key alerted with alertLeaving()
//     and Esc leave anyway: the entry shows its value again, with a beep). A
//     text the user did not change (it reads as the value showed it) keeps the
//     value exactly, whatever the picture would read from the text: a date of
//     another century than the two-digit year's window, a number the picture
//     shows as '*'s or rounds, a text wider than the entry. The screen always
//     shows what the values hold once accept() has returned.
//  6. The idle procedure of the console runs while accept() waits for a key.
//  7. Field kinds:
//     - hidden: nothing shows; waits for one key and completes with it. A
//       printable key is also kept as type-ahead for the next accept(), so a
//       user who starts typing on a hidden first field types into the first
//       entry. A hidden field declared to pass every key on (a form's first
//       field) keeps every key it completes with as type-ahead, so the field
//       after it acts on the key as if it had been pressed there.
//     - entry: edits a value through a picture (picture.h) at a row and column.
//       The first printable key typed before any cursor movement replaces the
//       whole text. Left/Right, Home/End, Ctrl-Left/Ctrl-Right move; Backspace
//       and Del delete; Ins switches between overtype (the start state) and
//       insert. Pattern literals are skipped and always overtyped. Enter, Tab
//       and Down complete the field (rule 5). Up and Shift-Tab go back to the
//       previous field that is not hidden, without completing (none before it:
//       nothing happens); with reportBack() the accept returns then, field()
//       being the field left, keycode() the key, leftBack() true and the field
//       before it current, so that the procedure checks the field left as on a
//       completion.
//     - menu: items at their own rows and columns with hot letters. The chosen
//       item is always shown in the highlight attribute. The arrows move the
//       highlight (wrapping), Home/End go to the first/last item; Enter or Tab
//       completes with the highlighted item; an item's hot letter (either case)
//       chooses it and completes. The description of the highlighted item shows
//       on the description line while the menu is current (when any item of
//       the menu has one). Other keys beep.
//     - list: a rectangle of lines with a selection bar; one line may take
//       several screen rows, and the bar then covers all of them. Up and Down move the
//       bar inside the filled lines by themselves; Up on the first line, Down on
//       the last filled line and every other key complete the field with that
//       key, so the procedure scrolls, pages, adds or types a locator. The bar
//       is painted while the list is being accepted and removed when accept()
//       returns, so the procedure may redraw and scroll the lines freely.
//     - text: a block of rows x cols characters (a memo). Arrows move inside the
//       block, Enter goes to the start of the next line, Home/End to the start
//       and end of a line, PgUp/PgDn to the first/last line; printable keys
//       overtype (or insert, with Ins, within the line); Backspace and Del
//       delete within the line. Tab, Enter on the last line and Down on the last
//       line complete; Up on the first line goes back like an entry.
//     - pause: a text shown at a row and column; waits for one key and completes
//       with it (the procedure decides which keys go on).
//  8. The type-ahead key of rule 7 is used by the next accept() of the same
//     screen, before any key is read.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/screen/keys.h"
#include "runtime/screen/picture.h"
#include "runtime/screen/screen.h"

namespace kvt {

// Display-only items: a value written through a picture at a row and column
// (titles, looked-up names, totals). They are not fields; a procedure writes them
// again whenever the value may have changed.
void display(int row, int col, const Picture& picture, std::int64_t value, Attr attr);
void display(int row, int col, const Picture& picture, std::string_view text, Attr attr);

struct MenuItem {
  int row = 0, col = 0;     // screen position of the item's text
  std::string text;         // shown exactly, highlight covering all of it
  char hot = 0;             // hot letter (0: none); matched in either case
  std::string description;  // shown on the description line while highlighted
};

struct EntryOptions {
  bool upper = false;  // letters typed are made upper case
};

class Fields {
 public:
  enum class Kind { Hidden, Entry, Menu, List, Text, Pause };

  // Declarations; each returns the new field's number.
  // passEveryKey: the key the field completes with, whatever it is, is also the
  // next accept()'s first key (rule 7).
  int hidden(bool passEveryKey = false);
  int entry(int row, int col, Picture picture, Attr attr, EntryOptions options = {});
  // A menu laid out in `columns` items a row (item order runs along the rows):
  // Up and Down move the highlight a row, Left and Right an item.
  int menu(std::vector<MenuItem> items, Attr normal, Attr highlight, int columns = 1);
  // A list of `rows` lines; a line (one record) may take several screen rows.
  int list(int top, int left, int rows, int cols, Attr bar, int rowsPerLine = 1);
  int textBlock(int top, int left, int rows, int cols, Attr attr);
  int pause(int row, int col, std::string text, Attr attr);

  // Where menu descriptions show (default row 24, column 2, 78 wide, yellow on black).
  void setDescriptionLine(int row, int col, int width, Attr attr);

  void alert(Key k);
  void alertLeaving(Key k);  // rule 3
  void clearAlerts();
  bool alerted(Key k) const;
  bool leavesWithoutValues(Key k) const;
  // Up and Shift-Tab that go back from a field end the accept (rule 7, entry).
  void reportBack(bool on = true) { reportBack_ = on; }
  // The last accept() ended with Up or Shift-Tab going back from field().
  bool leftBack() const { return leftBack_; }

  // Edits the current field (rules 2 to 8) and returns the key that ended it.
  Key accept();
  int field() const { return field_; }
  Key keycode() const { return key_; }
  // The field the next accept() edits.
  void select(int n);
  int current() const { return current_; }
  int count() const { return int(fields_.size()); }
  Kind kind(int n) const { return at(n).kind; }

  // Values. Entries with a text picture and text blocks hold text; entries with
  // number, pattern and date pictures hold a number (picture.h says which).
  // Setting a value shows it; a field the user did not change gives back the
  // value set exactly (rule 5), also a text longer than the field.
  void setText(int n, std::string_view s);
  std::string text(int n) const;
  void setNumber(int n, std::int64_t v);
  std::int64_t number(int n) const;
  // The entry's edit text as it stands on the screen.
  std::string editText(int n) const;
  // Menu: the chosen item (1-based; 0: none chosen yet, no item highlighted, an
  // arrow goes to item 1 and Enter completes with none). List: the bar line
  // (1-based).
  void setChoice(int n, int c);
  int choice(int n) const;
  // List: how many lines hold a record (the bar stays within them; at least 1).
  void setLines(int n, int filled);
  int lines(int n) const;

  // Draws field n (all fields) from its value. Lists draw nothing of their own.
  void show(int n);
  void showAll();

 private:
  struct Field {
    Kind kind = Kind::Hidden;
    int row = 0, col = 0, rows = 0, cols = 0;
    Attr attr, attr2;
    std::optional<Picture> picture;
    EntryOptions options;
    std::string edit;       // entry: the edit text; text block: rows*cols chars
    std::string shown;      // the edit text as the value showed it (rule 5)
    std::string textValue;  // entry with a text picture; text block: the text set
    std::int64_t numberValue = 0;
    std::vector<MenuItem> items;
    int menuColumns = 1;  // menu: items a row
    int choice = 1;       // menu item or list bar line
    int filled = 0;       // list lines filled
    int lineRows = 1;     // list: screen rows of one line
    std::string pauseText;
    bool passEveryKey = false;  // hidden
  };
  enum class Outcome { Stay, Complete, Return, Back };

  static Field placed(Kind kind, int row, int col, int rows, int cols, Attr attr);
  Field& at(int n);
  const Field& at(int n) const;
  int add(Field f);
  Key nextKey();
  bool leaveEntry(int n);   // rule 5: false when the picture refuses the text
  void refuseLeaving();     // beep, the cursor stays in the entry
  void dropEdit(int n);     // the entry shows its value again
  bool takeEdit(Field& f);  // parse the edit text into the value; false when refused
  void formatEdit(Field& f);
  int previousVisible(int n) const;

  Outcome editEntry(int n, Key k);
  Outcome editMenu(int n, Key k);
  Outcome editList(int n, Key k);
  Outcome editBlock(int n, Key k);
  void placeCursor(int n);
  void paintBar(Field& f, bool on);
  void showDescription(const Field& f);

  std::vector<Field> fields_;
  std::bitset<512> alerts_;
  std::bitset<512> leaving_;  // alerted keys that leave without the values
  bool reportBack_ = false;
  bool leftBack_ = false;
  int current_ = 1;
  int field_ = 0;
  Key key_ = Key::None;
  std::optional<Key> typeAhead_;
  // Editing state of the field being accepted; it starts afresh on every accept().
  int pos_ = 0;        // entry: cursor index; text: row * cols + col
  bool fresh_ = true;  // entry: no key typed or moved yet
  bool insert_ = false;
  std::vector<Attr> barSaved_;  // attributes under the painted bar
  int barRow_ = 0;              // first screen row of the painted bar (0: none)
  int barRows_ = 0;
  int descRow_ = 24, descCol_ = 2, descWidth_ = 78;
  Attr descAttr_ = attrs::Message;
};

}  // namespace kvt
