// The tty-backed UART on pseudo-terminals: COMM1 dialling a fake Hayes modem
// (the exact bytes, the rate and format the line had, DTR dropped at disarm),
// the rates of the table and the stop bits as termios settings, every byte value
// both ways, a byte waiting in RBR until it is read, and the devices that cannot
// be used, told by COMM1 on row 24.
#include "agenda/serial/tty_uart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "agenda/dial.h"
#include "agenda/serial/chip8250.h"
#include "agenda/serial/comm.h"
#include "fake_modem.h"
#include "runtime/base/clock.h"
#include "runtime/screen/headless.h"
#include "runtime/screen/window.h"
#include "runtime/store/bytefile.h"
#include "testing/temp_dir.h"

namespace kvt::agd {
namespace {

using namespace serial;
using testing::FakeModem;

class TtyTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
    install(nullptr);
    reset();
    ::unsetenv("KVT_COM1");
  }
  // A tty-backed machine with COM1 on the modem's line, installed.
  TtyUart& machineOn(const std::string& device) {
    auto m = std::make_unique<TtyUart>(std::array<std::string, 4>{device, "", "", ""});
    TtyUart& ref = *m;
    install(std::move(m));
    return ref;
  }
};

class TtyComm1 : public TtyTest {
 protected:
  void SetUp() override {
    TtyTest::SetUp();
    io = &useHeadless();
    DIAL_PHONE = Decimal<11, 0>(3125550123);
    DIAL_NAME = "Smith, John";
    ASSERT_TRUE(ByteFile::replace("COMM.SET",
                                  "02400"
                                  "1"
                                  "312"
                                  "9, "));
  }
  void TearDown() override {
    COMM_SET.close();
    console::install(nullptr);
    clock::useSystem();
    TtyTest::TearDown();
  }
  kvt::testing::TempDir dir;
  Headless* io = nullptr;
};

TEST_F(TtyComm1, DialsTheModemOnTheDeviceOfKvtCom1WithTheExactBytesAndLineSettings) {
  FakeModem modem;
  ::setenv("KVT_COM1", modem.device().c_str(), 1);
  install(std::make_unique<TtyUart>());  // the devices from the platform settings
  io->type("x").key(Key::Esc);
  COMM1();
  ASSERT_TRUE(modem.waitHeard("+++ATH0\r")) << modem.heard();
  EXPECT_EQ(modem.heard(), "ATE0 V1 X1\rATDT9,555-0123\rATDT9,555-0123\r+++ATH0\r");

  // The second dial went out after the first one's SETCOM, and the modem had
  // answered it before COMM1 went on: its line had 2400 bits per second, 8 data
  // bits, no parity and one stop bit, and DTR up (not B0).
  const std::vector<FakeModem::Line> lines = modem.lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2].text, "ATDT9,555-0123");
  EXPECT_EQ(lines[2].speed, 2400);
  EXPECT_EQ(lines[2].format, (tty::LineFormat{8, false, 'N'}));
  EXPECT_EQ(modem.speedNow(), 0);  // DTR dropped at disarm: B0
  EXPECT_EQ(Window::depth(), 0);
}

TEST_F(TtyComm1, ASecondDialStartsAtTheRateThePortHadAfterTheFirst) {
  FakeModem modem;
  machineOn(modem.device());
  io->key(Key::Esc);
  COMM1();
  ASSERT_TRUE(modem.waitHeard("ATH0\r"));
  ASSERT_EQ(modem.speedNow(), 0);
  io->key(Key::Esc);
  COMM1();
  const std::string once = "ATE0 V1 X1\rATDT9,555-0123\r+++ATH0\r";
  ASSERT_TRUE(modem.waitHeard(once + once)) << modem.heard();
  const std::vector<FakeModem::Line> lines = modem.lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3].text, "ATE0 V1 X1");
  EXPECT_EQ(lines[3].speed, 2400);  // DTR raised again at the divisor the UART kept
}

struct Unusable {
  const char* what;
  std::string device;
  std::string reason;
};

TEST_F(TtyComm1, ADeviceThatCannotBeUsedIsToldOnRow24WithItsNameAndTheReason) {
  ::mkdir("adir", 0700);
  ASSERT_TRUE(ByteFile::replace("plain", "x"));
  std::vector<Unusable> cases = {
      {"missing", "no-such-tty", "No such file or directory"},
      {"a directory", "adir", "Is a directory"},
      {"a regular file", "plain", "not a serial device"},
      {"a device that is not a terminal", "/dev/null", "not a serial device"},
  };
  if (::geteuid() != 0) {  // the superuser opens anything
    ASSERT_TRUE(ByteFile::replace("locked", ""));
    ::chmod("locked", 0);
    cases.push_back({"no permission", "locked", "Permission denied"});
  }
  for (const Unusable& c : cases) {
    machineOn(c.device);
    std::string row;
    io->then([&] { row = screen().rowUtf8(24); });
    io->key(keyOf('k'));
    COMM1();
    const std::string told = "COM1 (" + c.device + "): " + c.reason + " - Press any key";
    EXPECT_NE(row.find(told), std::string::npos) << c.what << ": " << row;
    EXPECT_EQ(io->pending(), 0u) << c.what;
    EXPECT_EQ(Window::depth(), 0) << c.what;
  }
}

