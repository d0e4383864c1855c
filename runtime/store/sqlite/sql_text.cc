// The SQL text of a record file's statements (see sql_text.h).
#include "runtime/store/sqlite/sql_text.h"

#include "runtime/store/sqlite/schema.h"

namespace kvt::sqlite {

namespace {

// The columns of a key's order and the parameters they compare with: "?2 COLLATE
// NOCASE" for a case-insensitive text. The collation goes on the values: with it on
// the columns, SQLite scans the index instead of seeking into it.
void orderTerms(const Layout& l, int order, std::vector<std::string>* cols, std::vector<std::string>* vals) {
  const KeyDesc& k = l.keys[static_cast<std::size_t>(order)];
  int at = 1;
  for (int fi : k.fields) {
    const FieldDesc& f = l.fields[static_cast<std::size_t>(fi)];
    cols->push_back(column(f));
    std::string v = "?";
    v += std::to_string(at++);
    if (k.nocase && f.isText()) v += " COLLATE NOCASE";
    vals->push_back(v);
  }
  if (!k.unique) {
    cols->push_back(kDuplicatePointerColumn);
    vals->push_back("?" + std::to_string(at));
  }
}

// A row-value comparison "(a,b,p) > (?1,?2 COLLATE NOCASE,?3)" of an order.
std::string orderComparison(const Layout& l, int order, const char* op) {
  if (order < 0) return std::string(kPointerColumn) + op + "?1";
  std::vector<std::string> cols, vals;
  orderTerms(l, order, &cols, &vals);
  return "(" + joined(cols, ",") + ")" + op + "(" + joined(vals, ",") + ")";
}

// The number of records before a key value, as a sum of index ranges: the records
// below it on the first column, plus those equal on the first and below on the
// second, and so on. SQLite counts a single row-value range by testing the whole
// row value on every entry it passes; each of these is a plain index range.
std::string countBefore(const Layout& l, const std::string& table, int order) {
  if (order < 0) return "SELECT count(*) FROM " + table + " WHERE " + kPointerColumn + "<?1";
  std::vector<std::string> cols, vals;
  orderTerms(l, order, &cols, &vals);
  std::string sum, equal;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (i) sum += "+";
    sum += "(SELECT count(*) FROM " + table + " WHERE " + equal + cols[i] + "<" + vals[i] + ")";
    equal += cols[i] + "=" + vals[i] + " AND ";
  }
  return "SELECT " + sum;
}

std::string placeholders(std::size_t n, std::size_t from = 1) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    if (i) s += ",";
    s += "?" + std::to_string(from + i);
  }
  return s;
}

std::string selectList(const Layout& l) {
  std::string s = kPointerColumn;
  for (const FieldDesc& f : l.fields) s += "," + column(f);
  if (l.memo) s += "," + column(l.memo->name);
  return s;
}

// The covering read of a key (scanKey): the record pointer and the key's fields,
// from the first entry not below a key value (?1..?n), in key order. It names no
// other column, not even the duplicates' `p` (SQLite 3.40 reads the table row for
// a generated column although the index holds it), so SQLite reads the index
// alone. INDEXED BY keeps the plan on the key's index, whose own order, `p` after
// the fields, puts records with equal fields in pointer order.
std::string scanKeySql(const Layout& l, const std::string& schema, int order) {
  const KeyDesc& k = l.keys[static_cast<std::size_t>(order)];
  std::vector<std::string> names, cols, vals;
  int at = 1;
  for (int fi : k.fields) {
    const FieldDesc& f = l.fields[static_cast<std::size_t>(fi)];
    const char* fold = k.nocase && f.isText() ? " COLLATE NOCASE" : "";
    names.push_back(column(f));
    cols.push_back(column(f) + fold);
    vals.push_back("?" + std::to_string(at++) + fold);
  }
  return std::string("SELECT ") + kPointerColumn + "," + joined(names, ",") + " FROM " + table(quoted(schema)) +
         " INDEXED BY " + indexName(k) + " WHERE (" + joined(names, ",") + ")>=(" + joined(vals, ",") + ") ORDER BY " +
         joined(cols, ",");
}

}  // namespace

