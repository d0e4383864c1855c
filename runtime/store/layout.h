// Record layouts: one description per file, from which everything generic is
// derived (the store's schema and key orders, CSV, dumps, copies, comparisons).
//
// A record struct is a standard-layout, trivially copyable struct of field types
// (types.h). Its layout names each field with its offset in the struct, the keys
// with their components, and the memo. Layouts are built once (a function-local
// static per record type) and checked when built: unknown key components, or a
// record image length different from the declared one, abort the program with a
// message, since they are faults of the code, not of the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/base/types.h"

namespace kvt {

enum class FieldKind : std::uint8_t { Str, Long, Short, Byte, Decimal, Date };

struct FieldDesc {
  std::string name;  // without the file's prefix: "ACCT_ID"
  FieldKind kind = FieldKind::Long;
  std::uint32_t offset = 0;                   // in the record struct
  std::uint16_t width = 0;                    // Str: characters; other kinds: bytes in the struct
  std::uint8_t intDigits = 0, decDigits = 0;  // Decimal only

  bool isText() const { return kind == FieldKind::Str; }
  // Bytes of the field in the record image (packed decimals, little-endian integers).
  std::size_t imageBytes() const;
  // Numbers: the stored integer (a Decimal's scaled value, a date's day number).
  std::int64_t minValue() const;
  std::int64_t maxValue() const;
  std::int64_t getInt(const void* rec) const;
  // Writes v when it is in range; returns false (nothing written) otherwise.
  bool setInt(void* rec, std::int64_t v) const;
  // Text fields: the full width.
  std::string_view getText(const void* rec) const;
  void setText(void* rec, std::string_view t) const;  // pads or cuts
};

struct KeyDesc {
  std::string name;         // "NAME_KEY"
  std::vector<int> fields;  // indexes into Layout::fields, most significant first
  bool unique = false;
  bool nocase = false;  // text components compare with ASCII letters folded
};

struct MemoDesc {
  std::string name;
  std::uint32_t offset = 0;
  std::uint16_t length = 0;
  std::string_view getText(const void* rec) const;
  void setText(void* rec, std::string_view t) const;
};

struct Layout {
  std::string fileName;  // "ACCOUNT.DAT"
  std::string prefix;    // "ACC"; empty for the settings records
  std::size_t structSize = 0;
  bool ownerPassword = false;  // opened only with the suite's owner password
  bool byteFile = false;       // a plain byte file read by position, not a store file
  std::vector<FieldDesc> fields;
  std::vector<KeyDesc> keys;
  std::optional<MemoDesc> memo;

  std::size_t recordLength() const;             // the record image, memo excluded
  int fieldIndex(std::string_view name) const;  // -1 when absent
  int keyIndex(std::string_view name) const;    // -1 when absent
  std::string qualifiedName(int field) const;   // "ACC:ACCT_ID"

  void clear(void* rec) const;                     // texts blank, numbers 0, memo blank
  bool equal(const void* a, const void* b) const;  // field by field, memo included
  // Whether a and b hold the same value of key k, as the key orders them (ASCII
  // letters folded in a case-insensitive key).
  bool sameKey(const KeyDesc& k, const void* a, const void* b) const;
  std::vector<std::uint8_t> image(const void* rec) const;
  // false when the image is malformed (a packed decimal that is not one).
  bool fromImage(void* rec, const std::uint8_t* img) const;
};

// A record of a layout chosen at run time (tools generic over all files): storage
// aligned for any record struct, cleared when made.
class AnyRecord {
 public:
  explicit AnyRecord(const Layout& l)
      : words_((l.structSize + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)) {
    l.clear(data());
  }
  void* data() { return words_.data(); }
  const void* data() const { return words_.data(); }

 private:
  std::vector<std::max_align_t> words_;
};

// Key constant of a record type: ACC_NAME_KEY is KeyId<Account>{1}.
template <class R>
struct KeyId {
  int index;
};

// Field descriptions deduced from a member's type.
template <class T>
FieldDesc describeField(std::string_view member, std::size_t offset) {
  FieldDesc f;
  std::size_t dot = member.rfind('.');
  f.name = std::string(dot == std::string_view::npos ? member : member.substr(dot + 1));
  f.offset = static_cast<std::uint32_t>(offset);
  if constexpr (IsStr<T>::value) {
    f.kind = FieldKind::Str;
    f.width = static_cast<std::uint16_t>(T::size);
  } else if constexpr (IsDecimal<T>::value) {
    f.kind = FieldKind::Decimal;
    f.width = sizeof(T);
    f.intDigits = T::kInt;
    f.decDigits = T::kDec;
  } else if constexpr (std::is_same_v<T, Long>) {
    f.kind = FieldKind::Long;
    f.width = 4;
  } else if constexpr (std::is_same_v<T, Short>) {
    f.kind = FieldKind::Short;
    f.width = 2;
  } else if constexpr (std::is_same_v<T, Byte>) {
    f.kind = FieldKind::Byte;
    f.width = 1;
  } else {
    static_assert(sizeof(T) == 0, "not a record field type");
  }
  return f;
}

template <class T>
FieldDesc describeDate(std::string_view member, std::size_t offset) {
  static_assert(std::is_same_v<T, Long>, "dates are Long day numbers");
  FieldDesc f = describeField<T>(member, offset);
  f.kind = FieldKind::Date;
  return f;
}

template <class T>
MemoDesc describeMemo(std::string_view member, std::size_t offset) {
  static_assert(IsStr<T>::value, "a memo is a Str<N> member");
  return MemoDesc{std::string(member), static_cast<std::uint32_t>(offset), static_cast<std::uint16_t>(T::size)};
}

#define KVT_FIELD(R, F) ::kvt::describeField<decltype(R::F)>(#F, offsetof(R, F))
#define KVT_DATE(R, F) ::kvt::describeDate<decltype(R::F)>(#F, offsetof(R, F))
#define KVT_MEMO(R, F) ::kvt::describeMemo<decltype(R::F)>(#F, offsetof(R, F))

enum class KeyRule { Unique, Duplicates };
enum class KeyCase { Sensitive, Insensitive };

class LayoutBuilder {
 public:
  // recordLength: the record image length the file's description declares.
  LayoutBuilder(std::string fileName, std::string prefix, std::size_t structSize, std::size_t recordLength);
  LayoutBuilder& field(FieldDesc f);
  LayoutBuilder& key(std::string name, std::initializer_list<std::string_view> components, KeyRule rule,
                     KeyCase c = KeyCase::Sensitive);
  LayoutBuilder& memo(MemoDesc m);
  LayoutBuilder& ownerPassword();
  LayoutBuilder& byteFile();  // fields laid end to end as the file's bytes; no keys
  Layout build();             // aborts with a message on a fault of the description

 private:
  Layout layout_;
  std::size_t declared_;
};

template <class R>
LayoutBuilder layoutOf(std::string fileName, std::string prefix, std::size_t recordLength) {
  static_assert(std::is_standard_layout_v<R> && std::is_trivially_copyable_v<R>,
                "record structs are standard layout and trivially copyable");
  return LayoutBuilder(std::move(fileName), std::move(prefix), sizeof(R), recordLength);
}

}  // namespace kvt
