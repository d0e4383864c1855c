// The accept engine (rules in accept.h).
#include "runtime/screen/accept.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "runtime/screen/console.h"

namespace kvt {
namespace {

// The test is a range over key codes, so it relies on F1 to F10 standing consecutively in Key.
bool isFunction(Key k) { return int(k) >= int(Key::F1) && int(k) <= int(Key::F10); }

// Cuts or pads with blanks to exactly width characters, so that writing the result also wipes
// whatever longer text stood there. A negative width counts as 0 and gives an empty string.
std::string fit(std::string_view s, int width) {
  std::string out(s.substr(0, std::min<size_t>(s.size(), size_t(std::max(width, 0)))));
  out.resize(size_t(std::max(width, 0)), ' ');
  return out;
}

}  // namespace

void display(int row, int col, const Picture& picture, std::int64_t value, Attr attr) {
  screen().text(row, col, picture.format(value), attr);
}

void display(int row, int col, const Picture& picture, std::string_view text, Attr attr) {
  screen().text(row, col, picture.format(text), attr);
}

// ---- declarations ---------------------------------------------------------

Fields::Field Fields::placed(Kind kind, int row, int col, int rows, int cols, Attr attr) {
  Field f;
  f.kind = kind;
  f.row = row;
  f.col = col;
  f.rows = rows;
  f.cols = cols;
  f.attr = attr;
  return f;
}

// The number returned is the size after the push, which is why numbering starts at 1 and at()
// subtracts 1.
int Fields::add(Field f) {
  fields_.push_back(std::move(f));
  return int(fields_.size());
}

int Fields::hidden(bool passEveryKey) {
  Field f;
  f.passEveryKey = passEveryKey;
  return add(f);
}

int Fields::entry(int row, int col, Picture picture, Attr attr, EntryOptions options) {
  // The width has to be read here, before the next line moves the picture into the field.
  Field f = placed(Kind::Entry, row, col, 1, picture.width(), attr);
  f.picture = std::move(picture);
  f.options = options;
  // Fills edit and shown from the initial value, so an entry that is left untouched compares equal
  // in takeEdit().
  formatEdit(f);
  return add(std::move(f));
}

// Each item carries its own position, so the field's row and col stay 0. The choice starts at item
// 1 by the default in Field.
int Fields::menu(std::vector<MenuItem> items, Attr normal, Attr highlight, int columns) {
  if (items.empty()) throw std::invalid_argument("a menu field needs at least one item");
  Field f;
  f.kind = Kind::Menu;
  f.items = std::move(items);
  f.menuColumns = std::max(columns, 1);
  f.attr = normal;
  f.attr2 = highlight;
  return add(std::move(f));
}

int Fields::list(int top, int left, int rows, int cols, Attr bar, int rowsPerLine) {
  Field f = placed(Kind::List, top, left, std::max(rows, 1), cols, Attr{});
  f.attr2 = bar;
  f.lineRows = std::max(rowsPerLine, 1);
  // Until setLines() is called, all lines count as filled and the bar can reach each of them.
  f.filled = f.rows;
  return add(std::move(f));
}

int Fields::textBlock(int top, int left, int rows, int cols, Attr attr) {
  Field f = placed(Kind::Text, top, left, std::max(rows, 1), std::max(cols, 1), attr);
  // The block is one flat string without line ends: line r, column c is at r * cols + c. The
  // editing code relies on its length staying rows * cols.
  f.edit.assign(size_t(f.rows) * size_t(f.cols), ' ');
  return add(std::move(f));
}

int Fields::pause(int row, int col, std::string text, Attr attr) {
  Field f = placed(Kind::Pause, row, col, 0, 0, attr);
  f.pauseText = std::move(text);
  return add(std::move(f));
}

void Fields::setDescriptionLine(int row, int col, int width, Attr attr) {
  descRow_ = row;
  descCol_ = col;
  descWidth_ = width;
  descAttr_ = attr;
}

// The remainder keeps the index inside the bitset, since set() throws on a position past its end.
// alerted() folds the code the same way, so both look at the same bit.
void Fields::alert(Key k) { alerts_.set(size_t(int(k)) % alerts_.size()); }
// Sets both bits, because accept() asks about leaving_ only after alerted() has said yes.
void Fields::alertLeaving(Key k) {
  alert(k);
  leaving_.set(size_t(int(k)) % leaving_.size());
}
void Fields::clearAlerts() {
  alerts_.reset();
  leaving_.reset();
}
bool Fields::alerted(Key k) const { return alerts_.test(size_t(int(k)) % alerts_.size()); }
bool Fields::leavesWithoutValues(Key k) const { return leaving_.test(size_t(int(k)) % leaving_.size()); }

Fields::Field& Fields::at(int n) {
  if (n < 1 || n > count()) throw std::out_of_range("no field " + std::to_string(n) + " on this screen");
  return fields_[size_t(n - 1)];
}

const Fields::Field& Fields::at(int n) const {
  if (n < 1 || n > count()) throw std::out_of_range("no field " + std::to_string(n) + " on this screen");
  return fields_[size_t(n - 1)];
}

void Fields::select(int n) {
  // Called only for its range check: a bad number throws before current_ changes.
  at(n);
  current_ = n;
}

// ---- values ----------------------------------------------------------------

void Fields::formatEdit(Field& f) {
  if (f.picture->kind() == Picture::Kind::Text) f.edit = f.picture->format(std::string_view(f.textValue));
  else f.edit = f.picture->format(f.numberValue);
  f.shown = f.edit;
}

// Only the value is updated here; edit and shown stay as they are until the caller runs
// formatEdit(). On a refusal the old value is kept.
bool Fields::takeEdit(Field& f) {
  // Rule 5: a text the user left as the value showed it keeps the value exactly.
  if (f.edit == f.shown) return true;
  if (f.picture->kind() == Picture::Kind::Text) {
    f.textValue = f.picture->parseText(f.edit);
    return true;
  }
  auto v = f.picture->parseNumber(f.edit);
  if (!v) return false;
  f.numberValue = *v;
  return true;
}

void Fields::setText(int n, std::string_view s) {
  Field& f = at(n);
  if (f.kind == Kind::Text) {
    f.textValue = std::string(s);
    // The block shows only what fits, while textValue keeps the whole text. With 2 rows of 4
    // columns and a text of 10 characters, edit holds 8, and text() still returns all 10 until the
    // user changes the block.
    f.edit = fit(s, f.rows * f.cols);
    f.shown = f.edit;
  } else if (f.kind == Kind::Entry && f.picture->kind() == Picture::Kind::Text) {
    f.textValue = std::string(s);
    formatEdit(f);
  } else if (f.kind == Kind::Pause) {
    f.pauseText = std::string(s);
  } else {
    throw std::logic_error("field " + std::to_string(n) + " holds no text");
  }
  show(n);
}

std::string Fields::text(int n) const {
  const Field& f = at(n);
  // A block has no parsing step on leaving; the comparison here decides instead. Once edited, the
  // result is the full rows * cols characters, trailing blanks included.
  if (f.kind == Kind::Text) return f.edit == f.shown ? f.textValue : f.edit;
  if (f.kind == Kind::Entry && f.picture->kind() == Picture::Kind::Text) return f.textValue;
  if (f.kind == Kind::Pause) return f.pauseText;
  throw std::logic_error("field " + std::to_string(n) + " holds no text");
}

void Fields::setNumber(int n, std::int64_t v) {
  Field& f = at(n);
  if (f.kind != Kind::Entry || f.picture->kind() == Picture::Kind::Text)
    throw std::logic_error("field " + std::to_string(n) + " holds no number");
  f.numberValue = v;
  formatEdit(f);
  show(n);
}

std::int64_t Fields::number(int n) const {
  const Field& f = at(n);
  if (f.kind != Kind::Entry || f.picture->kind() == Picture::Kind::Text)
    throw std::logic_error("field " + std::to_string(n) + " holds no number");
  return f.numberValue;
}

std::string Fields::editText(int n) const {
  const Field& f = at(n);
  return f.kind == Kind::Entry || f.kind == Kind::Text ? f.edit : std::string();
}

void Fields::setChoice(int n, int c) {
  Field& f = at(n);
  // A menu accepts 0 for no choice, but a list needs a bar line. The list is limited here by its
  // rows, not by its filled lines; accept() narrows the choice to the filled ones when it starts
  // on the list.
  if (f.kind == Kind::Menu) f.choice = std::clamp(c, 0, int(f.items.size()));
  else if (f.kind == Kind::List) f.choice = std::clamp(c, 1, f.rows);
  else throw std::logic_error("field " + std::to_string(n) + " has no choice");
  show(n);
}

int Fields::choice(int n) const { return at(n).choice; }

// The choice is left alone even if it now lies past the filled lines; accept() corrects it on the
// next start.
void Fields::setLines(int n, int filled) {
  Field& f = at(n);
  if (f.kind != Kind::List) throw std::logic_error("field " + std::to_string(n) + " is not a list");
  f.filled = std::clamp(filled, 0, f.rows);
}

int Fields::lines(int n) const { return at(n).filled; }

// ---- drawing ---------------------------------------------------------------

void Fields::show(int n) {
  Field& f = at(n);
  Screen& s = screen();
  switch (f.kind) {
    case Kind::Entry: s.text(f.row, f.col, f.edit, f.attr); break;
    case Kind::Text:
      for (int r = 0; r < f.rows; ++r)
        s.text(f.row + r, f.col, std::string_view(f.edit).substr(size_t(r) * size_t(f.cols), size_t(f.cols)), f.attr);
      break;
    case Kind::Menu:
      for (size_t i = 0; i < f.items.size(); ++i)
        s.text(f.items[i].row, f.items[i].col, f.items[i].text, int(i) + 1 == f.choice ? f.attr2 : f.attr);
      break;
    case Kind::Pause: s.text(f.row, f.col, f.pauseText, f.attr); break;
    case Kind::Hidden:
    case Kind::List: break;
  }
}

void Fields::showAll() {
  for (int n = 1; n <= count(); ++n) show(n);
}

// Needs a choice within the items, or 0, which blanks the line. If no item has a description the
// line is not touched, so a procedure can use it for something else.
void Fields::showDescription(const Field& f) {
  bool any = std::any_of(f.items.begin(), f.items.end(), [](const MenuItem& i) { return !i.description.empty(); });
  if (!any) return;
  const std::string none;
  screen().text(descRow_, descCol_, fit(f.choice > 0 ? f.items[size_t(f.choice - 1)].description : none, descWidth_),
                descAttr_);
}

// Moves or removes the selection bar. A bar already up is first taken down, so painting never
// saves the bar's own colours as the background. Pass the same field that painted it: the column
// and the bar attribute used for restoring come from f, while the rows come from barRow_. With no
// bar up, a call with on false does nothing.
void Fields::paintBar(Field& f, bool on) {
  Screen& s = screen();
  if (barRow_ != 0) {
    // Restore what the bar covered, except cells the procedure has redrawn since.
    const int cols = barRows_ > 0 ? int(barSaved_.size()) / barRows_ : 0;
    for (int r = 0; r < barRows_; ++r)
      for (int c = 0; c < cols; ++c) {
        // A cell still in the bar's attribute gets its old attribute back but keeps its present
        // glyph, so text written under the bar survives.
        int row = barRow_ + r, col = f.col + c;
        if (Screen::onScreen(row, col) && s.at(row, col).attr == f.attr2)
          s.put(row, col, s.at(row, col).glyph, barSaved_[size_t(r) * size_t(cols) + size_t(c)]);
      }
    barRow_ = 0;
    barRows_ = 0;
    barSaved_.clear();
  }
  if (!on) return;
  // For a list at row 5 with 2 screen rows a line, choice 3 puts the bar at 5 + 2 * 2 = 9 and
  // covers rows 9 and 10.
  barRow_ = f.row + (f.choice - 1) * f.lineRows;
  barRows_ = f.lineRows;
  for (int r = 0; r < barRows_; ++r)
    for (int c = 0; c < f.cols; ++c) {
      int row = barRow_ + r, col = f.col + c;
      // Cells off the screen are saved as a default attribute, so that the saved list stays a full
      // grid and can be indexed by row and column.
      barSaved_.push_back(Screen::onScreen(row, col) ? s.at(row, col).attr : Attr{});
    }
  s.paint(barRow_, f.col, barRows_, f.cols, f.attr2);
}

void Fields::placeCursor(int n) {
  Field& f = at(n);
  Screen& s = screen();
  switch (f.kind) {
    // After the last position is filled pos_ equals cols; the cursor is then shown on the last
    // cell instead of outside the entry.
    case Kind::Entry: s.showCursor(f.row, f.col + std::min(pos_, std::max(f.cols - 1, 0))); break;
    case Kind::Text: s.showCursor(f.row + pos_ / f.cols, f.col + pos_ % f.cols); break;
    case Kind::Menu:
    case Kind::Pause: s.hideCursor(); break;
    case Kind::Hidden:
    case Kind::List: break;
  }
}

// ---- the accept loop ---------------------------------------------------------

Key Fields::nextKey() {
  if (typeAhead_) {
    // The kept key is cleared as it is taken, so it acts once and the following call waits for the
    // keyboard.
    Key k = *typeAhead_;
    typeAhead_.reset();
    return k;
  }
  return console::waitKey();
}

// Searches downwards from n - 1 and returns 0, which is no field number, when only hidden fields
// or none come before n.
int Fields::previousVisible(int n) const {
  for (int m = n - 1; m >= 1; --m)
    if (at(m).kind != Kind::Hidden) return m;
  return 0;
}

// Takes the entry's text into its value and shows it in the picture's own form. Other kinds have
// nothing to convert and can be left at once. On false, neither the value nor the typed text has
// changed.
bool Fields::leaveEntry(int n) {
  Field& f = at(n);
  if (f.kind != Kind::Entry) return true;
  if (!takeEdit(f)) return false;
  formatEdit(f);
  show(n);
  return true;
}

void Fields::refuseLeaving() {
  console::beep();
  // The next character typed must correct the refused text; with fresh_ still set it would wipe
  // the whole entry.
  fresh_ = false;
}

void Fields::dropEdit(int n) {
  Field& f = at(n);
  if (f.kind != Kind::Entry) return;
  formatEdit(f);
  show(n);
}

Key Fields::accept() {
  if (fields_.empty()) throw std::logic_error("accept on a screen without fields");
  if (current_ < 1 || current_ > count()) current_ = 1;
  // n is the field being edited and current_ the one wanted. Since 0 matches no field, the first
  // pass always runs the setup below, even when current_ is the same as in the last call.
  int n = 0;
  for (;;) {
    if (n != current_) {
      // A field starts being edited.
      if (n != 0 && at(n).kind == Kind::List) paintBar(at(n), false);
      n = current_;
      Field& f = at(n);
      pos_ = 0;
      fresh_ = true;
      // Starts the cursor on the first position the user can type in, past any leading literals.
      if (f.kind == Kind::Entry)
        while (pos_ < f.cols && f.picture->isLiteral(pos_)) ++pos_;
      if (f.kind == Kind::Menu) {
        show(n);
        showDescription(f);
      }
      if (f.kind == Kind::List) {
        f.choice = std::clamp(f.choice, 1, std::max(f.filled, 1));
        paintBar(f, true);
      }
    }
    placeCursor(n);
    Key k = nextKey();
    Outcome o;
    // This test comes before those for Esc and the function keys, so alerting one of them
    // overrides its usual handling.
    if (alerted(k)) {
      if (!leaveEntry(n)) {
        if (!leavesWithoutValues(k)) {
          refuseLeaving();
          continue;
        }
        console::beep();
        // The refused text is replaced by the old value, so the screen and the value agree when
        // the procedure takes over.
        dropEdit(n);
      }
      o = Outcome::Return;
    } else if (k == Key::Esc) {
      if (!leaveEntry(n)) {
        console::beep();
        dropEdit(n);
      }
      if (at(1).kind == Kind::Hidden) {
        // The bar has to go before n becomes 1, because the removal further down looks at the kind
        // of field n and would no longer find the list.
        if (at(n).kind == Kind::List) paintBar(at(n), false);
        n = 1;
        o = Outcome::Complete;
      } else {
        // The top of the loop sees the change of current_, removes a list's bar and sets up field
        // 1.
        current_ = 1;
        continue;
      }
    } else if (isFunction(k)) {
      continue;
    } else {
      switch (at(n).kind) {
        case Kind::Hidden:
          // The key is kept and the field completes as well, so the procedure sees it now and the
          // next accept() handles it again.
          if (isPrintable(k) || at(n).passEveryKey) typeAhead_ = k;
          o = Outcome::Complete;
          break;
        case Kind::Pause: o = Outcome::Complete; break;
        case Kind::Entry: o = editEntry(n, k); break;
        case Kind::Menu: o = editMenu(n, k); break;
        case Kind::List: o = editList(n, k); break;
        case Kind::Text: o = editBlock(n, k); break;
        default: o = Outcome::Stay;
      }
    }
    if (o == Outcome::Stay) continue;
    // Cleared for every outcome that leaves the field, so leftBack() cannot report an earlier
    // call.
    leftBack_ = false;
    if (o == Outcome::Back) {
      const int p = previousVisible(n);
      if (p == 0) continue;
      // n stays the field being left, which field() reports below, while current_ is already the
      // one before it. Without reportBack_ the loop simply goes on there.
      current_ = p;
      if (!reportBack_) continue;
      leftBack_ = true;
      o = Outcome::Return;
    }
    if (at(n).kind == Kind::List) paintBar(at(n), false);
    field_ = n;
    key_ = k;
    // With 5 fields, 2 is followed by 3 and 5 by 5 % 5 + 1 = 1. The other outcomes that return
    // leave current_ as it is.
    if (o == Outcome::Complete) current_ = n % count() + 1;
    return k;
  }
}

// ---- field kinds --------------------------------------------------------------

Fields::Outcome Fields::editEntry(int n, Key k) {
  Field& f = at(n);
  const Picture& pic = *f.picture;
  const bool pattern = pic.kind() == Picture::Kind::Pattern;
  auto start = [&] {
    int p = 0;
    while (p < f.cols && pic.isLiteral(p)) ++p;
    return p;
  };
  // Next position that is not a literal, or cols when there is none. If 2 and 5 are literals,
  // forward(1) gives 3.
  auto forward = [&](int p) {
    ++p;
    while (p < f.cols && pic.isLiteral(p)) ++p;
    return std::min(p, f.cols);
  };
  // Previous position that is not a literal, or p itself when there is none, so the cursor never
  // lands on a leading literal. If 2 is a literal, backward(3) gives 1.
  auto backward = [&](int p) {
    int q = p - 1;
    while (q >= 0 && pic.isLiteral(q)) --q;
    return q < 0 ? p : q;
  };
  // In a pattern the position is only blanked, since closing the gap would shift the literals.
  // Elsewhere the rest moves left and a blank is added, which keeps the length.
  auto removeAt = [&](int p) {
    if (p >= f.cols) return;
    if (pattern) {
      f.edit[size_t(p)] = ' ';
    } else {
      f.edit.erase(size_t(p), 1);
      f.edit.push_back(' ');
    }
  };
  auto redraw = [&] { screen().text(f.row, f.col, f.edit, f.attr); };

  if (isPrintable(k)) {
    char c = charOf(k);
    if (f.options.upper && !isCodePageChar(k)) c = char(std::toupper(static_cast<unsigned char>(c)));
    // A text takes every character of the code page (the picture knows ASCII).
    const bool codePageText = isCodePageChar(k) && pic.kind() == Picture::Kind::Text;
    if (fresh_) {
      for (int p = 0; p < f.cols; ++p)
        if (!pic.isLiteral(p)) f.edit[size_t(p)] = ' ';
      pos_ = start();
      fresh_ = false;
    }
    if (pos_ >= f.cols || !(codePageText || pic.accepts(pos_, c))) {
      console::beep();
      return Outcome::Stay;
    }
    if (insert_ && !pattern) {
      // The insertion makes the text one character too long, and the resize drops the last one:
      // "ABCD" with X inserted at 1 becomes "AXBC".
      f.edit.insert(size_t(pos_), 1, c);
      f.edit.resize(size_t(f.cols));
    } else {
      f.edit[size_t(pos_)] = c;
    }
    pos_ = forward(pos_);
    redraw();
    return Outcome::Stay;
  }
  switch (k) {
    case Key::Enter:
    case Key::Tab:
    case Key::Down:
      if (!takeEdit(f)) {
        console::beep();
        fresh_ = false;
        return Outcome::Stay;
      }
      formatEdit(f);
      redraw();
      return Outcome::Complete;
    case Key::Up:
    case Key::ShiftTab:
      // Checked before the text is taken, so with no field to go back to the key neither converts
      // the entry nor beeps.
      if (previousVisible(n) == 0) return Outcome::Stay;
      if (!leaveEntry(n)) {
        refuseLeaving();
        return Outcome::Stay;
      }
      return Outcome::Back;
    case Key::Left: pos_ = backward(std::min(pos_, f.cols)); break;
    case Key::Right: pos_ = forward(pos_); break;
    case Key::Home: pos_ = start(); break;
    case Key::End: {
      size_t last = f.edit.find_last_not_of(' ');
      // One past the last non-blank: "AB" in an entry of 5 gives 2. A full entry gives cols, where
      // typing is refused with a beep.
      pos_ = last == std::string::npos ? start() : std::min(int(last) + 1, f.cols);
      if (pattern) pos_ = std::min(pos_, f.cols);
      break;
    }
    case Key::CtrlLeft: {
      // Skips blanks to the left, then goes to the start of that word. In "AB CD", position 5 goes
      // to 3 and then to 0.
      int p = std::min(pos_, f.cols) - 1;
      while (p > 0 && f.edit[size_t(p)] == ' ') --p;
      while (p > 0 && f.edit[size_t(p - 1)] != ' ') --p;
      pos_ = std::max(p, start());
      break;
    }
    case Key::CtrlRight: {
      // Leaves the current word, then the blanks after it. In "AB CD", position 0 goes to 3 and
      // then to 5.
      int p = pos_;
      while (p < f.cols && f.edit[size_t(p)] != ' ') ++p;
      while (p < f.cols && f.edit[size_t(p)] == ' ') ++p;
      pos_ = p;
      break;
    }
    case Key::Backspace:
      if (pos_ > start()) {
        pos_ = backward(pos_);
        removeAt(pos_);
        redraw();
      }
      break;
    case Key::Del:
      removeAt(pos_);
      redraw();
      break;
    case Key::Ins: insert_ = !insert_; break;
    // Returns without touching fresh_, so a key with no meaning here does not stop the next
    // character from replacing the whole text.
    default: return Outcome::Stay;
  }
  fresh_ = false;
  return Outcome::Stay;
}

Fields::Outcome Fields::editMenu(int n, Key k) {
  Field& f = at(n);
  const int items = int(f.items.size());
  // Every change of the highlight goes through here, so the items and the description line stay in
  // step with the choice.
  auto go = [&](int to) {
    f.choice = to;
    show(n);
    showDescription(f);
  };
  // With no item chosen yet, the arrows go to the first item.
  auto move = [&](int to) { go(f.choice == 0 ? 1 : (to - 1 + items) % items + 1); };
  // A menu in columns: Up and Down go a row (the item above or below), Left and
  // Right an item.
  const int row = f.menuColumns;
  switch (k) {
    // With 6 items in rows of 2, Up from item 1 asks for -1 and wraps to 5, the bottom of the same
    // column; Down from 5 asks for 7 and wraps to 1.
    case Key::Up: move(f.choice - row); return Outcome::Stay;
    case Key::Left:
    case Key::ShiftTab: move(f.choice - 1); return Outcome::Stay;
    case Key::Down: move(f.choice + row); return Outcome::Stay;
    case Key::Right: move(f.choice + 1); return Outcome::Stay;
    case Key::Home: go(1); return Outcome::Stay;
    case Key::End: go(items); return Outcome::Stay;
    case Key::Enter:
    case Key::Tab: return Outcome::Complete;
    default: break;
  }
  if (isPrintable(k)) {
    int c = std::toupper(static_cast<unsigned char>(charOf(k)));
    for (int i = 0; i < items; ++i) {
      // Items are tried in order, so the first of two with the same letter wins. An item with hot
      // 0 is skipped.
      if (f.items[size_t(i)].hot != 0 && std::toupper(static_cast<unsigned char>(f.items[size_t(i)].hot)) == c) {
        go(i + 1);
        return Outcome::Complete;
      }
    }
  }
  console::beep();
  return Outcome::Stay;
}

Fields::Outcome Fields::editList(int n, Key k) {
  Field& f = at(n);
  // An empty list is treated as having one line, so Up and Down both complete at once and the
  // procedure can react.
  int filled = std::max(f.filled, 1);
  if (k == Key::Up && f.choice > 1) {
    paintBar(f, false);
    --f.choice;
    paintBar(f, true);
    return Outcome::Stay;
  }
  if (k == Key::Down && f.choice < filled) {
    paintBar(f, false);
    ++f.choice;
    paintBar(f, true);
    return Outcome::Stay;
  }
  return Outcome::Complete;
}

Fields::Outcome Fields::editBlock(int n, Key k) {
  Field& f = at(n);
  // textBlock() makes cols at least 1, so the division is defined. The keys below work on r and c,
  // which are put back into pos_ at the end.
  int r = pos_ / f.cols, c = pos_ % f.cols;
  auto lineAt = [&](int row) { return size_t(row) * size_t(f.cols); };
  auto redraw = [&] { show(n); };
  // The blank goes in at the end of the same line, so the lines below keep their place: in 4
  // columns, deleting column 1 of "ABCD" gives "ACD ".
  auto removeAt = [&](int row, int col) {
    f.edit.erase(lineAt(row) + size_t(col), 1);
    f.edit.insert(lineAt(row) + size_t(f.cols - 1), 1, ' ');
  };
  if (isPrintable(k)) {
    char ch = charOf(k);
    if (insert_) {
      // The line's last character is dropped first, so the insertion cannot push anything into the
      // next line.
      f.edit.erase(lineAt(r) + size_t(f.cols - 1), 1);
      f.edit.insert(lineAt(r) + size_t(c), 1, ch);
    } else {
      f.edit[lineAt(r) + size_t(c)] = ch;
    }
    // Typing runs on to the start of the next line. On the last cell of the block the cursor
    // stays, and the next character goes to that same cell.
    if (c < f.cols - 1) ++c;
    else if (r < f.rows - 1) {
      ++r;
      c = 0;
    }
    redraw();
  } else {
    switch (k) {
      case Key::Left:
        if (c > 0) --c;
        else if (r > 0) {
          --r;
          c = f.cols - 1;
        }
        break;
      case Key::Right:
        if (c < f.cols - 1) ++c;
        else if (r < f.rows - 1) {
          ++r;
          c = 0;
        }
        break;
      case Key::Up:
        if (r > 0) {
          --r;
          break;
        }
        if (previousVisible(n) == 0) break;
        return Outcome::Back;
      case Key::ShiftTab:
        if (previousVisible(n) == 0) break;
        return Outcome::Back;
      case Key::Down:
        if (r < f.rows - 1) {
          ++r;
          break;
        }
        return Outcome::Complete;
      case Key::Enter:
        if (r < f.rows - 1) {
          ++r;
          c = 0;
          break;
        }
        return Outcome::Complete;
      case Key::Tab: return Outcome::Complete;
      case Key::Home: c = 0; break;
      case Key::End: {
        std::string_view line = std::string_view(f.edit).substr(lineAt(r), size_t(f.cols));
        size_t last = line.find_last_not_of(' ');
        // Stops at the last column when the line is full; cols would already mean the start of the
        // next line in pos_.
        c = last == std::string_view::npos ? 0 : std::min(int(last) + 1, f.cols - 1);
        break;
      }
      case Key::PgUp: r = 0; break;
      case Key::PgDn: r = f.rows - 1; break;
      case Key::Backspace:
        if (c > 0) {
          --c;
          removeAt(r, c);
          redraw();
        } else if (r > 0) {
          // At column 0 only the cursor moves, to the end of the line above; nothing is deleted
          // and lines are not joined.
          --r;
          c = f.cols - 1;
        }
        break;
      case Key::Del:
        removeAt(r, c);
        redraw();
        break;
      case Key::Ins: insert_ = !insert_; break;
      default: break;
    }
  }
  pos_ = r * f.cols + c;
  return Outcome::Stay;
}

}  // namespace kvt
