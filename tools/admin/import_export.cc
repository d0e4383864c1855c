// kvt-admin export and import: any data or settings file as CSV (csv.h), one
// column per field in layout order and the memo last, values as field_text.h
// writes them.
//
// Both stream: export writes each record as it reads it; import reads its CSV a
// chunk at a time and handles one row after another (Importer::importRow): the
// row's text becomes a record, is checked, and goes into the file. Every row is
// checked and every problem reported by its CSV line; the rows go in inside one
// hold, which ends with all of them written or none:
//  - into a file without records, by a bulk load (store.h, BulkLoad): no key index
//    is kept up to date meanwhile, and a unique key's duplicates are found when
//    the indexes are built at the end;
//  - into a file with records, by ordinary adds in one Transaction, each row's
//    unique keys looked up first among the records there and those added before;
//  - a settings file takes one row, which replaces its settings record.
// Beyond its field's range, every value must lie in its domain (import_domain.h).
// An import into the books (ACCOUNT.DAT, PATIENT.DAT, TRANSACT.DAT, EXPENSE.DAT)
// gives each record it adds to the books check (books_check.h) and is refused,
// before anything is committed, when check would find a new problem.
// Memory does not grow with the CSV: a row at a time, and the CSV line of each
// added record as runs of consecutive lines (LineMap).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <unordered_set>
#include <vector>

#include "runtime/base/fd_io.h"
#include "runtime/base/own_file.h"
#include "runtime/store/bytefile.h"
#include "runtime/store/store.h"
#include "shared/records/all.h"
#include "tools/admin/books_check.h"
#include "tools/admin/code_page_text.h"
#include "tools/admin/commands.h"
#include "tools/admin/csv.h"
#include "tools/admin/field_text.h"
#include "tools/admin/import_domain.h"
#include "tools/admin/import_references.h"
#include "tools/admin/messages.h"
#include "tools/admin/office_files.h"
#include "tools/admin/opening.h"
#include "tools/admin/problem_list.h"

namespace kvt::admin {
namespace {

const char kUsage[] =
    "usage: kvt-admin export [--bytes | --bom] FILE [CSV]\n"
    "       kvt-admin import [--bytes] [--check] FILE CSV\n";

const char kHelp[] =
    "export writes the records of FILE in record order as CSV, to the file CSV or to\n"
    "standard output (also for CSV -). import adds the rows of CSV (- for standard\n"
    "input) to FILE (created when missing): its header row names every field and the\n"
    "memo exactly once each, in any order; every row is checked first, and then all\n"
    "rows are written or none. The settings files LOGO.SET, PRINT.SET and COMM.SET take\n"
    "exactly one row, which replaces their settings record (the programs read only that\n"
    "one). Dates are yyyy-mm-dd, empty for none; control bytes and the backslash are\n"
    "written \\xHH. The CSV is UTF-8, its texts converted to and from the suite's code\n"
    "page 437; an import refuses a character the code page lacks, and takes a\n"
    "byte-order mark at the start. export --bom begins the CSV with one, for\n"
    "spreadsheets that take UTF-8 only so. --bytes: the CSV holds the code page's bytes,\n"
    "every byte outside printable ASCII written \\xHH. A refused import prints its\n"
    "first 20 problems and the count of the rest.\n"
    "An import of ACCOUNT.DAT keeps the ACC:CHARGES and ACC:PAYMENTS of accounts that\n"
    "bring totals along as their opening balances, in kvt-admin's own OPENING.DAT, which\n"
    "check adds to the billed transactions and export shows.\n"
    "An import into ACCOUNT.DAT, PATIENT.DAT, TRANSACT.DAT or EXPENSE.DAT is refused\n"
    "when kvt-admin check would then find a problem the office did not have before,\n"
    "named by the lines of the rows involved. A patient's account, and a transaction's\n"
    "account, patient, doctor and insurer (0: none) must be in the office already.\n"
    "--check checks the CSV the same way and writes nothing: exit 0 when it would import.\n";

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

// The CSV holds the office's data: like the suite's own files it is for the
// owner and the group only, whatever the umask. A new file is made 0660; an
// existing one keeps its mode less what it gives others, and is emptied. A
// symbolic link is never followed (O_NOFOLLOW): what it names stays as it is.
// The descriptor, or -1 with errno set (ELOOP for a link).
int openCsvFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
  const bool made = fd >= 0;
  if (!made && errno == EEXIST) fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (made) ::fchmod(fd, 0660);
  else if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    ::fchmod(fd, st.st_mode & 07770);
    if (::ftruncate(fd, 0) != 0) {
      const int e = errno;
      ::close(fd);
      errno = e;
      return -1;
    }
  }
  return fd;
}

