// Arming and disarming the serial ports, and the receive interrupt handler.
#include "agenda/serial/chip8250.h"
#include "agenda/serial/module.h"

namespace kvt::serial {

using detail::InterruptsOff;
using detail::kNotArmed;
using detail::Port;
using detail::valid;

namespace {

// A set bit in the controller's mask register keeps a line masked. IRQ 4 gives 10h, IRQ 3 gives
// 08h.
std::uint8_t irqBit(const Port& p) { return std::uint8_t(1u << (p.irq & 7)); }

}  // namespace

void ARMPORT(Word port) {
  if (!valid(port)) return;
  Port& p = detail::port(port);
  if (p.armed != kNotArmed) return;
  Uart& u = uart();
  const std::uint8_t lcr = u.in(Word(p.base + kLcr));
  u.ioDelay();
  // With DLAB set, offsets 0 and 1 reach the divisor latch, so the IER write and the RBR read
  // below need it clear.
  u.out(Word(p.base + kLcr), std::uint8_t(lcr & ~kLcrDlab));
  u.in(Word(p.base + kMcr));
  u.ioDelay();
  u.out(Word(p.base + kMcr), p.duplex ? 0x0B : 0x09);  // DTR, OUT2, and RTS in full duplex
  u.in(Word(p.base + kIer));
  u.ioDelay();
  u.out(Word(p.base + kIer), 0x01);  // received data only
  u.in(Word(p.base + kRbr));         // drops a byte left waiting
}

void ARMVECT(Word port, std::span<char> ring) {
  if (!valid(port)) return;
  Port& p = detail::port(port);
  // Hooking twice would save this module's own handler as the previous vector and lose the one
  // found first.
  if (p.saved != nullptr) return;
  Uart& u = uart();
  InterruptsOff off;
  p.armed = port;
  p.start = p.read = p.write = ring.data();
  p.end = ring.data() + (ring.size() < 0xFFFF ? ring.size() : 0xFFFF);
  p.state = 0;
  p.errors = 0;
  u.out(kPicMask, std::uint8_t(u.in(kPicMask) & ~irqBit(p)));
  p.saved = u.vector(p.irq + 8);
  u.setVector(p.irq + 8, &detail::receiveInterrupt);
}

void ARMCOM(Word port, std::span<char> ring) {
  // ARMPORT goes first because ARMVECT sets the armed marker, and ARMPORT returns at once when it
  // finds that set.
  ARMPORT(port);
  ARMVECT(port, ring);
}

void DISARMPORT(Word port) {
  if (!valid(port)) return;
  Port& p = detail::port(port);
  if (p.armed == kNotArmed) return;
  Uart& u = uart();
  InterruptsOff off;
  p.armed = kNotArmed;
  u.out(Word(p.base + kIer), 0x00);
  u.out(Word(p.base + kMcr), 0x00);  // drops DTR, RTS and OUT2
  u.out(Word(p.base + kLsr), 0x60);
  u.out(Word(p.base + kMsr), std::uint8_t(u.in(Word(p.base + kMsr)) & 0xF0));
}

void DISARMVECT(Word port) {
  if (!valid(port)) return;
  Port& p = detail::port(port);
  if (p.saved == nullptr) return;
  Uart& u = uart();
  InterruptsOff off;
  u.out(kPicMask, std::uint8_t(u.in(kPicMask) | irqBit(p)));
  u.setVector(p.irq + 8, p.saved);
  p.saved = nullptr;
}

void DISARMCOM(Word port) {
  DISARMVECT(port);
  DISARMPORT(port);
}

namespace detail {

// Runs with interrupts disabled, on whatever thread the machine delivers on.
void receiveInterrupt() {
  Uart& u = uart();
  // Ports may share a line (0 and 2 both default to IRQ 4), so the handler looks at every armed
  // port and takes at most one byte from each per run.
  for (Port& p : module().ports) {
    if (p.armed == kNotArmed) continue;
    u.in(Word(p.base + kIir));
    const std::uint8_t lsr = u.in(Word(p.base + kLsr));
    if (!(lsr & kLsrDataReady)) continue;
    p.errors |= lsr & 0x0E;
    // The byte is read before the test for room, so even one that is then lost clears data ready.
    const char byte = char(u.in(Word(p.base + kRbr)));
    // In a ring of 4, the fourth unread byte wraps write back onto read with bit 0 set, and the
    // fifth is lost.
    if ((p.write == p.read && (p.state & 1)) || p.start == p.end) {  // full (or no room at all)
      p.state |= 0x02;
      p.errors |= 0x10;
      continue;
    }
    // Plain assignment also clears bit 1, while errors keeps its record of a loss.
    p.state = 1;
    *p.write++ = byte;
    if (p.write == p.end) p.write = p.start;
  }
  u.out(kPicCommand, 0x20);
}

}  // namespace detail
}  // namespace kvt::serial
