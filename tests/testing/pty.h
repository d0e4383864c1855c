// A pseudo-terminal for tests and benchmarks of the terminal backend: the
// backend writes to its slave side through out() and reads from in(); a thread
// reads the master side and counts the bytes; send() types on its keyboard.
#pragma once

#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace kvt::testing {

// A pseudo-terminal of 80 x 25 whose output a thread reads and counts.
class Pty {
 public:
  Pty() {
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty failed");
    out_ = fdopen(dup(slave_), "w");
    in_ = fdopen(dup(slave_), "r");
    reader_ = std::thread([this] {
      char buf[65536];
      for (;;) {
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) return;
        bytes_ += size_t(n);
      }
    });
  }
  ~Pty() {
    std::fclose(out_);
    std::fclose(in_);
    ::close(slave_);
    reader_.join();
    ::close(master_);
  }
  std::FILE* out() const { return out_; }
  std::FILE* in() const { return in_; }
  // Writes bytes to the master side: what the backend reads as typed keys.
  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n <= 0) throw std::runtime_error("cannot write to the pseudo-terminal");
      bytes.remove_prefix(size_t(n));
    }
  }
  // The bytes read from the master side so far.
  size_t bytes() const { return bytes_; }
  // The bytes read so far, once the master has had nothing left to read and
  // the count has stood still for a while (the reader may be between its read
  // and its count).
  size_t settledBytes() {
    size_t last = bytes_;
    int still = 0;
    while (still < 3) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      int pending = 0;
      bool empty = ioctl(master_, FIONREAD, &pending) == 0 && pending == 0;
      size_t now = bytes_;
      still = empty && now == last ? still + 1 : 0;
      last = now;
    }
    return last;
  }

 private:
  int master_ = -1, slave_ = -1;
  std::FILE* out_ = nullptr;
  std::FILE* in_ = nullptr;
  std::atomic<size_t> bytes_{0};
  std::thread reader_;
};

}  // namespace kvt::testing