// An output stream onto a descriptor, unbuffered: exportTo writes whole chunks.
// The first failed write is kept in error().
class FdStreamBuf : public std::streambuf {
 public:
  explicit FdStreamBuf(int fd) : fd_(fd) {}
  int error() const { return error_; }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (error_ == 0) error_ = writeAll(fd_, s, static_cast<std::size_t>(n));
    return error_ == 0 ? n : 0;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }

 private:
  int fd_;
  int error_ = 0;
};

std::vector<std::string> columnNames(const Layout& l) {
  std::vector<std::string> names;
  for (const FieldDesc& f : l.fields) names.push_back(f.name);
  if (l.memo) names.push_back(l.memo->name);
  return names;
}

// ---------------------------------------------------------------------------------
// Export.

// How the CSV holds texts: UTF-8 (the default) or code-page bytes with \xHH
// escapes (--bytes); export may begin a UTF-8 CSV with a byte-order mark (--bom).
struct CsvForm {
  TextForm text = TextForm::Plain;
  bool byteOrderMark = false;
};

// Appends the CSV record of rec in code-page bytes.
void appendRecord(std::string& out, const Layout& l, const void* rec, TextForm form) {
  const bool alone = l.fields.size() + (l.memo ? 1 : 0) == 1;
  bool first = true;
  for (const FieldDesc& f : l.fields) {
    if (!first) out += ',';
    first = false;
    appendCsvField(out, fieldText(f, rec, form), alone);
  }
  if (l.memo) {
    if (!first) out += ',';
    appendCsvField(out, memoText(*l.memo, rec, form), alone);
  }
  out += "\r\n";
}

// Appends the CSV record of rec as the CSV holds it; scratch is the caller's, to
// keep its memory from row to row.
void appendRow(std::string& out, const Layout& l, const void* rec, TextForm form, std::string& scratch) {
  if (form == TextForm::Escaped) return appendRecord(out, l, rec, form);
  scratch.clear();
  appendRecord(scratch, l, rec, form);
  appendUtf8(out, scratch);
}

// Writes the file's records to out as they are read, in pieces of about a chunk.
// opened() runs once the file is open, before anything is written; false from it
// ends the export (with an OK status: the caller reports why).
template <class Opened>
Status exportTo(const Layout& l, const CsvForm& form, std::ostream& out, Opened opened) {
  AnyRecord rec(l);
  std::string text = form.byteOrderMark ? std::string(kByteOrderMark) : std::string();
  text += csvRecord(columnNames(l));
  std::string scratch;
  if (l.byteFile) {
    ByteFile file;
    Status s = file.open(l.fileName);
    if (s) s = file.readRecord(l, rec.data());
    if (!s) return s;
    if (!opened()) return Status::OK();
    appendRow(text, l, rec.data(), form.text, scratch);
    out << text;
    return Status::OK();
  }
  RecordFile file(l, rec.data());
  Status s = file.open();
  if (!s) return s;
  if (!opened()) return Status::OK();
  RecordFile::ReadScope snapshot(file);
  file.setPhysical();
  for (;;) {
    s = file.next();
    if (!s) break;
    appendRow(text, l, rec.data(), form.text, scratch);
    if (text.size() >= CsvReader::kChunk) {
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      text.clear();
      if (!out) return Status::OK();
    }
  }
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return s.isEndOfFile() ? Status::OK() : s;
}

