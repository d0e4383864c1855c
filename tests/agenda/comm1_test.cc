// COMM1 on the headless console and the scripted machine, with a small Hayes
// modem answering on COM1: what row 24 shows, the exact bytes sent, the rate
// and format set, the time-outs a silent modem costs, COMM.SET read afresh, and
// the failures told on row 24.
#include <gtest/gtest.h>

#include <string>

#include "agenda/dial.h"
#include "agenda/serial/comm.h"
#include "runtime/base/clock.h"
#include "runtime/screen/headless.h"
#include "runtime/screen/window.h"
#include "runtime/store/bytefile.h"
#include "scripted_fixture.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace kvt::agd {
namespace {

using serial::ScriptedUart;

std::string blanks(int n) { return std::string(std::size_t(n), ' '); }

class Comm1Test : public serial::testing::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    io = &useHeadless();
    screen().text(24, 1, "legend of the table", attrs::KeyName);
    settings("09600", "1", "312", "9, ");
    DIAL_PHONE = Decimal<11, 0>(3125550123);
    DIAL_NAME = "Smith, John";
    machine->onTransmit([this](int chip, char c) { modemHears(chip, c); });
  }
  void TearDown() override {
    COMM_SET.close();
    console::install(nullptr);
    clock::useSystem();
    ScriptedTest::TearDown();
  }

  static void settings(const char* rate, const char* port, const char* area, const char* prefix) {
    ASSERT_TRUE(ByteFile::replace("COMM.SET", std::string(rate) + port + area + prefix));
  }

  // The modem: "OK" to every command, "CONNECT" to a dial when connects is
  // set, each answer one tick after the command's carriage return. The
  // screen's row 24 is noted when a dial command is complete.
  void modemHears(int chip, char c) {
    line += c;
    if (c != '\r') return;
    const std::string command = line;
    line.clear();
    const std::size_t at = command.rfind("AT");
    if (at == std::string::npos) return;
    const bool dial = command.compare(at, 3, "ATD") == 0;
    if (dial) rowAtDial = screen().glyphsAt(24);
    const std::string answer = dial ? (connects ? "\r\nCONNECT\r\n" : "") : "\r\nOK\r\n";
    if (!answer.empty()) machine->after(1, [m = machine, chip, answer] { m->receive(chip, answer); });
  }

  std::string sent() const { return machine->sent(0); }

  testing::TempDir dir;
  Headless* io = nullptr;
  std::string line;
  bool connects = true;
  std::string rowAtDial;
};

TEST_F(Comm1Test, EscDialsOnceThenHangsUpAndRestoresRow24) {
  std::string rowAtWait;
  Attr attrAtWait;
  io->then([&] {
    rowAtWait = screen().glyphsAt(24);
    attrAtWait = screen().at(24, 1).attr;
  });
  io->key(Key::Esc);
  COMM1();
  EXPECT_EQ(rowAtWait, blanks(29) + " Press any key to Dial " + blanks(28));
  EXPECT_EQ(attrAtWait, attrs::Message);
  // "Dialing Smith, John at: 555-0123" is 32 long: from column 41 - 16, and one blank after it.
  EXPECT_EQ(rowAtDial, blanks(24) + "Dialing Smith, John at: 555-0123" + blanks(24));
  EXPECT_EQ(sent(), "ATE0 V1 X1\rATDT9,555-0123\r+++ATH0\r");
  EXPECT_EQ(screen().glyphsAt(24, 1, 19), "legend of the table");
  EXPECT_EQ(Window::depth(), 0);
  EXPECT_FALSE(COMM_SET.isOpen());
  // Disarmed: the line masked, the vector back, DTR, RTS and OUT2 dropped; the port's device let go.
  machine->clearRecord();
  EXPECT_EQ(machine->vector(0x0C), serial::Uart::defaultVector());
  EXPECT_EQ(machine->in(serial::kPicMask)&0x10, 0x10);
  EXPECT_EQ(machine->chip(0).mcr(), 0);
  EXPECT_EQ(machine->portEvents(), (std::vector<std::string>{"open 0", "close 0"}));
  EXPECT_EQ(machine->unhandledInterrupts(), 0);
}

TEST_F(Comm1Test, AnotherKeyDialsAgainAtTheRateAndFormatOfTheSettings) {
  io->type("x").key(Key::Esc);
  COMM1();
  EXPECT_EQ(sent(), "ATE0 V1 X1\rATDT9,555-0123\rATDT9,555-0123\r+++ATH0\r");
  EXPECT_EQ(machine->chip(0).divisor(), 12);  // 9600
  EXPECT_EQ(machine->chip(0).lcr(), 0x03);    // 8 data bits, no parity, one stop bit
}

TEST_F(Comm1Test, ALongDistanceNumberIsShownAndDialledWithTheOneAndTheAreaCode) {
  DIAL_PHONE = Decimal<11, 0>(2125550123);
  DIAL_NAME = "John Smith";
  io->key(Key::Esc);
  COMM1();
  const std::string message = "Dialing John Smith at: 1 (212) 555-0123";  // 39 long: from column 41 - 19
  EXPECT_EQ(rowAtDial, blanks(21) + message + blanks(80 - 21 - 39));
  EXPECT_EQ(sent(), "ATE0 V1 X1\rATDT9,1 (212) 555-0123\r+++ATH0\r");
}

