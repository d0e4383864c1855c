// Generic field access and record images driven by a layout.
#include "runtime/store/layout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/store/packed.h"

namespace kvt {
namespace {

// Ends the process instead of returning an error, so builder code after a failed check can rely on
// that check having passed.
[[noreturn]] void layoutFault(const std::string& file, const std::string& what) {
  std::fprintf(stderr, "layout of %s: %s\n", file.c_str(), what.c_str());
  std::abort();
}

}  // namespace

// A Decimal takes packedBytes() in the image but `width` bytes in the struct. Image positions
// therefore come from adding up these sizes in field order, never from `offset`.
std::size_t FieldDesc::imageBytes() const {
  switch (kind) {
    case FieldKind::Str: return width;
    case FieldKind::Decimal: return packedBytes(intDigits, decDigits);
    default: return width;
  }
}

std::int64_t FieldDesc::minValue() const {
  switch (kind) {
    case FieldKind::Long:
    case FieldKind::Date: return INT32_MIN;
    case FieldKind::Short: return INT16_MIN;
    case FieldKind::Byte: return 0;
    // The range is symmetric about zero, unlike the integer kinds, whose minimum lies one further
    // out than their maximum.
    case FieldKind::Decimal: return -maxValue();
    case FieldKind::Str: return 0;
  }
  return 0;
}

std::int64_t FieldDesc::maxValue() const {
  switch (kind) {
    case FieldKind::Long:
    case FieldKind::Date: return INT32_MAX;
    case FieldKind::Short: return INT16_MAX;
    case FieldKind::Byte: return UINT8_MAX;
    // The limit applies to the scaled integer: 5 integer and 2 decimal digits give 10^7 - 1 =
    // 9999999, which stands for 99999.99.
    case FieldKind::Decimal: return detail::pow10(intDigits + decDigits) - 1;
    case FieldKind::Str: return 0;
  }
  return 0;
}

// Copies the bytes out with memcpy, so `rec` may be a plain byte buffer with no particular
// alignment. A text field yields 0 rather than an error.
std::int64_t FieldDesc::getInt(const void* rec) const {
  const char* p = static_cast<const char*>(rec) + offset;
  switch (kind) {
    case FieldKind::Long:
    case FieldKind::Date: {
      Long v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case FieldKind::Short: {
      Short v;
      std::memcpy(&v, p, 2);
      return v;
    }
    // The cast keeps the value in 0..255; where char is signed, a stored 200 would otherwise come
    // back as -56.
    case FieldKind::Byte: return static_cast<std::uint8_t>(*p);
    case FieldKind::Decimal: {
      std::int64_t v;
      std::memcpy(&v, p, 8);
      return v;
    }
    case FieldKind::Str: return 0;
  }
  return 0;
}

bool FieldDesc::setInt(void* rec, std::int64_t v) const {
  // The range is checked before any narrowing, so 40000 for a Short is refused instead of wrapping
  // to -25536. Text needs its own test because its range of 0..0 would let a zero through.
  if (kind == FieldKind::Str || v < minValue() || v > maxValue()) return false;
  char* p = static_cast<char*>(rec) + offset;
  switch (kind) {
    case FieldKind::Long:
    case FieldKind::Date: {
      Long x = static_cast<Long>(v);
      std::memcpy(p, &x, 4);
      break;
    }
    case FieldKind::Short: {
      Short x = static_cast<Short>(v);
      std::memcpy(p, &x, 2);
      break;
    }
    case FieldKind::Byte: *p = static_cast<char>(static_cast<std::uint8_t>(v)); break;
    case FieldKind::Decimal: std::memcpy(p, &v, 8); break;
    case FieldKind::Str: break;
  }
  return true;
}

// The view points into the record and includes the trailing blanks. It is valid only as long as
// the record's storage and shows later changes to the field.
std::string_view FieldDesc::getText(const void* rec) const { return {static_cast<const char*>(rec) + offset, width}; }

// With width 5, "AB" is stored as "AB" and three blanks, and "ABCDEFG" as "ABCDE"; no terminator
// is written. `t` must not overlap the field, since memcpy does not allow it.
void FieldDesc::setText(void* rec, std::string_view t) const {
  char* p = static_cast<char*>(rec) + offset;
  std::size_t n = t.size() < width ? t.size() : width;
  std::memcpy(p, t.data(), n);
  std::memset(p + n, ' ', width - n);
}

std::string_view MemoDesc::getText(const void* rec) const { return {static_cast<const char*>(rec) + offset, length}; }

void MemoDesc::setText(void* rec, std::string_view t) const {
  char* p = static_cast<char*>(rec) + offset;
  std::size_t n = t.size() < length ? t.size() : length;
  std::memcpy(p, t.data(), n);
  std::memset(p + n, ' ', length - n);
}

std::size_t Layout::recordLength() const {
  std::size_t n = 0;
  for (const FieldDesc& f : fields) n += f.imageBytes();
  return n;
}

int Layout::fieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == name) return static_cast<int>(i);
  return -1;
}

int Layout::keyIndex(std::string_view name) const {
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i].name == name) return static_cast<int>(i);
  return -1;
}

// `field` must be a valid index: the -1 that fieldIndex() gives for an unknown name would index
// far outside the vector.
std::string Layout::qualifiedName(int field) const {
  const std::string& n = fields[static_cast<std::size_t>(field)].name;
  return prefix.empty() ? n : prefix + ":" + n;
}

// Sets the described fields only, so padding bytes in the struct keep their contents. The result
// of setInt() can be ignored because 0 is in range for every numeric kind.
void Layout::clear(void* rec) const {
  for (const FieldDesc& f : fields) {
    if (f.isText()) f.setText(rec, "");
    else f.setInt(rec, 0);
  }
  if (memo) memo->setText(rec, "");
}

