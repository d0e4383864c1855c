// The serial routines' register traffic on the scripted machine: the exact
// sequences of arming, disarming, SETCOM and the break, the configuration
// routines, and ports that are not ports.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scripted_fixture.h"

namespace kvt::serial {
namespace {

using Trace = std::vector<std::string>;

class SerialRegisters : public testing::ScriptedTest {
 protected:
  char ring[16] = {};
};

TEST_F(SerialRegisters, ArmPortReadsAndWritesLcrMcrIerThenDropsAWaitingByte) {
  machine->chip(0).write(kLcr, 0x83);  // the divisor latch left open
  machine->receive(0, "Z");            // a byte waiting in RBR
  ARMPORT(0);
  EXPECT_EQ(trace(), (Trace{"in 3FB 83", "delay", "out 3FB 03",  // LCR: divisor latch closed
                            "in 3FC 00", "delay", "out 3FC 0B",  // MCR: DTR, RTS, OUT2
                            "in 3F9 00", "delay", "out 3F9 01",  // IER: received data
                            "in 3F8 5A"}));                      // RBR: the waiting byte dropped
  EXPECT_FALSE(machine->chip(0).dataReady());

  machine->clearRecord();
  ARMPORT(0);  // not armed yet (only ARMVECT marks it): the same again
  EXPECT_EQ(trace(true).size(), 7u);
}

TEST_F(SerialRegisters, ArmPortInHalfDuplexLeavesRtsOff) {
  SETDUPLEX(1, 0);
  ARMPORT(1);
  EXPECT_EQ(at(0x2FC), (Trace{"in 2FC 00", "out 2FC 09"}));
}

TEST_F(SerialRegisters, ArmVectUnmasksTheLineAndHooksItsVectorWithInterruptsDisabled) {
  ARMVECT(0, ring);
  EXPECT_EQ(trace(), (Trace{"cli", "in 021 B8", "out 021 A8", "getvec 0C default", "setvec 0C module", "sti"}));
  machine->clearRecord();
  ARMVECT(0, ring);  // hooked already: nothing
  EXPECT_TRUE(trace().empty());
}

TEST_F(SerialRegisters, ArmComArmsThePortThenTheVectorAndArmingAgainDoesNothing) {
  ARMCOM(0, ring);
  const Trace t = trace();
  ASSERT_EQ(t.size(), 16u);
  EXPECT_EQ(t[0], "in 3FB 03");
  EXPECT_EQ(t[9], "in 3F8 00");
  EXPECT_EQ(t[10], "cli");
  EXPECT_EQ(t[14], "setvec 0C module");
  machine->clearRecord();
  ARMCOM(0, ring);
  EXPECT_TRUE(trace().empty());
}

TEST_F(SerialRegisters, DisarmComMasksRestoresTheVectorThenSilencesTheUart) {
  ARMCOM(0, ring);
  machine->modemLines(0, kMsrCts | kMsrDsr | kMsrDcd);  // MSR reads BB: lines and their deltas
  machine->clearRecord();
  DISARMCOM(0);
  EXPECT_EQ(trace(),
            (Trace{"cli", "in 021 A8", "out 021 B8", "setvec 0C default", "sti",                          // DISARMVECT
                   "cli", "out 3F9 00", "out 3FC 00", "out 3FD 60", "in 3FE BB", "out 3FE B0", "sti"}));  // DISARMPORT
  EXPECT_EQ(machine->chip(0).mcr(), 0);  // DTR, RTS and OUT2 dropped
  machine->clearRecord();
  DISARMCOM(0);  // not armed, not hooked: nothing
  EXPECT_TRUE(trace().empty());
}

TEST_F(SerialRegisters, TwoPortsOnOneLineGiveBackTheFirstVectorOnlyWhenDisarmedInReverseOrder) {
  // COM1 and COM3 share IRQ 4. Each saves the vector it finds when it is armed.
  auto vectorLeft = [&] {
    machine->clearRecord();
    Handler h = machine->vector(0x0C);
    machine->clearRecord();
    return h;
  };
  char ring3[16];
  ARMCOM(0, ring);
  ARMCOM(2, ring3);
  EXPECT_EQ(at(0x021), (Trace{"in 021 B8", "out 021 A8", "in 021 A8", "out 021 A8"}));
  EXPECT_EQ(trace()[trace().size() - 3], "getvec 0C module");  // COM3 found COM1's hook
  DISARMCOM(2);
  DISARMCOM(0);
  EXPECT_EQ(vectorLeft(), Uart::defaultVector());

  ARMCOM(0, ring);
  ARMCOM(2, ring3);
  DISARMCOM(0);  // the wrong order: COM3 then puts back the hook it found
  DISARMCOM(2);
  EXPECT_EQ(vectorLeft(), receiveHandler());
}

TEST_F(SerialRegisters, TwoArmedPortsOnOneLineEachTakeTheirOwnBytes) {
  char ring3[16] = {};
  ARMCOM(0, ring);
  ARMCOM(2, ring3);
  machine->receive(2, "xyz");
  machine->receive(0, "ab");
  EXPECT_EQ(BUFFERSTATUS(0) >> 16, 2);
  EXPECT_EQ(BUFFERSTATUS(2) >> 16, 3);
  EXPECT_EQ(std::string(ring, 2), "ab");
  EXPECT_EQ(std::string(ring3, 3), "xyz");
  EXPECT_EQ(machine->unhandledInterrupts(), 0);
  DISARMCOM(2);
  DISARMCOM(0);
}

struct RateCase {
  Word rate;
  std::uint16_t divisor;
};

// The divisor latch is open only with interrupts disabled: a byte arriving
// meanwhile is taken when the latch is closed again, never read as DLL.
TEST_F(SerialRegisters, SetComWritesEachRateOfTheTableThroughTheDivisorLatch) {
  const RateCase rates[] = {{38400, 3}, {19200, 6},  {9600, 12}, {7200, 16}, {4800, 24}, {3600, 32},
                            {2400, 48}, {2000, 58},  {1800, 64}, {1200, 96}, {600, 192}, {300, 384},
                            {150, 768}, {110, 1047}, {75, 1536}, {50, 2304}};
  for (const RateCase& r : rates) {
    machine->clearRecord();
    SETCOM(r.rate, 0, 1, 8, 1, 0);
    char lo[16], hi[16];
    std::snprintf(lo, sizeof lo, "out 3F8 %02X", r.divisor & 0xFF);
    std::snprintf(hi, sizeof hi, "out 3F9 %02X", r.divisor >> 8);
    EXPECT_EQ(trace(), (Trace{"cli", "out 3FB 80", lo, hi, "out 3FB 03", "sti"})) << r.rate;
    EXPECT_EQ(machine->chip(0).divisor(), r.divisor) << r.rate;
  }
}

TEST_F(SerialRegisters, SetComLineFormats) {
  struct Case {
    Word parity, stopBits, dataBits;
    const char* lcr;
  };
  const Case cases[] = {
      {0, 1, 8, "out 3FB 03"}, {0, 0, 8, "out 3FB 03"}, {0, 2, 8, "out 3FB 07"}, {1, 1, 8, "out 3FB 1B"},
      {2, 1, 8, "out 3FB 0B"}, {0, 1, 7, "out 3FB 02"}, {1, 2, 7, "out 3FB 1E"},
  };
  for (const Case& c : cases) {
    machine->clearRecord();
    SETCOM(2400, c.parity, c.stopBits, c.dataBits, 1, 0);
    EXPECT_EQ(trace(true).back(), c.lcr) << c.parity << " " << c.stopBits << " " << c.dataBits;
  }
}

// The ticks a receive waits on an empty ring: the port's time-out as stored.
Word timeoutOf(ScriptedUart* m, Word port) {
  USECOM(port);
  CLEARCOM(port);
  const std::uint32_t before = m->now();
  char c;
  RECVBLOCK({&c, 1}, 1);
  return Word(m->now() - before);
}

TEST_F(SerialRegisters, SetComRejectsArgumentsOutOfRangeWithoutTouchingTheUartButTakesTheTimeOut) {
  char r[4];
  ARMCOM(0, r);
  SETCOM(2400, 2, 2, 7, 1, 0);  // the line as it is before each rejected call
  struct Case {
    const char* what;
    Word rate, parity, stopBits, dataBits;
  };
  const Case cases[] = {
      {"a rate not in the table", 14400, 0, 1, 8},
      {"rate 0", 0, 0, 1, 8},
      {"6 data bits", 9600, 0, 1, 6},
      {"9 data bits", 9600, 0, 1, 9},
      {"3 stop bits", 9600, 0, 3, 8},
      {"parity 3", 9600, 3, 1, 8},
  };
  for (const Case& c : cases) {
    machine->clearRecord();
    SETCOM(c.rate, c.parity, c.stopBits, c.dataBits, 3, 0);
    EXPECT_TRUE(trace().empty()) << c.what;
    EXPECT_EQ(machine->chip(0).divisor(), 48) << c.what;
    EXPECT_EQ(machine->chip(0).lcr(), 0x0E) << c.what;  // 7 data bits, two stop bits, odd parity, latch closed
    EXPECT_EQ(timeoutOf(machine, 0), 55) << c.what;     // 3 seconds
    SETCOM(2400, 2, 2, 7, 1, 0);
  }
  DISARMCOM(0);
}

TEST_F(SerialRegisters, SetComTimeOutsInSecondsBecomeTicksAndInTicksStayAsGiven) {
  char r[4];
  ARMCOM(0, r);
  struct Case {
    Word unitFlag, timeout, ticks;
  };
  const Case cases[] = {{1, 1, 18}, {1, 10, 182}, {1, 59, 1074}, {1, 100, 1074}, {1, 3, 55},
                        {1, 0, 0},  {0, 10, 10},  {0, 0, 0},     {5, 2, 36}};
  for (const Case& c : cases) {
    SETCOMTIME(0, c.unitFlag);
    SETCOM(9600, 0, 1, 8, c.timeout, 0);
    EXPECT_EQ(timeoutOf(machine, 0), c.ticks) << "unit " << c.unitFlag << " time-out " << c.timeout;
  }
  SETCOMTIME(0, 1);
  SETCOM(9600, 0, 1, 8, 10, 3);  // another port's time-out
  EXPECT_EQ(timeoutOf(machine, 0), 36);
  DISARMCOM(0);
}

TEST_F(SerialRegisters, TheDefaultTimeOutIs18Ticks) {
  char r[4];
  ARMCOM(1, r);
  EXPECT_EQ(timeoutOf(machine, 1), 18);
  DISARMCOM(1);
}

TEST_F(SerialRegisters, AlertTermHoldsABreakForTheTicksGiven) {
  machine->chip(0).write(kLcr, 0x1B);
  bool breakDuringWait = false;
  machine->after(3, [&] { breakDuringWait = machine->chip(0).lcr() & kLcrBreak; });
  const std::uint32_t before = machine->now();
  ALERT_TERM(0, 5);
  EXPECT_EQ(machine->now() - before, 5u);
  EXPECT_TRUE(breakDuringWait);
  EXPECT_EQ(trace(true), (Trace{"in 3FB 1B", "out 3FB 5B", "out 3FB 1B"}));
  machine->clearRecord();
  ALERT_TERM(0, 0);
  EXPECT_EQ(trace(true), (Trace{"in 3FB 1B", "out 3FB 5B", "out 3FB 1B"}));
}

TEST_F(SerialRegisters, InitTermChoosesTheCursorByTheDisplayAdapter) {
  struct Case {
    std::uint16_t equipment;
    const char* cursor;
  };
  const Case cases[] = {
      {0x0030, "cursor 10 13"}, {0x0020, "cursor 6 7"}, {0x0010, "cursor 6 7"}, {0x4031, "cursor 10 13"}};
  for (const Case& c : cases) {
    machine->clearRecord();
    machine->setEquipment(c.equipment);
    INIT_TERM();
    EXPECT_EQ(trace(), (Trace{"equipment", c.cursor})) << c.equipment;
  }
}

TEST_F(SerialRegisters, SetIrqTakesOnlyLinesTwoToSeven) {
  SETIRQ(0, 1, 8, 5);       // COM1 to COM3 keep 4, 3, 4; COM4 takes 5
  SETIRQ(0xFFFF, 7, 0, 0);  // COM2 takes 7
  const char* expected[4] = {"setvec 0C module", "setvec 0F module", "setvec 0C module", "setvec 0D module"};
  for (Word p = 0; p < 4; ++p) {
    machine->clearRecord();
    char r[4];
    ARMVECT(p, r);
    EXPECT_EQ(trace()[4], expected[p]) << p;
    DISARMVECT(p);
  }
}

TEST_F(SerialRegisters, SetPortMovesTheRegistersOfTheNonZeroBases) {
  SETPORT(0x100, 0, 0, 0x2A0);
  machine->placeChip(0, 0x100, 4);
  ARMPORT(0);
  EXPECT_EQ(trace(true).front(), "in 103 03");
  machine->clearRecord();
  ARMPORT(1);
  EXPECT_EQ(trace(true).front(), "in 2FB 03");
  machine->clearRecord();
  EXPECT_EQ(LINESTATUS(3), 0xFF);  // no chip at 2A0h
  EXPECT_EQ(trace(true), (Trace{"in 2A5 FF"}));
}

TEST_F(SerialRegisters, PortsOutsideZeroToThreeAreIgnoredByEveryRoutine) {
  char r[4] = {};
  ARMCOM(0, r);
  machine->receive(0, "q");
  for (Word bad : {Word(0xFFFF), Word(4), Word(100)}) {
    machine->clearRecord();
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"ARMCOM", [&] { ARMCOM(bad, r); }},
        {"ARMPORT", [&] { ARMPORT(bad); }},
        {"ARMVECT", [&] { ARMVECT(bad, r); }},
        {"DISARMCOM", [&] { DISARMCOM(bad); }},
        {"DISARMPORT", [&] { DISARMPORT(bad); }},
        {"DISARMVECT", [&] { DISARMVECT(bad); }},
        {"SETCOM", [&] { SETCOM(9600, 0, 1, 8, 1, bad); }},
        {"CLEARCOM", [&] { CLEARCOM(bad); }},
        {"USECOM", [&] { USECOM(bad); }},
        {"SETDUPLEX", [&] { SETDUPLEX(bad, 0); }},
        {"SETCOMTIME", [&] { SETCOMTIME(bad, 0); }},
        {"ALERT_TERM", [&] { ALERT_TERM(bad, 5); }},
    };
    for (const auto& [name, call] : calls) {
      call();
      EXPECT_TRUE(trace().empty()) << name << " " << bad;
    }
    EXPECT_EQ(BUFFERSTATUS(bad), 0) << bad;
    EXPECT_EQ(LINESTATUS(bad), 0) << bad;
    EXPECT_EQ(MODEMSTATUS(bad), 0) << bad;
    EXPECT_TRUE(trace().empty()) << bad;
  }
  // Port 0 is as it was: armed, its byte waiting, full duplex, time-out 18.
  EXPECT_EQ(BUFFERSTATUS(0), 0x00010002);
  SENDBLOCK("k", 1);  // the current port is still COM1
  EXPECT_EQ(machine->sent(0), "k");
  EXPECT_EQ(machine->chip(0).mcr(), 0x0B);
  DISARMCOM(0);
}

TEST_F(SerialRegisters, ComChkSumAddsTheBytesModulo256) {
  EXPECT_EQ(COMCHKSUM(""), 0);
  EXPECT_EQ(COMCHKSUM("A"), 65);
  EXPECT_EQ(COMCHKSUM(std::string("\xFF\x02", 2)), 1);
  EXPECT_EQ(COMCHKSUM("ATDT9,555-0123\r"), (65 + 84 + 68 + 84 + 57 + 44 + 53 * 3 + 45 + 48 + 49 + 50 + 51 + 13) % 256);
}

}  // namespace
}  // namespace kvt::serial
