// RFC 4180 records: writing with CR LF, reading LF or CR LF line ends, from a
// whole text or a stream read a chunk at a time.
#include "tools/admin/csv.h"

namespace kvt::admin {

namespace {
bool needsQuotes(std::string_view f) {
  for (char c : f)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  return false;
}
}  // namespace

void appendCsvField(std::string& out, std::string_view f, bool alone) {
  const bool quote = needsQuotes(f) || (alone && f.empty());
  if (!quote) {
    out += f;
    return;
  }
  out += '"';
  for (char c : f) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string csvRecord(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ',';
    appendCsvField(out, fields[i], fields.size() == 1);
  }
  out += "\r\n";
  return out;
}

CsvReader::Parse CsvReader::fail(int line, const std::string& what) {
  error_ = what;
  errorLine_ = line;
  return Parse::Error;
}

CsvReader::CsvReader(std::string_view text, Utf8Decoder* decoder) : decoder_(decoder) {
  if (decoder_) {
    decoder_->decode(text, buffer_);
    decoder_->finish(buffer_);
    text_ = buffer_;
  } else {
    text_ = text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
  }
}

void CsvReader::refill() {
  if (!in_ || end_) {
    end_ = true;
    return;
  }
  buffer_.erase(0, pos_);
  pos_ = 0;
  std::size_t got;
  if (decoder_) {
    raw_.resize(kChunk);
    in_->read(raw_.data(), static_cast<std::streamsize>(kChunk));
    got = static_cast<std::size_t>(in_->gcount());
    decoder_->decode(std::string_view(raw_.data(), got), buffer_);
  } else {
    const std::size_t kept = buffer_.size();
    buffer_.resize(kept + kChunk);
    in_->read(buffer_.data() + kept, static_cast<std::streamsize>(kChunk));
    got = static_cast<std::size_t>(in_->gcount());
    buffer_.resize(kept + got);
    if (!started_ && std::string_view(buffer_).starts_with(kByteOrderMark)) buffer_.erase(0, kByteOrderMark.size());
  }
  started_ = true;
  if (got == 0 || in_->eof() || in_->bad()) {
    end_ = true;
    if (decoder_) decoder_->finish(buffer_);
  }
  text_ = buffer_;
}

bool CsvReader::next(CsvRow& row) {
  if (failed()) return false;
  for (;;) {
    const std::size_t start = pos_;
    const int line = line_;
    Parse p = parse(row);
    if (p != Parse::More) {
      if (p == Parse::End && in_ && in_->bad()) fail(line_, "the CSV could not be read to its end");
      return p == Parse::Record;
    }
    pos_ = start;  // read the record again with more text
    line_ = line;
    refill();
  }
}

// One record from pos_. Wherever the answer depends on text past what has been
// read, it is More (the caller refills and starts the record again).
CsvReader::Parse CsvReader::parse(CsvRow& row) {
  const std::size_t n = text_.size();
  bool more = false;  // set by lineEnd
  // Length of the line end at i (LF or CR LF), 0 when there is none.
  auto lineEnd = [&](std::size_t i) -> std::size_t {
    if (i < n && text_[i] == '\n') return 1;
    if (i < n && text_[i] == '\r') {
      if (i + 1 < n) return text_[i + 1] == '\n' ? 2 : 0;
      if (!end_) more = true;
    }
    return 0;
  };
  // Whether i is past the text read so far (its end only when end_).
  auto past = [&](std::size_t i) { return i >= n; };

  for (std::size_t e; (e = lineEnd(pos_));) {  // empty lines hold no record
    pos_ += e;
    ++line_;
  }
  if (more) return Parse::More;
  if (past(pos_)) return end_ ? Parse::End : Parse::More;

  row.fields.clear();
  row.line = line_;
  for (;;) {
    std::string field;
    if (text_[pos_] == '"') {
      const int opened = line_;
      ++pos_;
      for (;;) {
        if (past(pos_)) return end_ ? fail(opened, "quoted field not closed") : Parse::More;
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
      if (pos_ < n && text_[pos_] != ',') {
        const bool ends = lineEnd(pos_) != 0;
        if (more) return Parse::More;
        if (!ends) return fail(line_, "text after the closing quote of a field");
      }
    } else {
      while (pos_ < n && text_[pos_] != ',') {
        const bool ends = lineEnd(pos_) != 0;
        if (more) return Parse::More;
        if (ends) break;
        if (text_[pos_] == '"') return fail(line_, "quote inside an unquoted field");
        field += text_[pos_++];
      }
    }
    if (past(pos_) && !end_) return Parse::More;
    row.fields.push_back(std::move(field));
    if (past(pos_)) return Parse::Record;
    if (text_[pos_] == ',') {
      ++pos_;
      if (past(pos_)) {
        if (!end_) return Parse::More;
        row.fields.emplace_back();  // a trailing comma ends in an empty last field
        return Parse::Record;
      }
      continue;
    }
    pos_ += lineEnd(pos_);
    ++line_;
    return Parse::Record;
  }
}

}  // namespace kvt::admin
