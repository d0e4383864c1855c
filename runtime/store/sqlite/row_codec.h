// Binding a record's values to SQLite statements and decoding rows back into a
// record, checked against the layout. Inline: this is the inner loop of every
// read and walk.
//
// Design notes:
//  4. Rows are decoded into a scratch record and checked against the layout before
//     they reach the program's buffer: a malformed row leaves the buffer untouched.
//     A cursor that meets one passes it all the same: the row's key values, which
//     may not fit the record, are kept as SQLite values (StoredValues, the
//     cursor's raw key) and bound in place of the record's until the cursor moves
//     on or is placed again.
#pragma once

#include <sqlite3.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "runtime/store/backend.h"
#include "runtime/store/layout.h"

namespace kvt::sqlite {

// A cursor boundary's key values as the file holds them (design note 4).
class StoredValues final : public backend::StoredKey {
 public:
  StoredValues() = default;
  StoredValues(const StoredValues&) = delete;
  StoredValues& operator=(const StoredValues&) = delete;
  ~StoredValues() override {
    for (sqlite3_value* v : values) sqlite3_value_free(v);
  }
  std::vector<sqlite3_value*> values;  // one per component of the order's key
};

inline void bindField(sqlite3_stmt* s, int at, const FieldDesc& f, const void* rec) {
  if (f.isText()) {
    std::string_view v = f.getText(rec);
    sqlite3_bind_text(s, at, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
  } else {
    sqlite3_bind_int64(s, at, f.getInt(rec));
  }
}

// The fields of key `key` from rec, from parameter 1 on.
inline void bindKey(sqlite3_stmt* s, const Layout& l, int key, const void* rec) {
  int at = 1;
  for (int fi : l.keys[static_cast<std::size_t>(key)].fields)
    bindField(s, at++, l.fields[static_cast<std::size_t>(fi)], rec);
}

// Binds the comparison values of an order taken from rec and ptr; returns the count.
// raw, when not null, holds the key's values to bind in place of rec's (a
// cursor's boundary that does not decode).
inline int bindOrder(sqlite3_stmt* s, const Layout& l, int order, const void* rec, std::int64_t ptr,
                     const backend::StoredKey* raw = nullptr) {
  if (order < 0) {
    sqlite3_bind_int64(s, 1, ptr);
    return 1;
  }
  const KeyDesc& k = l.keys[static_cast<std::size_t>(order)];
  int at = 1;
  if (raw) [[unlikely]] {
    for (sqlite3_value* v : static_cast<const StoredValues*>(raw)->values) sqlite3_bind_value(s, at++, v);
  } else {
    for (int fi : k.fields) bindField(s, at++, l.fields[static_cast<std::size_t>(fi)], rec);
  }
  if (!k.unique) sqlite3_bind_int64(s, at++, ptr);
  return at - 1;
}

inline void bindRecord(sqlite3_stmt* s, const Layout& l, const void* rec) {
  int at = 1;
  for (const FieldDesc& f : l.fields) bindField(s, at++, f, rec);
  if (l.memo) {
    std::string_view m = l.memo->getText(rec);
    sqlite3_bind_text(s, at, m.data(), static_cast<int>(m.size()), SQLITE_STATIC);
  }
}

// The decode of a layout's rows, worked out once per file: it is the inner loop
// of every walk. Each column is read through sqlite3_column_value() and the
// value's own accessors, one call into the statement per column (the value is
// "unprotected": fine on a connection that one thread uses).
class RowDecoder {
 public:
  explicit RowDecoder(const Layout& l) : layout_(l) {
    for (const FieldDesc& f : l.fields)
      plan_.push_back({f.kind, f.offset, f.width, f.isText() ? 0 : f.minValue(), f.isText() ? 0 : f.maxValue()});
  }

  // The current row (ptr, the fields, the memo) into dst; on a malformed row
  // returns false with the field at fault, dst partly written.
  bool row(sqlite3_stmt* s, void* dst, std::int64_t* ptr, std::string* fault) const {
    *ptr = sqlite3_column_int64(s, 0);
    char* d = static_cast<char*>(dst);
    const std::size_t n = plan_.size();
    for (std::size_t i = 0; i < n; ++i)
      if (!value(sqlite3_column_value(s, static_cast<int>(i) + 1), plan_[i], d)) [[unlikely]]
        return faulty(i, fault);
    if (const std::optional<MemoDesc>& m = layout_.memo) {
      sqlite3_value* v = sqlite3_column_value(s, static_cast<int>(n) + 1);
      if (!text(v, m->length, d + m->offset)) [[unlikely]] {
        *fault = m->name + " is not a text of " + std::to_string(m->length) + " characters";
        return false;
      }
    }
    return pointerInRange(*ptr, fault);
  }

  // Column col of the current row into field i of dst; false (dst unchanged)
  // with the fault when the value does not fit the field.
  bool field(sqlite3_stmt* s, int col, int i, void* dst, std::string* fault) const {
    const std::size_t at = static_cast<std::size_t>(i);
    return value(sqlite3_column_value(s, col), plan_[at], static_cast<char*>(dst)) || faulty(at, fault);
  }

  static bool pointerInRange(std::int64_t ptr, std::string* fault) {
    if (ptr >= 1 && ptr <= INT32_MAX) [[likely]]
      return true;
    *fault = "record pointer " + std::to_string(ptr) + " out of range";
    return false;
  }

 private:
  struct Field {
    FieldKind kind;
    std::uint32_t offset;
    std::uint16_t width;
    std::int64_t min, max;
  };

  static bool text(sqlite3_value* v, int width, char* to) {
    if (sqlite3_value_type(v) != SQLITE_TEXT) return false;
    const unsigned char* t = sqlite3_value_text(v);
    if (sqlite3_value_bytes(v) != width) return false;
    std::memcpy(to, t, static_cast<std::size_t>(width));
    return true;
  }
  static bool value(sqlite3_value* v, const Field& f, char* rec) {
    char* to = rec + f.offset;
    if (f.kind == FieldKind::Str) return text(v, f.width, to);
    if (sqlite3_value_type(v) != SQLITE_INTEGER) return false;
    const std::int64_t x = sqlite3_value_int64(v);
    if (x < f.min || x > f.max) return false;
    switch (f.kind) {
      case FieldKind::Long:
      case FieldKind::Date: {
        const Long y = static_cast<Long>(x);
        std::memcpy(to, &y, sizeof y);
        break;
      }
      case FieldKind::Short: {
        const Short y = static_cast<Short>(x);
        std::memcpy(to, &y, sizeof y);
        break;
      }
      case FieldKind::Byte: *to = static_cast<char>(static_cast<std::uint8_t>(x)); break;
      case FieldKind::Decimal: std::memcpy(to, &x, sizeof x); break;
      case FieldKind::Str: break;
    }
    return true;
  }
  [[gnu::cold]] bool faulty(std::size_t i, std::string* fault) const {
    const FieldDesc& f = layout_.fields[i];
    *fault = f.isText() ? f.name + " is not a text of " + std::to_string(f.width) + " characters"
                        : f.name + " holds a value out of its range";
    return false;
  }

  const Layout& layout_;
  std::vector<Field> plan_;
};

}  // namespace kvt::sqlite