// ---------------------------------------------------------------------------------
// Import.

// The CSV line of each record an import added, by record pointer. Records are
// added in CSV order with consecutive pointers, and rows on consecutive lines, so
// a run of them is one entry; a row spanning lines or an empty line starts a new one.
class LineMap {
 public:
  void add(RecPtr p, int line) {
    if (!runs_.empty() && p == runs_.back().last + 1 && line - p == runs_.back().lineLessPointer) {
      ++runs_.back().last;
      return;
    }
    runs_.push_back({p, p, static_cast<long>(line) - p});
  }
  // The line of record p, or 0 when the import did not add it.
  int lineOf(RecPtr p) const {
    auto it = std::upper_bound(runs_.begin(), runs_.end(), p, [](RecPtr v, const Run& r) { return v < r.first; });
    if (it == runs_.begin() || p > std::prev(it)->last) return 0;
    return static_cast<int>(p + std::prev(it)->lineLessPointer);
  }

 private:
  struct Run {
    RecPtr first, last;
    long lineLessPointer;
  };
  std::vector<Run> runs_;  // in pointer order
};

class Importer {
 public:
  Importer(const Layout& l, TextForm form, std::string csvName, std::ostream& err, bool checkOnly)
      : l_(l), form_(form), csvName_(std::move(csvName)), err_(err), checkOnly_(checkOnly), row_(l), buffer_(l) {}

  int run(std::istream& csv);

 private:
  // Settings: a settings file (no keys) holds one record that the programs read
  // (record 1); an import replaces it rather than adding a second one nobody reads.
  enum class Way { Bulk, Adds, Settings };

  void problem(int line, std::string what) { problems_.add(line, 0, std::move(what)); }
  bool readHeader(CsvReader& reader);
  Status openFile();
  Status beginWrites();
  void importRow(const CsvRow& csv);
  bool rowRecord(const CsvRow& csv);
  void writeRow(int line);
  void checkBooks();
  bool alreadyThere();
  void checkUniqueKeys(int line);
  void reportDuplicates(const std::vector<BulkLoad::Duplicate>& duplicates);
  int endWrites();
  int writeByteFile(CsvReader& reader);
  int failed();
  void discard();

