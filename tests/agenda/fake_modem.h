// A small Hayes modem on the far end of a pseudo-terminal, for the tests of the
// tty-backed UART. The pseudo-terminal's device is left as openpty makes it
// (echo, line editing, CR translation on), so only a UART that sets it raw sees
// the modem's bytes unchanged.
//
// The modem (a thread on the master side):
//  1. records every byte it hears, and at each carriage return the command
//     line with the device's rate and line format at that moment;
//  2. echoes what it hears while echo is on (E1, as at power-on);
//  3. takes the last "AT" of a line as the command: E0/E1 echo, V and X are
//     taken, H0 hangs up; it answers "OK", or to a dial (D) "CONNECT" when it
//     connects and "NO CARRIER" otherwise, with the verbose CR LF framing.
// A silent modem only records and answers nothing.
// It keeps a descriptor of the device open itself, so the line stays up (and
// keeps its settings) while the UART opens and closes it.
#pragma once

#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "agenda/serial/tty_termios.h"

namespace kvt::agd::testing {

class FakeModem {
 public:
  enum class Kind { Connects, NeverConnects, Silent };

  explicit FakeModem(Kind kind = Kind::Connects) : kind_(kind) {
    char name[256];
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    device_ = name;
    stop_ = eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { run(); });
  }
  ~FakeModem() {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(stop_, &one, sizeof one);
    thread_.join();
    ::close(stop_);
    ::close(slave_);
    ::close(master_);
  }
  FakeModem(const FakeModem&) = delete;
  FakeModem& operator=(const FakeModem&) = delete;

  const std::string& device() const { return device_; }

  struct Line {
    std::string text;  // without its carriage return
    long speed;
    serial::tty::LineFormat format;
  };

  std::string heard() {
    std::lock_guard<std::mutex> g(m_);
    return heard_;
  }
  std::vector<Line> lines() {
    std::lock_guard<std::mutex> g(m_);
    return lines_;
  }
  // Waits until the modem has heard a text (at most a generous limit, so that
  // a broken UART fails the test instead of hanging it).
  bool waitHeard(std::string_view text, std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::unique_lock<std::mutex> l(m_);
    return grew_.wait_for(l, limit, [&] { return heard_.find(text) != std::string::npos; });
  }
  // The device's settings now (the pseudo-terminal's master reads its slave's).
  long speedNow() const {
    long s = -1;
    serial::tty::speed(master_, &s);
    return s;
  }
  serial::tty::LineFormat formatNow() const {
    serial::tty::LineFormat f;
    serial::tty::format(master_, &f);
    return f;
  }
  // Bytes the modem sends down the line.
  void say(std::string_view bytes) {
    if (::write(master_, bytes.data(), bytes.size()) != ssize_t(bytes.size())) throw std::runtime_error("modem write");
  }

 private:
  void run() {
    char buf[512];
    for (;;) {
      pollfd p[2] = {{master_, POLLIN, 0}, {stop_, POLLIN, 0}};
      if (::poll(p, 2, -1) < 0) continue;
      if (p[1].revents) return;
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      for (ssize_t i = 0; i < n; ++i) hear(buf[i]);
    }
  }
  void hear(char c) {
    std::string command;
    bool ended = false;
    {
      // A line is recorded with its last byte, so that whoever waits for the
      // byte finds the line too.
      std::lock_guard<std::mutex> g(m_);
      heard_ += c;
      if (c == '\r') {
        command.swap(line_);
        lines_.push_back({command, speedNow(), formatNow()});
        ended = true;
      } else {
        line_ += c;
      }
    }
    grew_.notify_all();
    if (kind_ == Kind::Silent) return;
    if (echo_) say(std::string_view(&c, 1));
    if (!ended) return;
    const std::size_t at = command.rfind("AT");
    if (at == std::string::npos) return;
    std::string answer = "OK";
    for (std::size_t i = at + 2; i < command.size(); ++i) {
      const char k = command[i];
      const char arg = i + 1 < command.size() ? command[i + 1] : '0';
      if (k == 'E') echo_ = arg == '1';
      if (k == 'D') {
        answer = kind_ == Kind::Connects ? "CONNECT" : "NO CARRIER";
        break;
      }
    }
    say("\r\n" + answer + "\r\n");
  }

  Kind kind_;
  int master_ = -1, slave_ = -1, stop_ = -1;
  std::string device_;
  std::thread thread_;
  bool echo_ = true;
  std::mutex m_;
  std::string line_;
  std::condition_variable grew_;
  std::string heard_;
  std::vector<Line> lines_;
};

}  // namespace kvt::agd::testing
