// The interrupt controller, the interrupt flag and the vectors of the machine
// under the serial routines.
#include "agenda/serial/uart.h"

#include <bit>

namespace kvt::serial {

Uart::Uart() {
  for (Handler& h : vectors_) h = &Uart::defaultHandler;
}

Uart::~Uart() = default;

void Uart::defaultHandler() {}

std::uint8_t Uart::in(std::uint16_t address) {
  std::uint8_t v;
  if (address == kPicMask) v = imr_;
  else if (address == kPicCommand) v = irr_;  // the controller answers with its request register after reset
  else v = readRegister(address);
  noted({Op::In, address, v});
  return v;
}

void Uart::out(std::uint16_t address, std::uint8_t value) {
  noted({Op::Out, address, value});
  if (address == kPicMask) {
    imr_ = value;
  } else if (address == kPicCommand) {
    if (value == 0x20 && isr_ != 0) isr_ &= std::uint8_t(isr_ - 1);  // non-specific: the highest in service
  } else {
    writeRegister(address, value);
  }
}

void Uart::ioDelay() { noted({Op::Delay}); }

Handler Uart::vector(int number) {
  Handler h = vectors_[number & 0xFF];
  noted({Op::GetVector, std::uint16_t(number), 0, h});
  return h;
}

void Uart::setVector(int number, Handler h) {
  noted({Op::SetVector, std::uint16_t(number), 0, h});
  vectors_[number & 0xFF] = h;
}

void Uart::disableInterrupts() {
  lock_.lock();
  owner_ = std::this_thread::get_id();
  noted({Op::Cli});
}

void Uart::enableInterrupts() {
  noted({Op::Sti});
  deliver();
  owner_ = std::thread::id();
  lock_.unlock();
}

std::uint16_t Uart::equipment() {
  // A colour adapter of 80 columns (bits 4-5 = 10b): the suite's screens are in colour.
  noted({Op::Equipment, 0, 0x20});
  return 0x0020;
}

void Uart::setCursorLines(int first, int last) { noted({Op::Cursor, std::uint16_t(first), std::uint8_t(last)}); }

Status Uart::openPort(int) { return Status::OK(); }

void Uart::closePort(int) {}

void Uart::raise(int irq) {
  asDevice([&] { irr_ |= std::uint8_t(1u << (irq & 7)); });
}

void Uart::deliver() {
  if (delivering_) return;  // a handler's own accesses: delivered when it has returned
  for (;;) {
    std::uint8_t pending = std::uint8_t(irr_ & ~imr_);
    if (pending == 0 || isr_ != 0) return;
    int line = std::countr_zero(unsigned(pending));
    std::uint8_t bit = std::uint8_t(1u << line);
    irr_ &= std::uint8_t(~bit);
    isr_ |= bit;
    Handler h = vectors_[line + 8];
    if (h == &Uart::defaultHandler || h == nullptr) {
      isr_ &= std::uint8_t(~bit);
      ++unhandled_;
      continue;
    }
    delivering_ = true;
    h();
    delivering_ = false;
  }
}

}  // namespace kvt::serial