TEST_F(TtyTest, TheRatesOfTheTableAndTheStopBitsBecomeTheDeviceSettings) {
  FakeModem modem(FakeModem::Kind::Silent);
  machineOn(modem.device());
  EXPECT_EQ(LINESTATUS(0), 0xFF);  // not open: no device answers
  ASSERT_TRUE(uart().openPort(0));
  char ring[64];
  ARMCOM(0, ring);
  struct Case {
    Word rate;
    long bitsPerSecond;
  };
  const Case cases[] = {{38400, 38400}, {19200, 19200}, {9600, 9600}, {7200, 7200}, {4800, 4800}, {3600, 3600},
                        {2400, 2400},   {2000, 1986},   {1800, 1800}, {1200, 1200}, {600, 600},   {300, 300},
                        {150, 150},     {110, 110},     {75, 75},     {50, 50}};
  for (const Case& c : cases) {
    SETCOM(c.rate, 0, 1, 8, 1, 0);
    EXPECT_EQ(modem.speedNow(), c.bitsPerSecond) << c.rate;
  }
  // A pseudo-terminal keeps 8 data bits and no parity whatever is asked; the stop bits it keeps.
  SETCOM(9600, 0, 2, 8, 1, 0);
  EXPECT_TRUE(modem.formatNow().twoStopBits);
  SETCOM(9600, 0, 1, 8, 1, 0);
  EXPECT_FALSE(modem.formatNow().twoStopBits);
  SETCOM(14400, 0, 2, 8, 1, 0);  // rejected: nothing changes
  EXPECT_EQ(modem.speedNow(), 9600);
  EXPECT_FALSE(modem.formatNow().twoStopBits);

  DISARMCOM(0);
  EXPECT_EQ(modem.speedNow(), 0);
  ARMCOM(0, ring);
  EXPECT_EQ(modem.speedNow(), 9600);
  DISARMCOM(0);
  uart().closePort(0);
}

TEST_F(TtyTest, EveryByteValueTravelsUnchangedBothWays) {
  FakeModem modem(FakeModem::Kind::Silent);
  machineOn(modem.device());
  ASSERT_TRUE(uart().openPort(0));
  char ring[512];
  ARMCOM(0, ring);
  USECOM(0);
  SETCOM(38400, 0, 1, 8, 5, 0);
  std::string all;
  for (int b = 0; b < 256; ++b) all += char(b);
  SENDBLOCK(all, Word(all.size()));
  ASSERT_TRUE(modem.waitHeard(std::string_view(all.data() + 250, 6)));
  EXPECT_EQ(modem.heard(), all);

  modem.say(all);
  std::string got(256, '.');
  RECVBLOCK(got, 256);
  EXPECT_EQ(got, all);
  EXPECT_EQ(BUFFERSTATUS(0), 0);  // no time-out, nothing lost, nothing left
  DISARMCOM(0);
  uart().closePort(0);
}

TEST_F(TtyTest, AByteWaitsInRbrUntilReadAndArmingDropsIt) {
  FakeModem modem(FakeModem::Kind::Silent);
  machineOn(modem.device());
  ASSERT_TRUE(uart().openPort(0));
  modem.say("abc");
  // Not armed: no interrupt, so the first byte stays in RBR and the others in the device.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!(LINESTATUS(0) & kLsrDataReady) && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(LINESTATUS(0) & kLsrDataReady);
  char ring[16];
  ARMCOM(0, ring);  // reads RBR once: the waiting "a" is dropped
  USECOM(0);
  SETCOM(9600, 0, 1, 8, 2, 0);
  std::string got(3, '.');
  RECVBLOCK(got, 3);
  EXPECT_EQ(got, "bc.");
  EXPECT_EQ(BUFFERSTATUS(0) & 0xFFFF, 0x01);  // the third wait timed out
  DISARMCOM(0);
  uart().closePort(0);
}

TEST_F(TtyTest, TheMonitorSeesBothDirections) {
  FakeModem modem;
  TtyUart& m = machineOn(modem.device());
  std::mutex lock;
  std::string out, in;  // each direction in its order; the two interleave as the modem echoes
  m.setMonitor([&](int port, bool sent, char c) {
    std::lock_guard<std::mutex> g(lock);
    (sent ? out : in) += port == 0 ? c : '?';
  });
  ASSERT_TRUE(uart().openPort(0));
  char ring[64];
  ARMCOM(0, ring);
  USECOM(0);
  SETCOM(9600, 0, 1, 8, 2, 0);
  SENDLINE("ATE0\r", "\r");
  std::string answer(64, ' ');
  RECVLINE(answer, "OK\r\n");
  DISARMCOM(0);
  uart().closePort(0);
  std::lock_guard<std::mutex> g(lock);
  EXPECT_EQ(out, "ATE0\r");
  EXPECT_EQ(in, "ATE0\r\r\nOK\r\n");
  EXPECT_EQ(answer.substr(0, 11), "ATE0\r\r\nOK\r\n");
}

}  // namespace
}  // namespace kvt::agd
