// The SQL text of a record file's statements: the keyset steps and walks of the
// cursor, direct reads, counts, the covering read of scanKey(), the writes, and
// the duplicates query of a bulk load. Built from the schema's names
// (sqlite/schema.h), once per statement and order: the statements are prepared
// on first use and kept (Channel::stmts).
//
// Design notes:
//  3. Keys with duplicates end their index with `p`, a virtual copy of the record
//     pointer, so that a keyset step seeks into a run of duplicates instead of
//     scanning it. Unique keys need no tie-breaker.
//  6. Walks. Outside a read scope every next(), previous() and skip() is one
//     keyset query from the cursor (LIMIT 1 OFFSET n-1): the cursor is values,
//     not a statement (store.h invariant 2). Inside one, nothing can change the
//     file (the scope holds its snapshot and forbids its writes), so the first
//     read starts a statement over the same range without a limit (the walk,
//     sqlite/cursor.cc) and the following reads and skips the same way only step
//     it. Anything else that moves the cursor (set*, setRecord, a step the other
//     way) drops it, and so does the end of the scope; the next read starts
//     again from the cursor's values, as outside. A skip that goes on with no
//     walk stays a keyset query, whose OFFSET passes records in the index
//     without reading them. The statement is one of its own: direct reads,
//     positions and probes the other way run beside it.
//  7. scanKey() selects the key's fields and the pointer only, from the key's
//     index (a covering read), decodes only those, and runs in a small cache.
#pragma once

#include <string>
#include <vector>

#include "runtime/store/layout.h"

namespace kvt::sqlite {

// The prepared statements of a file, one set per order.
enum class Op : int {
  // One-record keyset steps (LIMIT 1 OFFSET n) from the cursor's boundary record.
  First,
  Last,
  NextGt,
  NextGe,
  PrevLt,
  PrevLe,
  // The same ranges without a limit: the stepping statement of a walk in a read scope.
  WalkFirst,
  WalkLast,
  WalkGt,
  WalkGe,
  WalkLt,
  WalkLe,
  // A key's fields and pointers from its index alone (scanKey).
  ScanKey,
  CountLt,
  GetEq,
  ByPtr,
  Insert,
  Update,
  Delete,
  Count,
  CountUpTo,
  kCount
};

// The SQL of one statement of a file on a schema ("main", "f1", ...) and order.
std::string statementSql(const Layout& l, const std::string& schema, Op op, int order);
// The UPDATE of the fields marked in changed (the memo last), the pointer the
// last parameter.
std::string changedUpdateSql(const Layout& l, const std::string& schema, const std::vector<bool>& changed);
// Every record of unique key `key` whose value a lower pointer has, with the
// lowest of them (ptr, first), in pointer order.
std::string duplicatesSql(const Layout& l, int key);

}  // namespace kvt::sqlite