TEST_F(Comm1Test, AModemThatNeverConnectsCostsEachDialTheTwoTimeOuts) {
  connects = false;
  io->key(Key::Esc);
  COMM1();
  // "OK" comes at tick 1; then 10 s (182 ticks) waiting for "CONNECT", and 1 s (18) for a line end.
  EXPECT_EQ(machine->now(), 1u + 182 + 18);
  EXPECT_EQ(sent(), "ATE0 V1 X1\rATDT9,555-0123\r+++ATH0\r");
}

TEST_F(Comm1Test, CommSetIsReadAfreshForEveryDialAndClosedAfterwards) {
  ASSERT_TRUE(openCommSet());  // as the program frame does at start-up
  io->key(Key::Esc);
  COMM1();
  EXPECT_FALSE(COMM_SET.isOpen());
  settings("02400", "2", "212", "8, ");
  io->key(Key::Esc);
  COMM1();
  EXPECT_EQ(machine->sent(1), "ATE0 V1 X1\rATDT8,1 (312) 555-0123\r+++ATH0\r");
  EXPECT_EQ(machine->chip(1).divisor(), 48);
  EXPECT_FALSE(COMM_SET.isOpen());
}

TEST_F(Comm1Test, OpenCommSetCreatesAnEmptyFileWhenItIsMissing) {
  std::remove("COMM.SET");
  ASSERT_TRUE(openCommSet());
  EXPECT_TRUE(COMM_SET.isOpen());
  EXPECT_EQ(kvt::testing::readFile("COMM.SET"), "");
}

TEST_F(Comm1Test, AnUnwoundDialStillDisarmsThePortAndLetsTheDeviceGo) {
  EXPECT_THROW(COMM1(), InputExhausted);  // no key: the wait for one unwinds
  EXPECT_EQ(sent(), "ATE0 V1 X1\r");
  machine->clearRecord();
  EXPECT_EQ(machine->vector(0x0C), serial::Uart::defaultVector());
  EXPECT_EQ(machine->chip(0).mcr(), 0);
  EXPECT_EQ(machine->portEvents(), (std::vector<std::string>{"open 0", "close 0"}));
  EXPECT_EQ(Window::depth(), 0);
}

// A failure told on row 24: the row while COMM1 waits for the key, and what was
// sent (nothing).
struct Told {
  std::string row;
  std::string sent;
  int beeps;
};

class Comm1Failures : public Comm1Test {
 protected:
  Told dial() {
    Told t;
    io->then([&] { t.row = screen().rowUtf8(24); });
    io->key(keyOf('k'));
    COMM1();
    t.sent = sent();
    t.beeps = io->beeps();
    EXPECT_EQ(io->pending(), 0u);
    EXPECT_EQ(Window::depth(), 0);
    EXPECT_FALSE(COMM_SET.isOpen());
    EXPECT_EQ(screen().glyphsAt(24, 1, 19), "legend of the table");
    return t;
  }
  static std::string centred(const std::string& s) {
    const int left = (80 - int(s.size())) / 2;
    return blanks(left) + s + blanks(80 - left - int(s.size()));
  }
};

TEST_F(Comm1Failures, CommSetWithoutSettingsIsToldAndNothingIsDialled) {
  const char* contents[] = {"", "            ", "      "};
  for (const char* c : contents) {
    ASSERT_TRUE(ByteFile::replace("COMM.SET", c));
    const Told t = dial();
    EXPECT_EQ(t.row, centred("No modem settings in COMM.SET - Press any key")) << '"' << c << '"';
    EXPECT_EQ(t.sent, "");
  }
  EXPECT_TRUE(machine->portEvents().empty());
}

TEST_F(Comm1Failures, AMissingCommSetIsToldByName) {
  std::remove("COMM.SET");
  const Told t = dial();
  EXPECT_EQ(t.row, centred("File Not Found: COMM.SET - Press any key"));
  EXPECT_EQ(t.beeps, 1);
}

TEST_F(Comm1Failures, APortWhoseDeviceCannotBeOpenedIsToldWithTheDeviceAndTheReason) {
  machine->failOpen(0, Status(kFileNotFound, "COM1 (/dev/ttyS0): No such file or directory"));
  const Told t = dial();
  EXPECT_EQ(t.row, centred("COM1 (/dev/ttyS0): No such file or directory - Press any key"));
  EXPECT_EQ(t.sent, "");
  EXPECT_EQ(machine->portEvents(), (std::vector<std::string>{"open 0"}));
  EXPECT_TRUE(machine->trace().empty());  // not armed
}

TEST_F(Comm1Failures, SettingsThatAreThereButWrongAreNotChecked) {
  settings("14400", "1", "312", "9, ");  // a rate the table does not have
  io->key(Key::Esc);
  COMM1();
  EXPECT_EQ(sent(), "ATE0 V1 X1\rATDT9,555-0123\r+++ATH0\r");  // dialled at the rate the UART had
}

}  // namespace
}  // namespace kvt::agd
