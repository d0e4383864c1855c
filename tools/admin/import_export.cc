// kvt-admin export and import: any data or settings file as CSV (csv.h), one
// column per field in layout order and the memo last, values as field_text.h
// writes them. An import checks every row before it writes anything and then adds
// all rows in one transaction, or leaves the file exactly as it was.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/bytefile.h"
#include "runtime/store.h"
#include "shared/records/all.h"
#include "tools/admin/commands.h"
#include "tools/admin/csv.h"
#include "tools/admin/field_text.h"
#include "tools/admin/office_files.h"
#include "tools/admin/opening.h"

namespace kvt::admin {
namespace {

const char kUsage[] =
    "usage: kvt-admin export FILE [CSV]\n"
    "       kvt-admin import FILE CSV\n";

const char kHelp[] =
    "export writes the records of FILE in record order as CSV, to the file CSV or to\n"
    "standard output. import adds the rows of CSV to FILE (created when missing): its\n"
    "header row names every field and the memo exactly once each, in any order; every\n"
    "row is checked first, and then all rows are written or none. The settings files\n"
    "LOGO.SET, PRINT.SET and COMM.SET take exactly one row, which replaces their\n"
    "settings record (the programs read only that one). Bytes outside printable ASCII and\n"
    "the backslash are written \\xHH; dates are yyyy-mm-dd, empty for none.\n"
    "An import of ACCOUNT.DAT keeps the ACC:CHARGES and ACC:PAYMENTS of accounts that\n"
    "bring totals along as their opening balances, in kvt-admin's own OPENING.DAT, which\n"
    "check adds to the billed transactions and export shows.\n";

std::string knownFiles() {
  std::string s;
  for (const Layout* l : officeLayouts()) s += (s.empty() ? "" : ", ") + l->fileName;
  return s;
}

int wrongCall(std::ostream& err, const std::string& why) {
  err << "kvt-admin: " << why << "\n" << kUsage << "kvt-admin import --help tells the rules of the CSV.\n";
  return 2;
}

bool isHelp(const Args& args) { return args.size() == 1 && (args[0] == "--help" || args[0] == "-h"); }

const Layout* findLayout(const std::string& name, std::ostream& err) {
  const Layout* l = officeLayoutByFileName(name);
  if (!l) wrongCall(err, "unknown file '" + name + "'; the files are " + knownFiles());
  return l;
}

std::vector<std::string> columnNames(const Layout& l) {
  std::vector<std::string> names;
  for (const FieldDesc& f : l.fields) names.push_back(f.name);
  if (l.memo) names.push_back(l.memo->name);
  return names;
}

std::vector<std::string> rowText(const Layout& l, const void* rec) {
  std::vector<std::string> row;
  for (const FieldDesc& f : l.fields) row.push_back(fieldText(f, rec));
  if (l.memo) row.push_back(memoText(*l.memo, rec));
  return row;
}

// The whole CSV of a file's records.
Status exportText(const Layout& l, std::string* csv) {
  AnyRecord rec(l);
  *csv = csvRecord(columnNames(l));
  if (l.byteFile) {
    ByteFile file;
    Status s = file.open(l.fileName);
    if (s) s = file.readRecord(l, rec.data());
    if (s) *csv += csvRecord(rowText(l, rec.data()));
    return s;
  }
  RecordFile file(l, rec.data());
  Status s = file.open();
  if (!s) return s;
  RecordFile::ReadScope snapshot(file);
  file.setPhysical();
  for (;;) {
    s = file.next();
    if (s.isEndOfFile()) return Status::OK();
    if (!s) return s;
    *csv += csvRecord(rowText(l, rec.data()));
  }
}

// A key's value in a form where equal keys are equal strings: text components at
// their full (blank-padded) width, letters folded for case-insensitive keys.
std::string keyValue(const Layout& l, const KeyDesc& k, const void* rec) {
  std::string v;
  for (int i : k.fields) {
    const FieldDesc& f = l.fields[static_cast<std::size_t>(i)];
    if (f.isText()) {
      for (char c : f.getText(rec)) v += k.nocase && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    } else {
      std::int64_t n = f.getInt(rec);
      v.append(reinterpret_cast<const char*>(&n), sizeof n);
    }
  }
  return v;
}

struct Row {
  AnyRecord rec;
  int line;
};

// The settings files hold one record that the programs read (record 1); an import
// replaces it rather than adding a second one nobody reads.
bool isSettingsRecord(const Layout& l) { return l.byteFile || l.keys.empty(); }

class Importer {
 public:
  Importer(const Layout& l, std::string csvName, std::ostream& err)
      : l_(l), csvName_(std::move(csvName)), err_(err) {}

  int run(std::string_view text);

