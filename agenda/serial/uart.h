// The machine under the serial routines: what they need of a PC with 8250 UARTs.
// I/O port reads and writes (a UART's registers at base + offset, the 8259
// interrupt controller at 20h and 21h), the interrupt vectors, "interrupts
// disabled", the 18.2 Hz clock-tick count and the two BIOS services of the cursor
// routine. The serial routines (comm.h) reach the hardware through this interface
// only; tty_uart.h puts the four ports on the system's serial devices, and
// scripted_uart.h is the scripted machine of the tests.
//
// The interrupt controller and the CPU's interrupt flag are implemented here,
// once, for every machine:
//  1. A device raises its IRQ line (raise()); the controller latches the request
//     (IRR, edge-triggered as the PC's 8259) and delivers it when the line is not
//     masked (bit of port 21h clear), no interrupt is in service and interrupts
//     are enabled: the handler of vector IRQ + 8 runs with interrupts disabled.
//     It is in service until an end-of-interrupt (20h written to port 20h); a
//     handler that never sends one blocks every later interrupt, as on the PC.
//  2. "Interrupts disabled" is one lock shared with the receive side: between
//     disableInterrupts() and enableInterrupts() no handler runs, and a device of
//     another thread waits to deliver. A request latched meanwhile is delivered
//     by enableInterrupts(), before the lock is given back.
//  3. Every vector starts at the machine's default handler, which only sends the
//     end-of-interrupt. A vector is a plain function: null stands for 0:0.
//  4. Reads of an I/O address where no device answers give FFh; writes there go
//     nowhere.
//
// REQUIRES: disableInterrupts() and enableInterrupts() in pairs, on one thread,
// never nested; in(), out() and the vector functions are called by one thread of
// the program (or by a handler the machine runs).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "runtime/base/status.h"

namespace kvt::serial {

using Handler = void (*)();

// I/O port addresses of the 8259 interrupt controller.
inline constexpr std::uint16_t kPicCommand = 0x20;  // write 20h: end of interrupt
inline constexpr std::uint16_t kPicMask = 0x21;     // interrupt mask register

class Uart {
 public:
  Uart();
  virtual ~Uart();
  Uart(const Uart&) = delete;
  Uart& operator=(const Uart&) = delete;

  // I/O ports.
  std::uint8_t in(std::uint16_t address);
  void out(std::uint16_t address, std::uint8_t value);
  // The short pause the routines make between reading and writing a register.
  void ioDelay();

  // The interrupt vectors (what DOS functions 35h and 25h read and set).
  Handler vector(int number);
  void setVector(int number, Handler h);

  void disableInterrupts();
  void enableInterrupts();

  // Low word of the clock-tick count (18.2 ticks a second). Read it with
  // interrupts disabled.
  virtual std::uint16_t ticks() = 0;
  // The pause of a polling loop between two looks at a register, the ring or
  // the clock. REQUIRES: interrupts enabled.
  virtual void idle() = 0;

  // The BIOS equipment word (interrupt 11h) and the cursor's scan lines
  // (interrupt 10h, function 01h). Here: a colour adapter of 80 columns (the
  // suite's screens are in colour), and a cursor shape that a terminal keeps
  // as its own, so setting it changes nothing; the scripted machine records
  // both.
  virtual std::uint16_t equipment();
  virtual void setCursorLines(int first, int last);

  // The device of serial port 0 to 3 (COM1 to COM4) made ready before the
  // routines use it, and let go afterwards. A machine whose ports are always
  // there answers OK. The text of a failure names the port, the device and the
  // reason.
  virtual Status openPort(int port);
  virtual void closePort(int port);

  // The handler every vector starts with.
  static Handler defaultVector() { return &Uart::defaultHandler; }
  // Interrupts the controller has taken without a handler of the program
  // (delivered to a default handler).
  int unhandledInterrupts() const { return unhandled_; }

  // What happened, for a machine that records it (the scripted one).
  enum class Op { In, Out, Delay, GetVector, SetVector, Cli, Sti, Equipment, Cursor };
  struct Access {
    Op op;
    std::uint16_t address = 0;  // I/O address, vector number, cursor's first line
    std::uint8_t value = 0;     // byte read or written, cursor's last line
    Handler handler = nullptr;  // vector read or set
    bool operator==(const Access&) const = default;
  };

 protected:
  // The registers of the devices: every I/O address but 20h and 21h.
  virtual std::uint8_t readRegister(std::uint16_t address) = 0;
  virtual void writeRegister(std::uint16_t address, std::uint8_t value) = 0;
  // Every access above, as it is made.
  virtual void noted(const Access&) {}

  // The device side: a rising edge on an IRQ line (0 to 7). From any thread;
  // from a handler or inside a register access, the request is latched and
  // delivered when the controller can.
  void raise(int irq);
  // Runs f with interrupts disabled, as a device that changes state the
  // handlers read; requests latched in f are delivered before it returns.
  template <class F>
  void asDevice(F&& f) {
    if (ownedHere()) {
      f();
      return;
    }
    std::lock_guard<std::mutex> g(lock_);
    owner_ = std::this_thread::get_id();
    f();
    deliver();
    owner_ = std::thread::id();
  }
  // Whether this thread runs with interrupts disabled (a handler, or between
  // disableInterrupts() and enableInterrupts()).
  bool ownedHere() const { return owner_.load() == std::this_thread::get_id(); }

 private:
  static void defaultHandler();
  // REQUIRES: lock_ held by this thread.
  void deliver();

  std::mutex lock_;
  std::atomic<std::thread::id> owner_{};
  bool delivering_ = false;
  std::uint8_t imr_ = 0xB8;  // as the BIOS leaves it: timer, keyboard, cascade, IRQ 6 enabled
  std::uint8_t irr_ = 0, isr_ = 0;
  Handler vectors_[256];
  int unhandled_ = 0;
};

}  // namespace kvt::serial
