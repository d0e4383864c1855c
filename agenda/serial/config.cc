// Configuration of the serial ports: IRQ lines, base addresses, duplex, the
// unit of the time-out, the current port, the rate and line format, and the
// emptying of a ring.
#include "agenda/serial/chip8250.h"
#include "agenda/serial/module.h"

namespace kvt::serial {

using detail::InterruptsOff;
using detail::Port;
using detail::valid;

void SETIRQ(Word irq1, Word irq2, Word irq3, Word irq4) {
  const Word irqs[4] = {irq1, irq2, irq3, irq4};
  for (Word p = 0; p < 4; ++p)
    if (irqs[p] > 1 && irqs[p] < 8) detail::port(p).irq = irqs[p];
}

void SETPORT(Word base1, Word base2, Word base3, Word base4) {
  const Word bases[4] = {base1, base2, base3, base4};
  InterruptsOff off;  // the handler reads the addresses of armed ports
  for (Word p = 0; p < 4; ++p)
    if (bases[p] != 0) detail::port(p).base = bases[p];
}

void SETDUPLEX(Word port, Word flag) {
  if (valid(port)) detail::port(port).duplex = flag;
}

void SETCOMTIME(Word port, Word flag) {
  if (valid(port)) detail::port(port).secondsUnit = flag;
}

void USECOM(Word port) {
  if (valid(port)) detail::module().current = port;
}

namespace {

struct RateDivisor {
  Word rate, divisor;
};
// Looked up by exact match, in this order.
constexpr RateDivisor kRates[] = {{38400, 3}, {19200, 6},  {9600, 12}, {7200, 16}, {4800, 24}, {3600, 32},
                                  {2400, 48}, {2000, 58},  {1800, 64}, {1200, 96}, {600, 192}, {300, 384},
                                  {150, 768}, {110, 1047}, {75, 1536}, {50, 2304}};

Word ticksOf(Word timeout, bool seconds) {
  if (!seconds) return timeout;
  const Word t = timeout < 59 ? timeout : 59;
  return Word(18 * t + t / 5 + (t % 5 > 2 ? 1 : 0));
}

}  // namespace

void SETCOM(Word rate, Word parity, Word stopBits, Word dataBits, Word timeout, Word port) {
  if (!valid(port)) return;
  Port& p = detail::port(port);
  p.timeout = ticksOf(timeout, p.secondsUnit != 0);
  // Every argument is checked before the first register write, so that a
  // rejected one leaves the UART's rate, format and divisor-latch bit as they were.
  const RateDivisor* found = nullptr;
  for (const RateDivisor& r : kRates)
    if (r.rate == rate) {
      found = &r;
      break;
    }
  if (!found || (dataBits != 7 && dataBits != 8) || stopBits > 2 || parity > 2) return;
  std::uint8_t lcr = std::uint8_t(dataBits - 5);
  if (stopBits == 2) lcr |= 0x04;
  if (parity == 1) lcr |= 0x18;
  if (parity == 2) lcr |= 0x08;
  Uart& u = uart();
  // While the divisor latch is open, offset 0 is DLL: a receive interrupt then
  // would read the divisor for a byte. So the latch is opened and closed with
  // interrupts disabled.
  InterruptsOff off;
  u.out(Word(p.base + kLcr), kLcrDlab);
  u.out(Word(p.base + 0), std::uint8_t(found->divisor & 0xFF));
  u.out(Word(p.base + 1), std::uint8_t(found->divisor >> 8));
  u.out(Word(p.base + kLcr), lcr);
}

void CLEARCOM(Word port) {
  if (!valid(port)) return;
  Port& p = detail::port(port);
  InterruptsOff off;
  p.read = p.write = p.start;
  p.state = 0;
  p.errors = 0;
}

}  // namespace kvt::serial
