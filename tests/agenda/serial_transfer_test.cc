// The ring, its status, the time-outs and the four transfer routines on the
// scripted machine: bytes arrive through the emulated receive interrupt, time
// passes only while a routine polls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_fixture.h"

namespace kvt::serial {
namespace {

using Trace = std::vector<std::string>;

// COM1 armed with a ring of 8 bytes, time-outs of 5 ticks.
class SerialTransfer : public testing::ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    // The unit flag is set before SETCOM, so the time-out of 5 given there counts ticks and not
    // seconds.
    SETCOMTIME(0, 0);
    ARMCOM(0, ring);
    // RECVBLOCK, RECVLINE, SENDBLOCK and SENDLINE take no port argument: they work on the port
    // chosen here.
    USECOM(0);
    SETCOM(9600, 0, 1, 8, 5, 0);
    // The traffic of arming and SETCOM is dropped, so trace() in a test holds only what that test
    // caused.
    machine->clearRecord();
  }
  void TearDown() override {
    // The receive interrupt stores into the ring, which is a member of this fixture, so the port
    // is disarmed while the ring still exists.
    DISARMCOM(0);
    ScriptedTest::TearDown();
  }
  // Receives n bytes from the current port. The dots are laid down first, so a byte that never
  // came shows as a dot: two bytes for take(4) give "AB..".
  std::string take(std::size_t n) {
    std::string s(n, '.');
    RECVBLOCK(s, Word(n));
    return s;
  }
  // Builds what BUFFERSTATUS should return: the waiting bytes in the upper 16 bits, the flags in
  // the lower. Bit 0 is a time-out, bit 1 data waiting, bit 2 a loss; bit 3 is expected with 6 to
  // 8 bytes in this ring of 8, not with 2. Six bytes with bits 1 and 3 make 0006000Ah.
  static std::int32_t status(std::int32_t count, std::int32_t bits) { return (count << 16) | bits; }

  char ring[8] = {};
};

TEST_F(SerialTransfer, TheRingWrapsAroundAndCountsWhatWaitsAcrossTheEnd) {
  machine->receive(0, "abcdef");
  EXPECT_EQ(BUFFERSTATUS(0), status(6, 0x02 | 0x08));
  EXPECT_EQ(take(4), "abcd");
  // The bytes e and f still sit in slots 4 and 5, so the new ones go to 6, 7, 0 and 1. The next
  // free slot, 2, is then below the oldest byte's slot, 4, and the count must still come out as 6:
  // 2 - 4 + 8.
  machine->receive(0, "ghij");  // g, h at the end of the ring, i, j from its start
  EXPECT_EQ(BUFFERSTATUS(0), status(6, 0x02 | 0x08));
  EXPECT_EQ(take(6), "efghij");
  EXPECT_EQ(BUFFERSTATUS(0), status(0, 0x00));
  machine->receive(0, "kl");
  EXPECT_EQ(BUFFERSTATUS(0), status(2, 0x02));
  EXPECT_EQ(take(2), "kl");
}

TEST_F(SerialTransfer, AFullRingDropsBytesAndSaysSoUntilAByteIsStoredAgain) {
  // The two ends of the ring meet both when it is full and when it is empty; the count of 8 shows
  // that the two states are told apart.
  machine->receive(0, "12345678");  // exactly full: nothing lost
  EXPECT_EQ(BUFFERSTATUS(0), status(8, 0x02 | 0x08));
  machine->receive(0, "9X");  // dropped
  EXPECT_EQ(BUFFERSTATUS(0), status(8, 0x02 | 0x04 | 0x08));
  // The error part of bit 2 is cleared by the first call; the buffer-state part stays.
  EXPECT_EQ(BUFFERSTATUS(0), status(8, 0x02 | 0x04 | 0x08));
  EXPECT_EQ(take(1), "1");
  // Making room does not withdraw the loss report: bit 2 stays with 7 bytes waiting, until the
  // next byte is stored.
  EXPECT_EQ(BUFFERSTATUS(0), status(7, 0x02 | 0x04 | 0x08));
  machine->receive(0, "Y");  // stored: the loss is no longer reported
  EXPECT_EQ(BUFFERSTATUS(0), status(8, 0x02 | 0x08));
  EXPECT_EQ(take(8), "2345678Y");
  EXPECT_EQ(machine->unhandledInterrupts(), 0);
}