 private:
  void problem(int line, std::string what) { problems_.push_back({line, std::move(what)}); }
  bool readHeader(CsvReader& reader);
  void readRows(CsvReader& reader);
  void checkDuplicatesInCsv();
  int writeRecords();
  int writeByteFile();
  int failed(bool removeNewFile);

  const Layout& l_;
  std::string csvName_;
  std::ostream& err_;
  std::vector<int> target_;  // per CSV column: the field index, or fields.size() for the memo
  std::vector<Row> rows_;
  int dataRows_ = 0;  // rows read, good or bad
  std::vector<std::pair<int, std::string>> problems_;
  OpeningImport opening_;  // accounts' totals kept as opening balances (opening.h)
};

bool Importer::readHeader(CsvReader& reader) {
  CsvRow header;
  if (!reader.next(header)) {
    if (reader.failed()) problem(reader.errorLine(), reader.error());
    else problem(1, "no header row");
    return false;
  }
  const std::vector<std::string> names = columnNames(l_);
  std::vector<bool> seen(names.size(), false);
  std::string& first = header.fields[0];
  if (first.rfind("\xEF\xBB\xBF", 0) == 0) first.erase(0, 3);  // a spreadsheet's byte order mark
  for (const std::string& name : header.fields) {
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) {
      problem(header.line, "unknown column \"" + escapeBytes(name) + "\"");
      continue;
    }
    std::size_t i = static_cast<std::size_t>(it - names.begin());
    if (seen[i]) problem(header.line, "column " + name + " twice");
    seen[i] = true;
    target_.push_back(static_cast<int>(i));
  }
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!seen[i]) problem(header.line, "column " + names[i] + " missing");
  return problems_.empty();
}

void Importer::readRows(CsvReader& reader) {
  CsvRow csv;
  while (reader.next(csv)) {
    ++dataRows_;
    if (csv.fields.size() != target_.size()) {
      problem(csv.line, std::to_string(csv.fields.size()) + " fields, the header has " +
                            std::to_string(target_.size()));
      continue;
    }
    Row row{AnyRecord(l_), csv.line};
    bool good = true;
    for (std::size_t c = 0; c < csv.fields.size(); ++c) {
      std::size_t t = static_cast<std::size_t>(target_[c]);
      std::string reason;
      bool ok = t < l_.fields.size() ? setFieldText(l_.fields[t], row.rec.data(), csv.fields[c], &reason)
                                     : setMemoText(*l_.memo, row.rec.data(), csv.fields[c], &reason);
      if (!ok) {
        problem(csv.line, (t < l_.fields.size() ? l_.fields[t].name : l_.memo->name) + ": " + reason);
        good = false;
      }
    }
    if (good) rows_.push_back(std::move(row));
  }
  if (reader.failed()) problem(reader.errorLine(), reader.error());
}

void Importer::checkDuplicatesInCsv() {
  for (const KeyDesc& k : l_.keys) {
    if (!k.unique) continue;
    std::unordered_map<std::string, int> firstLine;
    for (const Row& row : rows_) {
      auto [it, added] = firstLine.emplace(keyValue(l_, k, row.rec.data()), row.line);
      if (!added) problem(row.line, k.name + ": duplicate of line " + std::to_string(it->second));
    }
  }
}

int Importer::failed(bool removeNewFile) {
  opening_.finish(false);
  if (removeNewFile) {
    std::error_code ec;
    std::filesystem::remove(l_.fileName, ec);
    std::filesystem::remove(l_.fileName + "-journal", ec);
  }
  std::stable_sort(problems_.begin(), problems_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [line, what] : problems_) {
    err_ << csvName_;
    if (line > 0) err_ << ":" << line;
    err_ << ": " << what << "\n";
  }
  err_ << "kvt-admin: nothing imported; " << l_.fileName << (removeNewFile ? " not created" : " left unchanged")
       << "\n";
  return 1;
}