std::string statementSql(const Layout& l, const std::string& schema, Op op, int order) {
  const std::string t = table(quoted(schema));
  const std::string sel = "SELECT " + selectList(l) + " FROM " + t;
  std::vector<std::string> cols = indexColumns(l, order);
  const std::string asc = " ORDER BY " + joined(cols, ",");
  const std::string desc = " ORDER BY " + joined(cols, ",", " DESC");
  const std::string offset = " LIMIT 1 OFFSET ?" + std::to_string(cols.size() + 1);
  const std::string byPointer = std::string(" WHERE ") + kPointerColumn + "=?";
  switch (op) {
    case Op::First: return sel + asc + " LIMIT 1 OFFSET ?1";
    case Op::Last: return sel + desc + " LIMIT 1 OFFSET ?1";
    case Op::NextGt: return sel + " WHERE " + orderComparison(l, order, ">") + asc + offset;
    case Op::NextGe: return sel + " WHERE " + orderComparison(l, order, ">=") + asc + offset;
    case Op::PrevLt: return sel + " WHERE " + orderComparison(l, order, "<") + desc + offset;
    case Op::PrevLe: return sel + " WHERE " + orderComparison(l, order, "<=") + desc + offset;
    case Op::WalkFirst: return sel + asc;
    case Op::WalkLast: return sel + desc;
    case Op::WalkGt: return sel + " WHERE " + orderComparison(l, order, ">") + asc;
    case Op::WalkGe: return sel + " WHERE " + orderComparison(l, order, ">=") + asc;
    case Op::WalkLt: return sel + " WHERE " + orderComparison(l, order, "<") + desc;
    case Op::WalkLe: return sel + " WHERE " + orderComparison(l, order, "<=") + desc;
    case Op::ScanKey: return scanKeySql(l, schema, order);
    case Op::CountLt: return countBefore(l, t, order);
    case Op::GetEq: {
      std::string w;
      const KeyDesc& k = l.keys[static_cast<std::size_t>(order)];
      for (std::size_t i = 0; i < k.fields.size(); ++i)
        w += (i ? " AND " : "") + cols[i] + "=?" + std::to_string(i + 1);
      return sel + " WHERE " + w + asc + " LIMIT 1";
    }
    case Op::ByPtr: return sel + byPointer + "1";
    case Op::Insert: {
      std::vector<std::string> names;
      for (const FieldDesc& f : l.fields) names.push_back(column(f));
      if (l.memo) names.push_back(column(l.memo->name));
      return "INSERT INTO " + t + "(" + joined(names, ",") + ") VALUES(" + placeholders(names.size()) + ")";
    }
    case Op::Update: {
      std::vector<std::string> sets;
      std::size_t i = 1;
      for (const FieldDesc& f : l.fields) sets.push_back(column(f) + "=?" + std::to_string(i++));
      if (l.memo) sets.push_back(column(l.memo->name) + "=?" + std::to_string(i++));
      return "UPDATE " + t + " SET " + joined(sets, ",") + byPointer + std::to_string(i);
    }
    case Op::Delete: return "DELETE FROM " + t + byPointer + "1";
    case Op::Count: return "SELECT count(*) FROM " + t;
    case Op::CountUpTo: return "SELECT count(*) FROM (SELECT 1 FROM " + t + " LIMIT ?1)";
    case Op::kCount: break;
  }
  return {};
}

std::string changedUpdateSql(const Layout& l, const std::string& schema, const std::vector<bool>& changed) {
  const std::size_t n = l.fields.size();
  std::string sets;
  int at = 1;
  for (std::size_t i = 0; i < changed.size(); ++i) {
    if (!changed[i]) continue;
    sets += (at > 1 ? "," : "") + column(i < n ? l.fields[i].name : l.memo->name) + "=?" + std::to_string(at);
    ++at;
  }
  // Nothing changed: the statement still finds the record (and counts it).
  if (sets.empty()) sets = std::string(kPointerColumn) + "=" + kPointerColumn;
  return "UPDATE " + table(quoted(schema)) + " SET " + sets + " WHERE " + kPointerColumn + "=?" + std::to_string(at);
}

std::string duplicatesSql(const Layout& l, int key) {
  const std::string p = kPointerColumn;
  return "SELECT " + p + ", first FROM (SELECT " + p + ", min(" + p + ") OVER (PARTITION BY " +
         joined(indexColumns(l, key), ",") + ") AS first FROM " + table(quoted("main")) + ") WHERE " + p +
         "<>first ORDER BY " + p;
}

}  // namespace kvt::sqlite
