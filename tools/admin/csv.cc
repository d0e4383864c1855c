// RFC 4180 records: writing with CR LF, reading LF or CR LF line ends.
#include "tools/admin/csv.h"

namespace kvt::admin {

std::string csvRecord(const std::vector<std::string>& fields) {
  std::string out;
  bool first = true;
  for (const std::string& f : fields) {
    if (!first) out += ',';
    first = false;
    bool quote = f.find_first_of(",\"\r\n") != std::string::npos || (fields.size() == 1 && f.empty());
    if (!quote) {
      out += f;
      continue;
    }
    out += '"';
    for (char c : f) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  out += "\r\n";
  return out;
}

bool CsvReader::fail(int line, const std::string& what) {
  error_ = what;
  errorLine_ = line;
  return false;
}

bool CsvReader::next(CsvRow& row) {
  if (failed()) return false;
  const std::size_t n = text_.size();
  // Length of the line end at i (LF or CR LF), 0 when there is none.
  auto lineEnd = [&](std::size_t i) -> std::size_t {
    if (i < n && text_[i] == '\n') return 1;
    if (i + 1 < n && text_[i] == '\r' && text_[i + 1] == '\n') return 2;
    return 0;
  };
  while (std::size_t e = lineEnd(pos_)) {  // empty lines hold no record
    pos_ += e;
    ++line_;
  }
  if (pos_ >= n) return false;

  row.fields.clear();
  row.line = line_;
  for (;;) {
    std::string field;
    if (text_[pos_] == '"') {
      const int opened = line_;
      ++pos_;
      for (;;) {
        if (pos_ >= n) return fail(opened, "quoted field not closed");
        char c = text_[pos_++];
        if (c == '"') {
          if (pos_ < n && text_[pos_] == '"') {
            field += '"';
            ++pos_;
            continue;
          }
          break;
        }
        if (c == '\n') ++line_;
        field += c;
      }
      if (pos_ < n && text_[pos_] != ',' && !lineEnd(pos_))
        return fail(line_, "text after the closing quote of a field");
    } else {
      while (pos_ < n && text_[pos_] != ',' && !lineEnd(pos_)) {
        if (text_[pos_] == '"') return fail(line_, "quote inside an unquoted field");
        field += text_[pos_++];
      }
    }
    row.fields.push_back(std::move(field));
    if (pos_ >= n) return true;
    if (text_[pos_] == ',') {
      ++pos_;
      if (pos_ >= n) {  // a trailing comma ends in an empty last field
        row.fields.emplace_back();
        return true;
      }
      continue;
    }
    pos_ += lineEnd(pos_);
    ++line_;
    return true;
  }
}

}  // namespace kvt::admin