int Importer::writeRecords() {
  if (isSettingsRecord(l_) && dataRows_ != 1 && problems_.empty())
    problem(0, std::to_string(dataRows_) + " data rows; " + l_.fileName + " takes exactly one");
  AnyRecord buffer(l_);
  RecordFile file(l_, buffer.data());
  Status s = file.open();
  bool created = false;
  if (s.isFileNotFound() && problems_.empty()) {
    s = file.create();
    created = static_cast<bool>(s);
  }
  if (s.isFileNotFound()) return failed(false);  // the rows' problems are reported
  if (!s) {
    problem(0, s.text());
    return failed(created);
  }

  // Accounts imported with totals keep them as opening balances, written in the
  // same transaction.
  std::vector<const void*> records;
  for (const Row& row : rows_) records.push_back(row.rec.data());
  if (problems_.empty()) s = opening_.prepare(l_, records);
  if (!s) {
    problem(0, s.text());
    file.close();
    return failed(created);
  }
  Transaction tx = opening_.file() ? Transaction({&file, opening_.file()}) : Transaction({&file});
  s = tx.begin();
  if (!s) {
    problem(0, s.text());
    file.close();
    return failed(created);
  }
  // Unique keys against the records already there, looked up through the keys.
  for (const Row& row : rows_) {
    for (std::size_t k = 0; k < l_.keys.size(); ++k) {
      if (!l_.keys[k].unique) continue;
      std::memcpy(buffer.data(), row.rec.data(), l_.structSize);
      s = file.getByKey(static_cast<int>(k));
      if (s) {
        problem(row.line, l_.keys[k].name + ": duplicate of record " + std::to_string(file.pointer()) + " of " +
                              l_.fileName);
      } else if (!s.isNotFound()) {
        problem(row.line, s.text());
      }
    }
  }
  if (!problems_.empty()) {
    tx.rollback();
    file.close();
    return failed(created);
  }
  bool replaced = false;
  if (isSettingsRecord(l_)) {
    file.setPhysical();
    replaced = static_cast<bool>(file.next());
  }
  for (const Row& row : rows_) {
    std::memcpy(buffer.data(), row.rec.data(), l_.structSize);
    s = replaced ? file.put() : file.add();
    if (s && !replaced) s = opening_.added(file.pointer(), buffer.data());
    if (!s) {
      problem(row.line, s.text());
      tx.rollback();
      file.close();
      return failed(created);
    }
  }
  s = tx.commit();
  if (!s) {
    problem(0, s.text());
    file.close();
    return failed(created);
  }
  file.close();
  opening_.finish(true);
  if (replaced)
    err_ << l_.fileName << ": settings record replaced from " << csvName_ << "\n";
  else
    err_ << l_.fileName << ": " << rows_.size() << (rows_.size() == 1 ? " record" : " records") << " added from "
         << csvName_ << "\n";
  if (opening_.kept() > 0)
    err_ << Opening::layout().fileName << ": the totals of " << opening_.kept()
         << (opening_.kept() == 1 ? " account" : " accounts") << " kept as opening balances\n";
  return 0;
}

int Importer::writeByteFile() {
  if (isSettingsRecord(l_) && dataRows_ != 1 && problems_.empty())
    problem(0, std::to_string(dataRows_) + " data rows; " + l_.fileName + " takes exactly one");
  if (!problems_.empty()) return failed(false);
  ByteFile file;
  Status s = file.open(l_.fileName);
  bool created = false;
  if (s.isFileNotFound()) {
    s = file.create(l_.fileName);
    created = static_cast<bool>(s);
  }
  if (s) s = file.writeRecord(l_, rows_.front().rec.data());
  file.close();
  if (!s) {
    problem(0, s.text());
    return failed(created);
  }
  err_ << l_.fileName << ": settings written from " << csvName_ << "\n";
  return 0;
}

int Importer::run(std::string_view text) {
  CsvReader reader(text);
  if (!readHeader(reader)) return failed(false);
  readRows(reader);
  checkDuplicatesInCsv();
  return l_.byteFile ? writeByteFile() : writeRecords();
}

}  // namespace

int cmdExport(const Args& args, std::ostream& out, std::ostream& err) {
  if (isHelp(args)) {
    out << kUsage << kHelp;
    return 0;
  }
  if (args.empty() || args.size() > 2) return wrongCall(err, "export takes FILE and an optional CSV");
  const Layout* l = findLayout(args[0], err);
  if (!l) return 2;
  if (args.size() == 2) {
    std::error_code ec;
    if (std::filesystem::equivalent(args[1], l->fileName, ec))
      return wrongCall(err, "the CSV would overwrite " + l->fileName);
  }
  std::string csv;
  Status s = exportText(*l, &csv);
  if (!s) {
    err << "kvt-admin: " << s.text() << "\n";
    return 1;
  }
  if (args.size() == 1) {
    out << csv;
    out.flush();
    return out ? 0 : 1;
  }
  std::ofstream file(args[1], std::ios::binary | std::ios::trunc);
  if (file) file << csv;
  if (file) file.close();
  if (!file) {
    err << "kvt-admin: cannot write " << args[1] << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  return 0;
}

int cmdImport(const Args& args, std::ostream& out, std::ostream& err) {
  if (isHelp(args)) {
    out << kUsage << kHelp;
    return 0;
  }
  if (args.size() != 2) return wrongCall(err, "import takes FILE and CSV");
  const Layout* l = findLayout(args[0], err);
  if (!l) return 2;
  if (isAdminFile(*l))
    return wrongCall(err, l->fileName + " is written by kvt-admin itself (an import of ACCOUNT.DAT keeps the totals)");
  std::ifstream in(args[1], std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in) {
    err << "kvt-admin: cannot read " << args[1] << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  return Importer(*l, args[1], err).run(text.view());
}

}  // namespace kvt::admin