// Compares field by field because a memcmp of the structs would also see padding bytes, which can
// differ between equal records.
bool Layout::equal(const void* a, const void* b) const {
  for (const FieldDesc& f : fields) {
    if (f.isText() ? f.getText(a) != f.getText(b) : f.getInt(a) != f.getInt(b)) return false;
  }
  return !memo || memo->getText(a) == memo->getText(b);
}

// `k` must belong to this layout, as its components are indexes into `fields`.
bool Layout::sameKey(const KeyDesc& k, const void* a, const void* b) const {
  auto folded = [&](char c) { return k.nocase && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (int fi : k.fields) {
    const FieldDesc& f = fields[static_cast<std::size_t>(fi)];
    if (!f.isText()) {
      if (f.getInt(a) != f.getInt(b)) return false;
      continue;
    }
    const std::string_view x = f.getText(a), y = f.getText(b);
    if (!std::equal(x.begin(), x.end(), y.begin(), y.end(), [&](char c, char d) { return folded(c) == folded(d); }))
      return false;
  }
  return true;
}

std::vector<std::uint8_t> Layout::image(const void* rec) const {
  std::vector<std::uint8_t> out(recordLength());
  std::uint8_t* p = out.data();
  for (const FieldDesc& f : fields) {
    if (f.isText()) {
      std::memcpy(p, f.getText(rec).data(), f.width);
    } else if (f.kind == FieldKind::Decimal) {
      encodePacked(f.getInt(rec), f.intDigits + f.decDigits, p);
    } else {
      // Shifting puts the low byte first whatever the host's byte order: a Short of -2 becomes FE
      // FF.
      std::uint64_t v = static_cast<std::uint64_t>(f.getInt(rec));
      for (std::size_t i = 0; i < f.width; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    p += f.imageBytes();
  }
  return out;
}

// `p` must supply recordLength() bytes. On failure the fields before the bad one have already been
// overwritten, so a caller that needs the old record must decode into a copy. The memo is not part
// of the image and stays as it was.
bool Layout::fromImage(void* rec, const std::uint8_t* p) const {
  for (const FieldDesc& f : fields) {
    if (f.isText()) {
      f.setText(rec, {reinterpret_cast<const char*>(p), f.width});
    } else if (f.kind == FieldKind::Decimal) {
      auto v = decodePacked(p, f.intDigits + f.decDigits);
      if (!v || !f.setInt(rec, *v)) return false;
    } else {
      std::uint64_t v = 0;
      for (std::size_t i = 0; i < f.width; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
      // Narrowing to the field's own size restores the sign: FE FF gives 65534, which as a 16-bit
      // value is -2. A Byte is unsigned and is taken as it is.
      std::int64_t s = f.kind == FieldKind::Byte ? static_cast<std::int64_t>(v)
                       : f.width == 2            ? static_cast<std::int16_t>(v)
                                                 : static_cast<std::int32_t>(v);
      f.setInt(rec, s);
    }
    p += f.imageBytes();
  }
  return true;
}

LayoutBuilder::LayoutBuilder(std::string fileName, std::string prefix, std::size_t structSize, std::size_t recordLength)
    : declared_(recordLength) {
  layout_.fileName = std::move(fileName);
  layout_.prefix = std::move(prefix);
  layout_.structSize = structSize;
}

LayoutBuilder& LayoutBuilder::field(FieldDesc f) {
  // Lookup by name returns the first match, so a second field of the same name could never be
  // reached through it.
  if (layout_.fieldIndex(f.name) >= 0) layoutFault(layout_.fileName, "field " + f.name + " twice");
  layout_.fields.push_back(std::move(f));
  return *this;
}

LayoutBuilder& LayoutBuilder::key(std::string name, std::initializer_list<std::string_view> components, KeyRule rule,
                                  KeyCase c) {
  KeyDesc k;
  k.name = std::move(name);
  k.unique = rule == KeyRule::Unique;
  k.nocase = c == KeyCase::Insensitive;
  for (std::string_view comp : components) {
    // Components are resolved at once, so a key's fields must be added before the key. Their order
    // here becomes their significance.
    int i = layout_.fieldIndex(comp);
    if (i < 0) layoutFault(layout_.fileName, "key " + k.name + " names unknown field " + std::string(comp));
    k.fields.push_back(i);
  }
  if (k.fields.empty()) layoutFault(layout_.fileName, "key " + k.name + " has no component");
  layout_.keys.push_back(std::move(k));
  return *this;
}

LayoutBuilder& LayoutBuilder::memo(MemoDesc m) {
  layout_.memo = std::move(m);
  return *this;
}

LayoutBuilder& LayoutBuilder::ownerPassword() {
  layout_.ownerPassword = true;
  return *this;
}

LayoutBuilder& LayoutBuilder::byteFile() {
  layout_.byteFile = true;
  return *this;
}

// Moves the layout out, so the builder is not to be used again afterwards.
Layout LayoutBuilder::build() {
  if (layout_.byteFile && !layout_.keys.empty()) layoutFault(layout_.fileName, "a byte file has no keys");
  // Catches a field left out or given the wrong size: a 10-character text, a Long and a Short make
  // 16 bytes, and any other declared length aborts.
  if (layout_.recordLength() != declared_)
    layoutFault(layout_.fileName, "record image is " + std::to_string(layout_.recordLength()) + " bytes, declared " +
                                      std::to_string(declared_));
  return std::move(layout_);
}

}  // namespace kvt