TEST_F(SerialTransfer, ClearComEmptiesTheRingAndItsFlags) {
  // Nine bytes for eight places leave a loss on record, and the single receive moves the read end
  // off the start, so CLEARCOM has a count, a position and a flag to reset.
  machine->receive(0, "123456789");
  char c;
  RECVBLOCK({&c, 1}, 1);
  CLEARCOM(0);
  EXPECT_EQ(BUFFERSTATUS(0), 0);
  machine->receive(0, "Z");
  EXPECT_EQ(take(1), "Z");
}

TEST_F(SerialTransfer, AReceiveOnAnEmptyRingWaitsTheTimeOutSetsTheFlagAndKeepsWhatItHas) {
  machine->receive(0, "AB");
  // The third byte is waited for in vain. The clock stands at 5 afterwards and not at 10, so the
  // fourth byte gets no wait of its own.
  std::string got = take(4);
  EXPECT_EQ(got, "AB..");
  EXPECT_EQ(machine->now(), 5u);
  EXPECT_EQ(BUFFERSTATUS(0), status(0, 0x01));
  EXPECT_EQ(BUFFERSTATUS(0), 0);  // read and cleared
}

TEST_F(SerialTransfer, ATimeOutOfZeroTicksEndsAtOnce) {
  SETCOM(9600, 0, 1, 8, 0, 0);
  EXPECT_EQ(take(1), ".");
  EXPECT_EQ(machine->now(), 0u);
  EXPECT_EQ(BUFFERSTATUS(0) & 1, 1);
}

TEST_F(SerialTransfer, AByteArrivingBeforeTheTimeOutEndsTheWait) {
  machine->at(3, [&] { machine->receive(0, "Q"); });
  EXPECT_EQ(take(1), "Q");
  EXPECT_EQ(machine->now(), 3u);
  EXPECT_EQ(BUFFERSTATUS(0), 0);
}

TEST_F(SerialTransfer, TheTickCountWrapsAroundTheWordWithoutEndingAWaitEarly) {
  // The tick word runs FFFE, FFFF, 0, 1, 2, 3. The wait must measure elapsed ticks modulo 65536,
  // where 3 - FFFEh is 5; a plain comparison of the two values would go wrong at the wrap.
  machine->setTicks(0xFFFE);
  const std::uint32_t before = machine->now();
  take(1);
  EXPECT_EQ(machine->now() - before, 5u);
}

TEST_F(SerialTransfer, WhileTheTimeOutFlagIsSetAReceiveThatWaitsTakesNothing) {
  take(1);  // times out: the flag is set
  machine->at(machine->now() + 2, [&] { machine->receive(0, "L"); });
  EXPECT_EQ(take(1), ".");                        // the byte ended the wait, but is not taken
  EXPECT_EQ(BUFFERSTATUS(0) & 0x0000FFFF, 0x03);  // timed out, data waiting (and the flag now cleared)
  EXPECT_EQ(take(1), "L");

  take(1);  // the flag set again
  // The flag is still set, but both bytes are in the ring before the receive starts, so it never
  // has to wait and the flag does not matter.
  machine->receive(0, "MN");
  EXPECT_EQ(take(2), "MN");  // bytes already waiting are taken all the same
  // No BUFFERSTATUS call has cleared the flag since the last time-out. CLEARCOM does it here;
  // otherwise P would be left in the ring as L was.
  CLEARCOM(0);
  machine->at(machine->now() + 1, [&] { machine->receive(0, "P"); });
  EXPECT_EQ(take(1), "P");
}

TEST_F(SerialTransfer, RecvLineStopsRightAfterTheTerminatorAndLeavesTheRestOfTheDestination) {
  // The CR before X matches only the first byte of the terminator and must not end the line; both
  // bytes have to stand together at the end of what was received.
  machine->receive(0, "OK\rX\r\nMO");
  std::string line(12, '.');
  RECVLINE(line, "\r\n");
  EXPECT_EQ(line, "OK\rX\r\n......");
  EXPECT_EQ(take(2), "MO");
}

TEST_F(SerialTransfer, RecvLineWithATerminatorLongerThanTheDestinationFillsItAndStops) {
  // Four bytes fill the destination before the seven-byte terminator could ever match, so being
  // full has to end the receive too, without a wait.
  machine->receive(0, "CONNECT");
  std::string line(4, '.');
  RECVLINE(line, "CONNECT");
  EXPECT_EQ(line, "CONN");
  EXPECT_EQ(machine->now(), 0u);
  EXPECT_EQ(take(3), "ECT");
}

