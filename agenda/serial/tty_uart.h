// The tty-backed machine: the four serial ports of the PC put on the system's
// serial devices. COMn is the device named by the platform setting KVT_COMn
// (default /dev/ttyS0 to /dev/ttyS3); a USB serial adapter or a pseudo-terminal
// serves the same way. Its UART sits at the standard base address (3F8h, 2F8h,
// 3E8h, 2E8h) on the standard IRQ line (4, 3, 4, 3).
//
// What the registers do:
//  1. openPort() opens the device (read when it is opened, so a changed setting
//     takes effect at the next dial) for this program alone (TIOCEXCL), sets it
//     raw (tty_termios.h), discards what it had received before, and starts the
//     port's reader thread; the registers then start from the device's present
//     rate and format (a device at B0 takes the divisor the port had when it was
//     last closed, 9600 at first). closePort() stops the thread and closes the device. The
//     registers of a port that is not open read FFh and take no writes, as an
//     address where no card answers.
//  2. The divisor latch sets the rate (115200 / divisor bits per second), LCR the
//     data bits, stop bits and parity, LCR bit 6 the break (TIOCSBRK/TIOCCBRK).
//  3. MCR's DTR and RTS go to the modem-control lines (TIOCMBIS/TIOCMBIC) where
//     the device has them. DTR off also sets the rate B0, POSIX's way to hang up
//     and the one modem line a pseudo-terminal's far end can see; DTR on puts
//     the divisor's rate back. OUT2 is kept and gates the IRQ line; OUT1 and
//     loop-back are kept and do nothing.
//  4. A byte written to THR is written to the device at once. LSR bit 5 is set
//     when the device has taken it; bit 6 when the driver reports its
//     transmitter empty (TIOCSERGETLSR, else an empty output queue). An LSR read
//     while the transmitter is busy waits up to one character time for it, so
//     the routines' polling loop sleeps instead of spinning.
//  5. MSR reads the modem lines (TIOCMGET) with their delta bits; a device
//     without modem lines (a pseudo-terminal) reports CTS, DSR and DCD on.
//  6. The reader thread plays the receive interrupt: it takes each byte the
//     device delivers into RBR, raises the IRQ when IER and OUT2 allow, and
//     takes the next byte only when RBR has been read, so a byte a handler
//     never reads waits in the device, and at most one byte is in RBR per
//     interrupt. No line errors are reported (LSR bits 1 to 4 stay clear).
//  7. ticks() counts 18.2065 ticks a second from the machine's making; idle()
//     sleeps until the next interrupt or for at most a millisecond.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "agenda/serial/uart.h"

namespace kvt::serial {

class TtyUart : public Uart {
 public:
  // Devices from the platform settings.
  TtyUart();
  // Fixed devices; an empty path takes the platform setting.
  explicit TtyUart(std::array<std::string, 4> devices);
  ~TtyUart() override;

  Status openPort(int port) override;
  void closePort(int port) override;
  std::uint16_t ticks() override;
  void idle() override;

  // A line monitor: told of every byte written to a port's THR (sent) and of
  // every byte read from its device, on the thread that moves it. REQUIRES: no
  // port open.
  using Monitor = std::function<void(int port, bool sent, char byte)>;
  void setMonitor(Monitor m);

  // The device of a port as the settings name it now.
  static std::string settingOf(int port);

 protected:
  std::uint8_t readRegister(std::uint16_t address) override;
  void writeRegister(std::uint16_t address, std::uint8_t value) override;

 private:
  struct Device;
  Device* deviceAt(std::uint16_t address, int* offset);
  void receiveLoop(Device& d);
  void deliverByte(Device& d, char byte);

  std::array<std::string, 4> paths_;
  std::array<std::unique_ptr<Device>, 4> devices_;
  Monitor monitor_;
  std::array<std::uint16_t, 4> lastDivisor_{12, 12, 12, 12};  // 9600 until a port has had another
  std::int64_t startNs_;
  std::mutex idleLock_;
  std::condition_variable idleWake_;
  std::uint64_t interrupts_ = 0, seen_ = 0;
};

}  // namespace kvt::serial
