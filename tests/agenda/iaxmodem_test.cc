// COMM1 against a real software modem: Debian's iaxmodem, a Hayes modem on a
// pseudo-terminal (its telephone side is an IAX2 peer, which is not needed to
// see a dial attempted). The modem runs as a child process with its
// configuration and its device in a temporary directory; the test reads the
// modem's answers off the line and its log.
//
// iaxmodem is an optional package (scripts/deps.sh); without it the test skips.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "agenda/dial.h"
#include "agenda/serial/comm.h"
#include "agenda/serial/tty_termios.h"
#include "agenda/serial/tty_uart.h"
#include "runtime/base/clock.h"
#include "runtime/screen/headless.h"
#include "runtime/store/bytefile.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

extern char** environ;

namespace kvt::agd {
namespace {

constexpr const char* kIaxModem = "/usr/bin/iaxmodem";

// A UDP port on the loopback address that nothing uses now.
int freeUdpPort() {
  int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0)
    throw std::runtime_error("no free UDP port");
  ::close(s);
  return ntohs(a.sin_port);
}

// The modem process: started on a configuration in the directory, stopped
// (SIGTERM, then waited for) at the end.
class IaxModem {
 public:
  explicit IaxModem(const kvt::testing::TempDir& dir) : device_(dir.file("ttyIAX")), log_(dir.file("iaxmodem.log")) {
    kvt::testing::writeFile(dir.file("modem.cfg"), "device " + device_ + "\nowner root:root\nmode 660\nport " +
                                                       std::to_string(freeUdpPort()) +
                                                       "\nrefresh 300\nserver 127.0.0.1\npeername kvt\nsecret none\n"
                                                       "cidname Office\ncidnumber 3125550100\ncodec slinear\n");
    // iaxmodem reads its configuration by name from /etc/iaxmodem; a relative
    // name reaches the temporary directory instead.
    const std::string name = "../.." + dir.file("modem.cfg");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Its log is its standard output: line-buffered, so that it can be read while it runs.
    const char* argv[] = {"stdbuf", "-oL", "-eL", kIaxModem, name.c_str(), nullptr};
    const int rc = posix_spawnp(&pid_, "stdbuf", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) pid_ = -1;
  }
  ~IaxModem() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int st;
      ::waitpid(pid_, &st, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  const std::string& device() const { return device_; }
  std::string log() const { return kvt::testing::readFile(log_); }
  // Waits for a text in the log, or for a file to appear.
  bool waitLog(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(20)) const {
    return waitFor([&] { return log().find(text) != std::string::npos; }, limit);
  }
  // Waits until the modem's device is there and the modem answers "OK" to
  // "AT": it makes its device before it listens, and drops what comes earlier.
  bool waitReady(std::chrono::seconds limit = std::chrono::seconds(20)) const {
    if (!waitFor([&] { return ::access(device_.c_str(), F_OK) == 0; }, limit)) return false;
    const int fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 || serial::tty::makeRaw(fd) != 0) return false;
    std::string heard;
    const bool ready = waitFor(
        [&] {
          [[maybe_unused]] ssize_t w = ::write(fd, "AT\r", 3);
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          char buf[64];
          for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) heard.append(buf, std::size_t(n));
          return heard.find("OK\r\n") != std::string::npos;
        },
        limit);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the answers to any earlier "AT"
    ::tcflush(fd, TCIOFLUSH);
    ::close(fd);
    return ready;
  }

 private:
  template <class F>
  static bool waitFor(F done, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  pid_t pid_ = -1;
  std::string device_, log_;
};

class IaxModemTest : public ::testing::Test {
 protected:
  void TearDown() override {
    serial::install(nullptr);
    serial::reset();
    COMM_SET.close();
    console::install(nullptr);
    clock::useSystem();
  }
  std::string answers() {
    std::lock_guard<std::mutex> g(lock);
    return received;
  }
  std::mutex lock;
  std::string received;  // what the modem said on the line
};

TEST_F(IaxModemTest, Comm1SetsTheModemUpDialsAndHangsUp) {
  if (::access(kIaxModem, X_OK) != 0)
    GTEST_SKIP() << "iaxmodem is not installed (scripts/deps.sh installs it as an optional package)";
  kvt::testing::TempDir dir;
  IaxModem modem(dir);
  ASSERT_TRUE(modem.started());
  ASSERT_TRUE(modem.waitReady()) << modem.log();

  serial::reset();
  auto machine = std::make_unique<serial::TtyUart>(std::array<std::string, 4>{modem.device(), "", "", ""});
  machine->setMonitor([this](int, bool sent, char c) {
    std::lock_guard<std::mutex> g(lock);
    if (!sent) received += c;
  });
  serial::install(std::move(machine));
  Headless& io = useHeadless();
  ASSERT_TRUE(ByteFile::replace("COMM.SET",
                                "09600"
                                "1"
                                "312"
                                "9, "));
  DIAL_PHONE = Decimal<11, 0>(3125550123);
  DIAL_NAME = "Smith, John";
  // The user presses the key once the modem has answered the set-up command:
  // a modem takes its time over a command, and one that follows at once is
  // echoed before the first takes echo off.
  io.then([this] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (answers().find("OK\r\n") == std::string::npos && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  io.key(Key::Esc);
  COMM1();  // no telephone peer: no CONNECT, so the two time-outs (about 11 s)

  // The set-up command echoed (echo is on until E0 takes effect) and accepted.
  EXPECT_EQ(answers().rfind("ATE0 V1 X1\r\r\nOK\r\n", 0), 0u) << answers();
  EXPECT_TRUE(modem.waitLog("Hanging Up")) << modem.log();
  EXPECT_NE(modem.log().find("Dialing"), std::string::npos) << modem.log();
}

}  // namespace
}  // namespace kvt::agd