TEST_F(SerialTransfer, RecvLineEndsAtATimeOutWithTheBytesSoFar) {
  machine->receive(0, "NO CAR");
  std::string line(20, ' ');
  RECVLINE(line, "CONNECT");
  EXPECT_EQ(line.substr(0, 7), "NO CAR ");
  EXPECT_EQ(machine->now(), 5u);
}

TEST_F(SerialTransfer, RecvBlockOfNothingReturnsAtOnce) {
  RECVBLOCK({}, 0);
  EXPECT_EQ(machine->now(), 0u);
  EXPECT_EQ(BUFFERSTATUS(0), 0);
}

// The THR writes and LSR reads of a send, one string per access.
Trace sendTraffic(const Trace& t) {
  // MCR writes (3FC) and MSR reads (3FE) are kept as well, for the half duplex tests. Delays,
  // interrupt traffic and the rest are left out, and the order stays as recorded.
  Trace out;
  for (const std::string& s : t)
    if (s.rfind("out 3F8", 0) == 0 || s.rfind("in 3FD", 0) == 0 || s.rfind("out 3FC", 0) == 0 ||
        s.rfind("in 3FE", 0) == 0)
      out.push_back(s);
  return out;
}

TEST_F(SerialTransfer, SendLineStopsAtTheTerminatorWithoutWaitingForTheLastByte) {
  SENDLINE("AB\rCD", "\r");
  EXPECT_EQ(machine->sent(0), "AB\r");
  EXPECT_EQ(sendTraffic(trace()), (Trace{"out 3F8 41", "in 3FD 60", "out 3F8 42", "in 3FD 60", "out 3F8 0D"}));
}

TEST_F(SerialTransfer, SendLineOfTheModemSetUpSendsItsElevenBytesAndNothingMore) {
  // The array has no closing NUL, so its length is passed along with it.
  const char setUp[11] = {'A', 'T', 'E', '0', ' ', 'V', '1', ' ', 'X', '1', '\r'};
  SENDLINE({setUp, 11}, "\r");
  EXPECT_EQ(machine->sent(0), "ATE0 V1 X1\r");
}

TEST_F(SerialTransfer, SendLineWithoutTheTerminatorSendsTheWholeAreaTrailingBlanksIncluded) {
  SENDLINE("AT      ", "\r");
  EXPECT_EQ(machine->sent(0), "AT      ");
  EXPECT_EQ(sendTraffic(trace()).back(), "in 3FD 60");  // the last byte is waited for
}

TEST_F(SerialTransfer, SendBlockSendsCountBytesAndWaitsForEach) {
  SENDBLOCK("+++ATH0", 3);
  EXPECT_EQ(machine->sent(0), "+++");
  EXPECT_EQ(sendTraffic(trace()),
            (Trace{"out 3F8 2B", "in 3FD 60", "out 3F8 2B", "in 3FD 60", "out 3F8 2B", "in 3FD 60"}));
  machine->clearRecord();
  SENDBLOCK("xyz", 0);
  EXPECT_TRUE(trace().empty());
}

TEST_F(SerialTransfer, ASendWaitsUntilTheHoldingRegisterAndTheTransmitterAreBothEmpty) {
  // The LSR reads 00 twice while the transmitter is busy, then 20h with only the holding register
  // empty, and at last 60h. Ending the wait at 20h would be one poll too early.
  machine->transmitterBusy(0, 2);
  SENDBLOCK("A", 1);
  EXPECT_EQ(sendTraffic(trace()), (Trace{"out 3F8 41", "in 3FD 00", "in 3FD 00", "in 3FD 20", "in 3FD 60"}));
  EXPECT_EQ(machine->now(), 3u);
}

TEST_F(SerialTransfer, AReceivedByteIsStoredWhileASendPolls) {
  // The busy transmitter keeps the send polling beyond tick 2, so the byte arrives in the middle
  // of it.
  machine->transmitterBusy(0, 3);
  machine->at(2, [&] { machine->receive(0, "r"); });
  SENDBLOCK("s", 1);
  EXPECT_EQ(take(1), "r");
}

