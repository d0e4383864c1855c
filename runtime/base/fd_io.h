// Writing to a file descriptor: every byte, going on after a short write or an
// interrupted call. Returns 0, or the errno of the write that failed.
#pragma once

#include <cstddef>
#include <string_view>

namespace kvt {

int writeAll(int fd, const void* bytes, std::size_t n);
inline int writeAll(int fd, std::string_view bytes) { return writeAll(fd, bytes.data(), bytes.size()); }

}  // namespace kvt
