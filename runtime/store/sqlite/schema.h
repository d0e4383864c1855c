// The names of a record file's SQLite schema, in one place: the table, the
// record pointer column, a field's column, a key's index and its columns, and
// the CREATE statements a file is made from and checked against. The store, the
// snapshot copy and the benchmarks (whose plain programs issue their own SQL)
// build every name from here, so that a renamed column or index changes them all.
//
// A file holds one table "rec": the record pointer `ptr` (INTEGER PRIMARY KEY
// AUTOINCREMENT: pointers are never reused), one column per field named as the
// field (texts TEXT, numbers INTEGER, all NOT NULL, STRICT), the memo last, and
// `p`, a virtual copy of the pointer that ends the index of every key with
// duplicates (design note 3, sqlite/sql_text.h). Each key has the index "key_"
// followed by its name; the table "kvt_meta" holds the format mark and, for
// protected files, the owner password's salt, key and iteration count.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/store/layout.h"

namespace kvt::sqlite {

// An SQL identifier in double quotes, inner quotes doubled.
std::string quoted(std::string_view name);

inline constexpr const char kTableName[] = "rec";
inline constexpr const char kPointerColumn[] = "ptr";
inline constexpr const char kDuplicatePointerColumn[] = "p";  // the virtual copy of ptr
inline constexpr const char kMetaTableName[] = "kvt_meta";
inline constexpr const char kFormat[] = "kvt-store 1";  // the format mark in kvt_meta

// "rec", quoted; with a schema, as SQL text ("main" or main, quoted or not by the
// caller), "<schema>."rec"".
std::string table();
std::string table(std::string_view schemaSql);
// The column of a field (or of the memo), quoted.
std::string column(std::string_view fieldName);
inline std::string column(const FieldDesc& f) { return column(f.name); }
// The index of key k, quoted, and its name as SQLite keeps it (unquoted).
std::string indexName(const KeyDesc& k);
std::string indexNameUnquoted(const KeyDesc& k);
// The columns of an order (-1: physical order, the pointer) as they stand in its
// index and ORDER BY: the key's fields, with COLLATE NOCASE on the texts of a
// case-insensitive key, and `p` last on a key with duplicates.
std::vector<std::string> indexColumns(const Layout& l, int order);
// The statements a file's schema is made of, in order: the table, one index per
// key in the layout's order, the meta table. The schema check compares a file's
// own statements (sqlite_schema.sql) with these, text for text.
std::vector<std::string> createStatements(const Layout& l);

// The strings of v joined by sep, each followed by suffix.
std::string joined(const std::vector<std::string>& v, const char* sep, const char* suffix = "");

}  // namespace kvt::sqlite
