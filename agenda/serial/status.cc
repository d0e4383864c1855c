// What the serial routines report: the ring's status, the line and modem status
// registers, a checksum; and the break and the cursor shape.
#include "agenda/serial/chip8250.h"
#include "agenda/serial/module.h"

namespace kvt::serial {

using detail::InterruptsOff;
using detail::Port;
using detail::valid;

// Answers queries about a port and drives two terminal effects. The ring's status comes from the
// port's own fields, read with interrupts disabled because the receive side changes them, while
// line and modem status come straight from the UART's registers. An invalid port gives 0 or no
// action.
std::int32_t COMCHKSUM(std::string_view text) {
  unsigned sum = 0;
  for (char c : text) sum += static_cast<unsigned char>(c);
  return std::int32_t(sum & 0xFF);
}

std::int32_t BUFFERSTATUS(Word port) {
  if (!valid(port)) return 0;
  Port& p = detail::port(port);
  InterruptsOff off;
  std::uint32_t low = 0;
  if (p.errors & 0x01) low |= 0x01;
  if (p.state & 0x01) low |= 0x02;
  if ((p.errors & 0x10) || (p.state & 0x02)) low |= 0x04;
  std::uint32_t waiting = 0;
  // With this bit set, equal pointers mean a full ring, and the wrapped sum then gives its whole
  // size. In a 100-byte ring, read at 90 and write at 10 give 10 + 10 = 20.
  if (p.state & 0x01)
    waiting =
        p.write > p.read ? std::uint32_t(p.write - p.read) : std::uint32_t((p.write - p.start) + (p.end - p.read));
  if (waiting >= std::uint32_t(p.end - p.start) / 2) low |= 0x08;
  // Reading clears the errors, so each is reported once.
  p.errors = 0;
  return std::int32_t((waiting << 16) | low);
}

std::int32_t LINESTATUS(Word port) {
  if (!valid(port)) return 0;
  return uart().in(Word(detail::port(port).base + kLsr));
}

std::int32_t MODEMSTATUS(Word port) {
  if (!valid(port)) return 0;
  return uart().in(Word(detail::port(port).base + kMsr));
}

void INIT_TERM() {
  Uart& u = uart();
  if ((u.equipment() & 0x30) == 0x30) u.setCursorLines(10, 13);  // monochrome adapter, 80 columns
  else u.setCursorLines(6, 7);
}

void ALERT_TERM(Word port, Word ticks) {
  if (!valid(port)) return;
  const Word lcrAt = Word(detail::port(port).base + kLcr);
  Uart& u = uart();
  const std::uint8_t lcr = u.in(lcrAt);
  u.out(lcrAt, std::uint8_t(lcr | kLcrBreak));
  Word start;
  {
    InterruptsOff off;
    start = u.ticks();
  }
  for (;;) {
    Word now;
    {
      InterruptsOff off;
      now = u.ticks();
    }
    // The 16-bit difference survives a wrap of the count: start FFFEh and now 3 give 5.
    if (Word(now - start) >= ticks) break;
    u.idle();
  }
  u.out(lcrAt, std::uint8_t(lcr & ~kLcrBreak));
}

}  // namespace kvt::serial