TEST_F(SerialTransfer, HalfDuplexRaisesRtsForTheTransferAndAwaitsCtsBeforeEachByte) {
  // Arming an armed port does nothing, so the port is disarmed first; only then does ARMCOM write
  // the MCR again, this time without RTS.
  DISARMCOM(0);
  SETDUPLEX(0, 0);
  ARMCOM(0, ring);
  EXPECT_EQ(machine->chip(0).mcr(), 0x09);  // armed without RTS
  std::string rtsAtEachByte;
  // Looks at RTS at the moment each byte goes out, which the MCR's value after the send could not
  // show.
  machine->onTransmit([&](int, char) { rtsAtEachByte += (machine->chip(0).mcr() & kMcrRts) ? 'R' : '-'; });
  // CTS comes up two ticks into the wait, hence two MSR reads of 00 and then 11h, which is CTS
  // with its delta. Reading clears the delta, so the second byte sees 10h.
  machine->at(machine->now() + 2, [&] { machine->modemLines(0, kMsrCts); });
  machine->clearRecord();
  SENDBLOCK("AB", 2);
  EXPECT_EQ(sendTraffic(trace()), (Trace{"out 3FC 0B", "in 3FE 00", "in 3FE 00", "in 3FE 11", "out 3F8 41", "in 3FD 60",
                                         "in 3FE 10", "out 3F8 42", "in 3FD 60", "out 3FC 09"}));
  EXPECT_EQ(rtsAtEachByte, "RR");

  machine->clearRecord();
  SENDLINE("C\r", "\r");
  EXPECT_EQ(sendTraffic(trace()),
            (Trace{"out 3FC 0B", "in 3FE 10", "out 3F8 43", "in 3FD 60", "in 3FE 10", "out 3F8 0D", "out 3FC 09"}));
  EXPECT_EQ(machine->chip(0).mcr(), 0x09);
}

TEST_F(SerialTransfer, FullDuplexNeitherTouchesRtsNorLooksAtCts) {
  SENDBLOCK("A", 1);
  SENDLINE("B\r", "\r");
  // rfind with position 0 returns 0 exactly when the string begins with the prefix.
  for (const std::string& t : trace()) {
    EXPECT_NE(t.rfind("out 3FC", 0), 0u) << t;
    EXPECT_NE(t.rfind("in 3FE", 0), 0u) << t;
  }
}

TEST_F(SerialTransfer, LineStatusAndModemStatusReadTheRegistersNow) {
  machine->modemLines(0, kMsrCts | kMsrDcd);
  // 99h is DCD 80h, CTS 10h and their deltas 08h and 01h. The read clears the deltas, so the next
  // one gives 90h.
  EXPECT_EQ(MODEMSTATUS(0), 0x99);  // CTS, DCD and their deltas
  EXPECT_EQ(MODEMSTATUS(0), 0x90);
  EXPECT_EQ(LINESTATUS(0), 0x60);
  machine->chip(0).write(kIer, 0);  // no interrupt: the byte stays in RBR
  // The byte carries a framing error, 08h, which the first LSR read clears. Data ready stays,
  // because nobody has read RBR.
  machine->receive(0, "x", 0x08);
  EXPECT_EQ(LINESTATUS(0), 0x69);  // data ready, framing error
  EXPECT_EQ(LINESTATUS(0), 0x61);
}

TEST_F(SerialTransfer, BytesArrivingWithInterruptsDisabledAreTakenWhenTheyAreEnabled) {
  machine->disableInterrupts();
  machine->receive(0, "i");
  EXPECT_TRUE(machine->chip(0).dataReady());  // not serviced yet
  machine->enableInterrupts();
  EXPECT_FALSE(machine->chip(0).dataReady());
  EXPECT_EQ(take(1), "i");
}

TEST_F(SerialTransfer, TheHandlerTakesOneBytePerInterruptAndEndsEachInterrupt) {
  machine->receive(0, "xy");
  const Trace t = trace();
  // Each end of interrupt is the value 20h written to port 20h. Two of them for two RBR reads show
  // that the handler does not empty the UART in one go.
  int eois = 0, rbrReads = 0;
  for (const std::string& s : t) {
    eois += s == "out 020 20";
    rbrReads += s.rfind("in 3F8", 0) == 0;
  }
  EXPECT_EQ(eois, 2);
  EXPECT_EQ(rbrReads, 2);
  EXPECT_EQ(take(2), "xy");
}

}  // namespace
}  // namespace kvt::serial
