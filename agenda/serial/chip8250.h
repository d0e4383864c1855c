// The register file of one 8250-compatible UART, as both machines emulate it:
// the divisor latch behind DLAB, the interrupt enable, identification, line and
// modem control registers, the receive buffer with the line status, the modem
// status with its delta bits. The owner (a machine) does what a register write
// means outside the chip, told by the write's Effect, and sets the transmitter
// and modem-line inputs before a read.
//
// Register behaviour:
//  1. With LCR bit 7 (DLAB) set, offsets 0 and 1 are the divisor latch, low and
//     high byte; otherwise 0 is RBR (read) or THR (write) and 1 is IER.
//  2. receive() puts a byte in RBR and sets LSR bit 0 (data ready); a byte that
//     arrives while the previous one is unread replaces it and sets the overrun
//     bit (LSR bit 1). Reading RBR clears data ready.
//  3. Reading LSR clears its error bits 1 to 4 (overrun, parity, framing,
//     break); bits 5 and 6 come from the transmitter input.
//  4. Reading MSR clears its delta bits 0 to 3; modemLines() sets bits 4 to 7
//     (CTS, DSR, RI, DCD) and the deltas of the lines that changed (RI's delta
//     only on its falling edge). Writes to LSR and MSR change nothing.
//  5. The interrupt line (intr()) is active while received data is ready and
//     IER bit 0 is set, gated by MCR's OUT2 (bit 3) as on the PC's boards.
//     Only the received-data interrupt is implemented: the routines enable no
//     other.
#pragma once

#include <cstdint>

namespace kvt::serial {

// Register offsets from the base address.
enum Reg : int { kRbr = 0, kIer = 1, kIir = 2, kLcr = 3, kMcr = 4, kLsr = 5, kMsr = 6 };

// Bits of the registers the routines use.
inline constexpr std::uint8_t kLcrBreak = 0x40, kLcrDlab = 0x80;
inline constexpr std::uint8_t kMcrDtr = 0x01, kMcrRts = 0x02, kMcrOut2 = 0x08;
inline constexpr std::uint8_t kLsrDataReady = 0x01, kLsrErrors = 0x1E, kLsrThre = 0x20, kLsrTemt = 0x40;
inline constexpr std::uint8_t kMsrCts = 0x10, kMsrDsr = 0x20, kMsrRi = 0x40, kMsrDcd = 0x80;

class Chip8250 {
 public:
  enum class Effect { None, Transmit, Divisor, LineControl, ModemControl };

  std::uint8_t read(int offset);
  Effect write(int offset, std::uint8_t value);

  // The device side.
  void receive(std::uint8_t byte, std::uint8_t lineErrors = 0);
  void transmitter(bool holdingEmpty, bool shiftEmpty);
  void modemLines(std::uint8_t msrHighBits);

  bool intr() const { return (ier_ & 1) && (lsr_ & kLsrDataReady) && (mcr_ & kMcrOut2); }
  bool dataReady() const { return lsr_ & kLsrDataReady; }
  std::uint16_t divisor() const { return std::uint16_t(dll_ | (dlm_ << 8)); }
  std::uint8_t lcr() const { return lcr_; }
  std::uint8_t mcr() const { return mcr_; }
  std::uint8_t ier() const { return ier_; }
  std::uint8_t thr() const { return thr_; }  // the byte last written to THR

  // Power-on state with a given divisor, line format and modem control.
  void reset(std::uint16_t divisor, std::uint8_t lcr, std::uint8_t mcr);

 private:
  std::uint8_t rbr_ = 0, thr_ = 0, ier_ = 0, lcr_ = 0x03, mcr_ = 0;
  std::uint8_t lsr_ = kLsrThre | kLsrTemt, msr_ = 0, scr_ = 0;
  std::uint8_t dll_ = 12, dlm_ = 0;
};

}  // namespace kvt::serial
