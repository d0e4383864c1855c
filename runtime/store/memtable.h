// Memory tables: an in-memory list of entries that a table procedure fills from a
// file, sorts, and pages through by position. An entry is a small struct of sort
// fields (Str<N>, Long, Short, Byte, Decimal<I,D>) and the record pointer of the
// record it stands for.
//
// Contracts:
//  1. Positions count from 1: get(1) is the first entry, records() the last.
//  2. add() appends; when memory runs out it returns error 90 with the text
//     "Insufficient Memory" and the table keeps the entries it had.
//  3. sort() is stable: entries with equal sort fields keep their order, so sorting
//     by B and then by A orders by A, then B.
//  4. Fields compare as the store's keys do: Str as blank-padded bytes (Fold::Nocase
//     folds the ASCII letters A-Z to a-z and nothing else), numbers and decimals by
//     value. Order::Descending reverses one field.
//  5. lowerBound() and find() do not change the table.
//  6. place() keeps a sorted table sorted when one entry has changed or was
//     appended: the entry moves to where a stable sort would put it (after the
//     entries that sort with it), found by halves, the entries between its old
//     and new place moving by one; the others stay where they are.
//
//   struct Entry { Str<16> LAST; Str<12> FIRST; RecPtr PTR; };
//   MemTable<Entry> t;
//   t.add(e);
//   t.sort(by(&Entry::LAST, Fold::Nocase), by(&Entry::FIRST, Fold::Nocase));
//   std::size_t first = t.lowerBound(probe, by(&Entry::LAST, Fold::Nocase));
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "runtime/base/status.h"
#include "runtime/base/types.h"

namespace kvt {

enum class Fold { Case, Nocase };
enum class Order { Ascending, Descending };

// One sort field: a member of the entry and how it compares. Made by by().
template <class E, class T>
struct SortField {
  T E::*member;
  Fold fold = Fold::Case;
  Order order = Order::Ascending;

  // <0, 0, >0 as a sorts before, with, or after b on this field.
  int compare(const E& a, const E& b) const {
    int c = compareValues(a.*member, b.*member);
    return order == Order::Descending ? -c : c;
  }

 private:
  static int sign(std::strong_ordering o) { return std::is_lt(o) ? -1 : std::is_gt(o) ? 1 : 0; }
  static unsigned char lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
  }
  int compareValues(const T& x, const T& y) const {
    if constexpr (IsStr<T>::value) {
      if (fold == Fold::Case) return sign(x <=> y);
      for (std::size_t i = 0; i < T::size; ++i) {
        unsigned char p = lower(static_cast<unsigned char>(x[i]));
        unsigned char q = lower(static_cast<unsigned char>(y[i]));
        if (p != q) return p < q ? -1 : 1;
      }
      return 0;
    } else if constexpr (IsDecimal<T>::value) {
      return sign(x <=> y);
    } else {
      static_assert(std::is_integral_v<T>, "sort fields are Str, integers or Decimal");
      return x < y ? -1 : y < x ? 1 : 0;
    }
  }
};

template <class E, class T>
SortField<E, T> by(T E::*member, Order order = Order::Ascending) {
  return {member, Fold::Case, order};
}
// Case folding applies to text fields only.
template <class E, std::size_t N>
SortField<E, Str<N>> by(Str<N> E::*member, Fold fold, Order order = Order::Ascending) {
  return {member, fold, order};
}

// Alloc is a seam for tests that make allocation fail; programs use the default.
template <class E, class Alloc = std::allocator<E>>
class MemTable {
 public:
  MemTable() = default;
  explicit MemTable(const Alloc& alloc) : entries_(alloc) {}

  // Empties the table and gives its memory back.
  void free() {
    entries_.clear();
    entries_.shrink_to_fit();
  }

  Status add(const E& entry) {
    try {
      entries_.push_back(entry);
    } catch (const std::bad_alloc&) {
      return Status(kIoError, "Insufficient Memory");
    }
    return Status::OK();
  }

  std::size_t records() const { return entries_.size(); }

  // REQUIRES: 1 <= n <= records(); otherwise throws std::out_of_range.
  const E& get(std::size_t n) const { return entries_.at(n - 1); }
  // Copies entry n into *out; false (nothing copied) when there is no entry n.
  bool get(std::size_t n, E* out) const {
    if (n < 1 || n > entries_.size()) return false;
    *out = entries_[n - 1];
    return true;
  }

  // Deletes entry n; the entries after it move up one place. False when there is
  // no entry n.
  bool remove(std::size_t n) {
    if (n < 1 || n > entries_.size()) return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(n - 1));
    return true;
  }

  // Replaces entry n; false (nothing changed) when there is no entry n.
  bool replace(std::size_t n, const E& entry) {
    if (n < 1 || n > entries_.size()) return false;
    entries_[n - 1] = entry;
    return true;
  }

  // Stable sort on the given fields, the most significant first.
  template <class... Fields>
  void sort(const Fields&... fields) {
    static_assert(sizeof...(Fields) > 0, "sort on at least one field");
    std::stable_sort(entries_.begin(), entries_.end(),
                     [&](const E& a, const E& b) { return compareOn(a, b, fields...) < 0; });
  }

  // REQUIRES: the entries other than entry n are sorted on the given fields.
  // Moves entry n to its place among them (contract 6) and returns its new
  // position; 0 when there is no entry n.
  template <class... Fields>
  std::size_t place(std::size_t n, const Fields&... fields) {
    static_assert(sizeof...(Fields) > 0, "place on at least one field");
    if (n < 1 || n > entries_.size()) return 0;
    auto less = [&](const E& a, const E& b) { return compareOn(a, b, fields...) < 0; };
    const auto begin = entries_.begin();
    const auto at = begin + static_cast<std::ptrdiff_t>(n - 1);
    const E entry = *at;
    // Before it: the first entry above it, when there is one.
    auto to = std::upper_bound(begin, at, entry, less);
    if (to != at) {
      std::move_backward(to, at, at + 1);
      *to = entry;
      return static_cast<std::size_t>(to - begin) + 1;
    }
    // After it: past the entries that sort with or before it.
    to = std::upper_bound(at + 1, entries_.end(), entry, less);
    std::move(at + 1, to, at);
    *(to - 1) = entry;
    return static_cast<std::size_t>(to - begin);
  }

  // REQUIRES: the table is sorted on the given fields.
  // The position of the first entry that does not sort before probe on those
  // fields (the other members of probe are ignored); records() + 1 when every
  // entry sorts before it.
  template <class... Fields>
  std::size_t lowerBound(const E& probe, const Fields&... fields) const {
    static_assert(sizeof...(Fields) > 0, "search on at least one field");
    auto it = std::lower_bound(entries_.begin(), entries_.end(), probe,
                               [&](const E& a, const E& b) { return compareOn(a, b, fields...) < 0; });
    return static_cast<std::size_t>(it - entries_.begin()) + 1;
  }

  // The position of the first entry whose member equals value (a record pointer,
  // typically); 0 when there is none.
  template <class T, class V>
  std::size_t find(T E::*member, const V& value) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].*member == value) return i + 1;
    return 0;
  }

 private:
  template <class First, class... Rest>
  static int compareOn(const E& a, const E& b, const First& first, const Rest&... rest) {
    int c = first.compare(a, b);
    if constexpr (sizeof...(Rest) > 0) {
      if (c == 0) return compareOn(a, b, rest...);
    }
    return c;
  }

  std::vector<E, Alloc> entries_;
};

}  // namespace kvt
