// Byte files: plain files in the current directory read and written by byte
// position, with no header and no record structure (the modem settings file
// COMM.SET is one).
//
// Contracts:
//  1. Positions count from 1: position 1 is the file's first byte.
//  2. get() never fails for lack of data: bytes beyond the end of the file read as
//     blanks, so a short or empty settings file reads as blank settings.
//  3. put() writes and forces the bytes to disk (fsync) before it returns; writing
//     beyond the end extends the file (a gap reads as zero bytes, as the file
//     system fills it).
//  4. create() makes a new, empty file readable and writable by owner and group
//     only (0660, whatever the umask); it refuses a file that exists (error 52).
//  5. replace() writes a whole file anew: into a new file beside it, forced to
//     disk and renamed over the name, so that another station reading the file
//     sees the old contents or the new, never a part of them (0660 as in 4).
//  6. Errors: 2 when the file is missing, 5 when access is refused, 37 when no file
//     is open, 46 when the name is not a regular file, 90 for a failing system
//     call; each text names the file.
//  7. Nothing is written through a symbolic link (own_file.h): create() and
//     replace() refuse a link at the name (error 46, "is a symbolic link; not
//     written") and leave what it points to alone; a file open() reaches through
//     a link is read, and put() refuses it the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/base/status.h"
#include "runtime/store/layout.h"

namespace kvt {

class ByteFile {
 public:
  ByteFile() = default;
  ~ByteFile();
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;

  // Opens for reading and writing, or for reading only when writing is not
  // permitted (put() then fails with error 5). An open file is closed first.
  Status open(std::string_view name);
  // A new, empty file, left open.
  Status create(std::string_view name);
  // The file `name` with exactly these bytes (contract 5); nothing is left open.
  static Status replace(std::string_view name, std::string_view contents);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }

  // REQUIRES: position >= 1 (otherwise std::logic_error).
  Status get(std::int64_t position, void* out, std::size_t length);
  Status put(std::int64_t position, const void* data, std::size_t length);

  // The whole record of a byte-file layout (Layout::byteFile), its image at
  // position 1 (REQUIRES: a byte-file layout; otherwise std::logic_error).
  // position 1. A field the file does not reach reads as in a cleared record
  // (texts blank, numbers 0); an image that does not decode is error 46 and
  // leaves the record unchanged.
  Status readRecord(const Layout& layout, void* rec);
  Status writeRecord(const Layout& layout, const void* rec);

 private:
  Status fail(int code, const std::string& detail = {});
  Status failErrno(int err);
  Status checkAccess(std::int64_t position);
  // Reads what the file holds of [position, position + length); *got bytes.
  Status readAt(std::int64_t position, void* out, std::size_t length, std::size_t* got);

  int fd_ = -1;
  bool writable_ = false;
  bool linked_ = false;  // opened through a symbolic link: read only (contract 7)
  std::string name_;
};

}  // namespace kvt
