// The names of a record file's SQLite schema (see schema.h).
#include "runtime/store/sqlite/schema.h"

namespace kvt::sqlite {

std::string quoted(std::string_view name) {
  std::string s = "\"";
  for (char c : name) {
    // An inner quote would end the identifier early, so it is written twice: a"b becomes "a""b".
    if (c == '"') s += '"';
    s += c;
  }
  return s + "\"";
}

std::string table() { return quoted(kTableName); }

std::string table(std::string_view schemaSql) { return std::string(schemaSql) + "." + table(); }

std::string column(std::string_view fieldName) { return quoted(fieldName); }

std::string indexName(const KeyDesc& k) { return quoted(indexNameUnquoted(k)); }

std::string indexNameUnquoted(const KeyDesc& k) { return "key_" + k.name; }

std::vector<std::string> indexColumns(const Layout& l, int order) {
  // Must come before the lookup below: -1 cast to size_t would index far past the end of l.keys.
  if (order < 0) return {kPointerColumn};
  const KeyDesc& k = l.keys[static_cast<std::size_t>(order)];
  std::vector<std::string> cols;
  for (int fi : k.fields) {
    const FieldDesc& f = l.fields[static_cast<std::size_t>(fi)];
    cols.push_back(column(f) + (k.nocase && f.isText() ? " COLLATE NOCASE" : ""));
  }
  // The pointer makes entries with equal key values distinct and gives them a fixed order.
  // bindOrder() binds ptr under the same condition, so the two must change together.
  if (!k.unique) cols.emplace_back(kDuplicatePointerColumn);
  return cols;
}

std::vector<std::string> createStatements(const Layout& l) {
  std::string t = "CREATE TABLE " + table() + "(" + kPointerColumn + " INTEGER PRIMARY KEY AUTOINCREMENT";
  for (const FieldDesc& f : l.fields) t += ", " + column(f) + (f.isText() ? " TEXT NOT NULL" : " INTEGER NOT NULL");
  if (l.memo) t += ", " + column(l.memo->name) + " TEXT NOT NULL";
  t += std::string(", ") + kDuplicatePointerColumn + " INTEGER AS (" + kPointerColumn + ") VIRTUAL) STRICT";
  std::vector<std::string> out{t};
  for (std::size_t k = 0; k < l.keys.size(); ++k) {
    const KeyDesc& key = l.keys[k];
    // A key Name with duplicates, ignoring case, on a text field Name gives CREATE INDEX
    // "key_Name" ON "rec"("Name" COLLATE NOCASE,p).
    out.push_back(std::string("CREATE ") + (key.unique ? "UNIQUE " : "") + "INDEX " + indexName(key) + " ON " +
                  table() + "(" + joined(indexColumns(l, static_cast<int>(k)), ",") + ")");
  }
  // In a STRICT table, ANY keeps each value in the type it was stored with.
  out.push_back("CREATE TABLE " + quoted(kMetaTableName) + "(name TEXT PRIMARY KEY, value ANY) STRICT");
  return out;
}

std::string joined(const std::vector<std::string>& v, const char* sep, const char* suffix) {
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i) {
    // No separator goes before the first string: {a, b} with "," and "=?" gives a=?,b=?, and an
    // empty v gives an empty string.
    if (i) s += sep;
    s += v[i] + suffix;
  }
  return s;
}

}  // namespace kvt::sqlite