  const Layout& l_;
  TextForm form_;
  std::string csvName_;
  std::ostream& err_;
  bool checkOnly_;           // --check: everything checked, nothing kept
  std::vector<int> target_;  // per CSV column: the field index, or fields.size() for the memo
  AnyRecord row_;            // the row being imported
  AnyRecord buffer_;         // the file's record buffer
  std::unique_ptr<RecordFile> file_;
  std::unique_ptr<BulkLoad> load_;
  std::unique_ptr<Transaction> txn_;
  Way way_ = Way::Adds;
  bool created_ = false;   // the file was made by this import (and goes when it fails)
  bool replaced_ = false;  // Settings: the settings record there is replaced
  int dataRows_ = 0;       // rows read, good or bad
  long added_ = 0;
  long alreadyThere_ = 0;               // rows the file held already, field for field
  std::unordered_set<RecPtr> matched_;  // the records there that rows were taken as
  LineMap lines_;
  ProblemList problems_;
  OpeningImport opening_;                    // accounts' totals kept as opening balances (opening.h)
  std::unique_ptr<ImportBooksCheck> books_;  // an import into the books (books_check.h)
  std::unique_ptr<ImportReferences> refs_;   // rows naming records of other files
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
  for (const std::string& name : header.fields) {
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) {
      problem(header.line, "unknown column \"" + shownStart(name, form_) + "\"");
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

// The row's fields into row_; false (the problems reported) when a field is refused.
bool Importer::rowRecord(const CsvRow& csv) {
  if (csv.fields.size() != target_.size()) {
    problem(csv.line, std::to_string(csv.fields.size()) + " fields, the header has " + std::to_string(target_.size()));
    return false;
  }
  l_.clear(row_.data());
  bool good = true;
  for (std::size_t c = 0; c < csv.fields.size(); ++c) {
    const std::size_t t = static_cast<std::size_t>(target_[c]);
    std::string reason;
    bool ok = t < l_.fields.size() ? setFieldText(l_.fields[t], row_.data(), csv.fields[c], &reason, form_)
                                   : setMemoText(*l_.memo, row_.data(), csv.fields[c], &reason, form_);
    if (ok && t < l_.fields.size() && l_.fields[t].kind == FieldKind::Date && !csv.fields[c].empty())
      ok = dateInDomain(static_cast<Date>(l_.fields[t].getInt(row_.data())), csv.fields[c], &reason);
    if (!ok) {
      problem(csv.line, (t < l_.fields.size() ? l_.fields[t].name : l_.memo->name) + ": " + reason);
      good = false;
    }
  }
  if (!good) return false;
  for (std::string& what : recordDomainProblems(l_, row_.data())) {
    problem(csv.line, std::move(what));
    good = false;
  }
  return good;
}

// The file, opened or made; created_ tells which.
Status Importer::openFile() {
  file_ = std::make_unique<RecordFile>(l_, buffer_.data());
  Status s = file_->open();
  if (s.isFileNotFound()) {
    s = file_->create();
    created_ = static_cast<bool>(s);
  }
  return s;
}

// The hold the rows go in under, and the way they go in.
Status Importer::beginWrites() {
  // Accounts go in one by one, in one transaction with their opening balances.
  if (Status s = opening_.prepare(l_); !s) return s;
  if (!l_.keys.empty() && !opening_.file()) {
    load_ = std::make_unique<BulkLoad>(*file_);
    if (Status s = load_->begin(); !s) return s;
    if (load_->loading()) {
      way_ = Way::Bulk;
      return Status::OK();
    }
    load_.reset();  // records there: added one by one
  }
  way_ = l_.keys.empty() ? Way::Settings : Way::Adds;
  txn_ = opening_.file()
             ? std::make_unique<Transaction>(std::initializer_list<RecordFile*>{file_.get(), opening_.file()})
             : std::make_unique<Transaction>(std::initializer_list<RecordFile*>{file_.get()});
  Status s = txn_->begin();
  if (s && way_ == Way::Settings) {
    file_->setPhysical();
    replaced_ = static_cast<bool>(file_->next());
  }
  return s;
}

// One data row of the CSV: its record, checked, into the file.
void Importer::importRow(const CsvRow& csv) {
  ++dataRows_;
  if (!rowRecord(csv)) return;
  if (refs_)
    for (std::string& what : refs_->problems(row_.data())) problem(csv.line, std::move(what));
  writeRow(csv.line);
}

// Whether a record that was there before the import equals row_ field for field,
// memo included, and has not been matched by an earlier row: such a row is taken
// as imported already. Each record there matches one row at most, so an import
// adds the rows of its CSV less the records the file holds (counted: two equal
// journal entries in the CSV and one in the file add one). An office's own export
// imported again adds nothing, and an office's CSV goes back into a new office
// beside the records kvt-admin init gave it (insurance company 000 NONE). The
// candidates are the records of the row's value of the file's first key.
bool Importer::alreadyThere() {
  if (l_.keys.empty()) return false;
  const KeyDesc& key = l_.keys[0];
  std::memcpy(buffer_.data(), row_.data(), l_.structSize);
  file_->setValue(0);
  while (file_->next()) {
    if (!l_.sameKey(key, buffer_.data(), row_.data())) break;
    const RecPtr p = file_->pointer();
    if (lines_.lineOf(p) == 0 && !matched_.count(p) && l_.equal(buffer_.data(), row_.data())) {
      matched_.insert(p);
      return true;
    }
  }
  return false;
}

// Unique keys of row_ against the records there, looked up through the keys.
// Those this import added are named by their CSV line.
void Importer::checkUniqueKeys(int line) {
  for (std::size_t k = 0; k < l_.keys.size(); ++k) {
    if (!l_.keys[k].unique) continue;
    std::memcpy(buffer_.data(), row_.data(), l_.structSize);
    Status s = file_->getByKey(static_cast<int>(k));
    if (s) {
      const int first = lines_.lineOf(file_->pointer());
      problem(line, l_.keys[k].name + ": duplicate of " +
                        (first > 0 ? "line " + std::to_string(first)
                                   : "record " + std::to_string(file_->pointer()) + " of " + l_.fileName));
    } else if (!s.isNotFound()) {
      problem(line, s.text());
    }
  }
}

// row_ into the file. After a problem the rows still go in, to find the
// duplicates among them; nothing of it is kept.
void Importer::writeRow(int line) {
  if (way_ == Way::Adds) {
    if (alreadyThere()) {
      ++alreadyThere_;
      return;
    }
    const long before = problems_.count();
    checkUniqueKeys(line);
    if (problems_.count() != before) return;
  }
  std::memcpy(buffer_.data(), row_.data(), l_.structSize);
  Status s = way_ == Way::Bulk ? load_->add() : replaced_ ? file_->put() : file_->add();
  if (s && way_ == Way::Adds) s = opening_.added(file_->pointer(), buffer_.data());
  if (!s) {
    problem(line, s.text());
    return;
  }
  ++added_;
  if (way_ != Way::Settings) lines_.add(file_->pointer(), line);
  if (books_ && problems_.empty()) books_->added(buffer_.data(), file_->pointer(), line);
}

// An import into the books is refused when check would find problems there
// that the rows bring: each is named by the rows' lines.
void Importer::checkBooks() {
  if (!books_ || !problems_.empty()) return;
  for (ImportBooksCheck::Problem& p : books_->newProblems()) {
    std::string others;
    const std::size_t shown = std::min<std::size_t>(p.lines.size(), 11);
    for (std::size_t i = 1; i < shown; ++i) others += (i == 1 ? "" : ", ") + std::to_string(p.lines[i]);
    if (p.lines.size() > shown) others += " and " + std::to_string(p.lines.size() - shown) + " more";
    problem(p.lines.front(),
            "check would then report: " + p.text +
                (others.empty() ? "" : " (with line" + std::string(p.lines.size() > 2 ? "s " : " ") + others + ")"));
  }
  books_.reset();
}

void Importer::reportDuplicates(const std::vector<BulkLoad::Duplicate>& duplicates) {
  for (const BulkLoad::Duplicate& d : duplicates)
    problem(lines_.lineOf(d.record), l_.keys[static_cast<std::size_t>(d.key)].name + ": duplicate of line " +
                                         std::to_string(lines_.lineOf(d.first)));
}

// Ends the hold: everything written, or (after any problem) nothing.
int Importer::endWrites() {
  refs_.reset();  // its keys' memory, before the indexes are built
  if (way_ == Way::Settings && dataRows_ != 1 && problems_.empty())
    problem(0, std::to_string(dataRows_) + " data rows; " + l_.fileName + " takes exactly one");
  checkBooks();
  Status s;
  if (way_ == Way::Bulk) {
    s = load_->finish(problems_.empty() && !checkOnly_);
    if (s.isDuplicateKey()) reportDuplicates(load_->duplicates());
    else if (!s) problem(0, s.text());
  } else if (problems_.empty() && !checkOnly_) {
    s = txn_->commit();
    if (!s) problem(0, s.text());
  } else {
    txn_->rollback();
  }
  if (!problems_.empty()) return failed();
  if (checkOnly_) {
    discard();
    err_ << l_.fileName << ": " << added_ << (added_ == 1 ? " record" : " records") << " would be added from "
         << csvName_ << "; nothing written (--check)\n";
    return 0;
  }
  txn_.reset();
  file_->close();
  opening_.finish(true);
  if (replaced_) err_ << l_.fileName << ": settings record replaced from " << csvName_ << "\n";
  else
    err_ << l_.fileName << ": " << added_ << (added_ == 1 ? " record" : " records") << " added from " << csvName_
         << (alreadyThere_ == 0
                 ? std::string()
                 : "; " + std::to_string(alreadyThere_) + (alreadyThere_ == 1 ? " row was" : " rows were") +
                       " there already, field for field")
         << "\n";
  if (opening_.kept() > 0)
    err_ << Opening::layout().fileName << ": the totals of " << opening_.kept()
         << (opening_.kept() == 1 ? " account" : " accounts") << " kept as opening balances\n";
  return 0;
}

int Importer::writeByteFile(CsvReader& reader) {
  CsvRow csv;
  while (reader.next(csv)) {
    ++dataRows_;
    if (rowRecord(csv) && dataRows_ == 1) std::memcpy(buffer_.data(), row_.data(), l_.structSize);
  }
  if (reader.failed()) problem(reader.errorLine(), reader.error());
  if (dataRows_ != 1 && problems_.empty())
    problem(0, std::to_string(dataRows_) + " data rows; " + l_.fileName + " takes exactly one");
  if (!problems_.empty()) return failed();
  if (checkOnly_) {
    err_ << l_.fileName << ": settings would be written from " << csvName_ << "; nothing written (--check)\n";
    return 0;
  }
  ByteFile file;
  Status s = file.open(l_.fileName);
  bool created = false;
  if (s.isFileNotFound()) {
    s = file.create(l_.fileName);
    created = static_cast<bool>(s);
  }
  if (s) s = file.writeRecord(l_, buffer_.data());
  file.close();
  if (!s) {
    problem(0, s.text());
    if (created) std::filesystem::remove(l_.fileName);
    return failed();
  }
  err_ << l_.fileName << ": settings written from " << csvName_ << "\n";
  return 0;
}

// Ends the import keeping nothing: a file it made goes again.
void Importer::discard() {
  books_.reset();
  load_.reset();  // abandons a load still going
  txn_.reset();   // rolls back
  opening_.finish(false);
  if (file_) file_->close();
  if (created_) {
    std::error_code ec;
    std::filesystem::remove(l_.fileName, ec);
    std::filesystem::remove(l_.fileName + "-journal", ec);
  }
}

int Importer::failed() {
  discard();
  problems_.print(err_, csvName_);
  err_ << "kvt-admin: nothing imported; " << l_.fileName << (created_ ? " not created" : " left unchanged")
       << " (mend what is named above and import the whole file again)\n";
  return 1;
}

int Importer::run(std::istream& csv) {
  Utf8Decoder decoder([this](int line, int column, const std::string& what) { problems_.add(line, column, what); });
  CsvReader reader(csv, form_ == TextForm::Plain ? &decoder : nullptr);
  if (!readHeader(reader)) return failed();
  if (l_.byteFile) return writeByteFile(reader);
  if (ImportReferences::covers(l_)) {
    refs_ = std::make_unique<ImportReferences>(l_);
    if (Status s = refs_->begin(); !s) {
      problem(0, s.text());
      return failed();
    }
  }
  if (Status s = openFile(); !s) {
    problem(0, s.text());
    return failed();
  }
  if (Status s = beginWrites(); !s) {
    problem(0, s.text());
    return failed();
  }
  if (ImportBooksCheck::covers(l_)) {
    books_ = std::make_unique<ImportBooksCheck>(l_);
    if (!books_->begin()) books_.reset();
  }
  CsvRow row;
  while (reader.next(row)) importRow(row);
  if (reader.failed()) problem(reader.errorLine(), reader.error());
  return endWrites();
}

// Takes the options (--bytes; for export --bom too) out of args; "-" is no option.
// false, with why, for an option unknown or out of place.
bool takeOptions(Args& args, bool exporting, CsvForm* form, std::string* why) {
  Args words;
  for (const std::string& a : args) {
    if (a.size() < 2 || a[0] != '-') words.push_back(a);
    else if (a == "--bytes") form->text = TextForm::Escaped;
    else if (a == "--bom" && exporting) form->byteOrderMark = true;
    else {
      *why = "unknown option '" + a + "'";
      return false;
    }
  }
  if (form->byteOrderMark && form->text == TextForm::Escaped) {
    *why = "--bom is for a UTF-8 CSV, not with --bytes";
    return false;
  }
  args = std::move(words);
  return true;
}

}  // namespace

int cmdExport(const Args& given, std::ostream& out, std::ostream& err) {
  if (isHelp(given)) {
    out << kUsage << kHelp;
    return 0;
  }
  Args args = given;
  CsvForm form;
  if (std::string why; !takeOptions(args, true, &form, &why)) return wrongCall(err, why);
  if (args.empty() || args.size() > 2) return wrongCall(err, "export takes FILE and an optional CSV");
  const Layout* l = findLayout(args[0], err);
  if (!l) return 2;
  if (args.size() == 1 || args[1] == "-") {
    Status s = exportTo(*l, form, out, [] { return true; });
    out.flush();
    if (!s) return failed(err, "export", s);
    return out ? 0 : 1;
  }
  const std::string& path = args[1];
  {
    std::error_code ec;
    if (std::filesystem::equivalent(path, l->fileName, ec))
      return wrongCall(err, "the CSV would overwrite " + l->fileName);
  }
  // The CSV is made only once the file opens, and removed again when the export
  // fails half way (unless it was there before: then it is left emptied).
  int fd = -1;
  int openError = 0;
  bool made = false;
  std::unique_ptr<FdStreamBuf> buf;
  std::ostream csv(nullptr);
  Status s = exportTo(*l, form, csv, [&] {
    struct stat st;
    made = ::lstat(path.c_str(), &st) != 0;
    fd = openCsvFile(path);
    if (fd < 0) {
      openError = errno;
      return false;
    }
    buf = std::make_unique<FdStreamBuf>(fd);
    csv.rdbuf(buf.get());
    return true;
  });
  int writeError = buf ? buf->error() : 0;
  if (fd >= 0 && ::close(fd) != 0 && writeError == 0) writeError = errno;
  if (fd >= 0 && (!s || writeError != 0) && made) ::unlink(path.c_str());
  if (!s) return failed(err, "export", s);
  if (openError == ELOOP) {
    err << "kvt-admin: " << path << ": " << kSymlinkRefusal << "\n";
    return 1;
  }
  if (fd < 0 || writeError != 0) {
    err << "kvt-admin: cannot write " << path << ": " << std::strerror(fd < 0 ? openError : writeError) << "\n";
    return 1;
  }
  return 0;
}

int cmdImport(const Args& given, std::ostream& out, std::ostream& err) {
  if (isHelp(given)) {
    out << kUsage << kHelp;
    return 0;
  }
  Args args = given;
  CsvForm form;
  const auto check = std::find(args.begin(), args.end(), "--check");
  const bool checkOnly = check != args.end();
  if (checkOnly) args.erase(check);
  if (std::string why; !takeOptions(args, false, &form, &why)) return wrongCall(err, why);
  if (args.size() != 2) return wrongCall(err, "import takes FILE and CSV");
  const Layout* l = findLayout(args[0], err);
  if (!l) return 2;
  if (isAdminFile(*l))
    return wrongCall(err, l->fileName + " is written by kvt-admin itself (an import of ACCOUNT.DAT keeps the totals)");
  if (args[1] == "-") return Importer(*l, form.text, "standard input", err, checkOnly).run(std::cin);
  std::ifstream in(args[1], std::ios::binary);
  if (!in) {
    err << "kvt-admin: cannot read " << args[1] << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  return Importer(*l, form.text, args[1], err, checkOnly).run(in);
}

}  // namespace kvt::admin
