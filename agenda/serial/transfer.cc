// Receiving from the ring and sending by polling, on the current port.
#include <algorithm>
#include <cstring>

#include "agenda/serial/chip8250.h"
#include "agenda/serial/module.h"

namespace kvt::serial {

using detail::InterruptsOff;
using detail::Port;

namespace detail {

bool takeByte(Port& p, char* out) {
  Uart& u = uart();
  bool empty;
  {
    InterruptsOff off;
    empty = !(p.state & 1);
  }
  if (empty) {
    Word start;
    {
      InterruptsOff off;
      start = u.ticks();
    }
    for (;;) {
      {
        InterruptsOff off;
        if (p.state & 1) break;
        if (Word(u.ticks() - start) >= p.timeout) {
          p.errors |= 1;
          break;
        }
      }
      u.idle();
    }
    InterruptsOff off;
    if (p.errors & 1) return false;
  }
  // The handler writes only at the write position, which is not the read
  // position while bytes are waiting and the ring is not full; when it is full
  // the handler drops bytes. So the byte can be read without the lock.
  *out = *p.read;
  InterruptsOff off;
  if (++p.read == p.end) p.read = p.start;
  if (p.read == p.write) p.state = 0;
  return true;
}

void sendByte(Port& p, char byte, bool drain) {
  Uart& u = uart();
  if (!p.duplex)
    while (!(u.in(Word(p.base + kMsr)) & kMsrCts)) u.idle();
  u.out(Word(p.base + 0), std::uint8_t(byte));
  if (drain)
    while ((u.in(Word(p.base + kLsr)) & (kLsrThre | kLsrTemt)) != (kLsrThre | kLsrTemt)) u.idle();
}

}  // namespace detail

namespace {

Port& current() { return detail::port(detail::module().current); }

void rts(Port& p, bool on) { uart().out(Word(p.base + kMcr), on ? 0x0B : 0x09); }

}  // namespace

void RECVBLOCK(std::span<char> destination, Word count) {
  Port& p = current();
  const std::size_t n = std::min<std::size_t>(count, destination.size());
  for (std::size_t i = 0; i < n; ++i)
    if (!detail::takeByte(p, &destination[i])) return;
}

void RECVLINE(std::span<char> destination, std::string_view terminator) {
  Port& p = current();
  const std::size_t t = terminator.size();
  for (std::size_t n = 0; n < destination.size();) {
    if (!detail::takeByte(p, &destination[n])) return;
    ++n;
    if (n >= t && std::memcmp(destination.data() + n - t, terminator.data(), t) == 0) return;
  }
}

void SENDBLOCK(std::string_view source, Word count) {
  if (count == 0) return;
  Port& p = current();
  const std::size_t n = std::min<std::size_t>(count, source.size());
  if (!p.duplex) rts(p, true);
  for (std::size_t i = 0; i < n; ++i) detail::sendByte(p, source[i], true);
  if (!p.duplex) rts(p, false);
}

void SENDLINE(std::string_view source, std::string_view terminator) {
  Port& p = current();
  const std::size_t t = terminator.size();
  if (!p.duplex) rts(p, true);
  for (std::size_t i = 0; i < source.size(); ++i) {
    const std::size_t sent = i + 1;
    const bool completes = sent >= t && source.substr(sent - t, t) == terminator;
    detail::sendByte(p, source[i], !completes);
    if (completes) break;
  }
  if (!p.duplex) rts(p, false);
}

}  // namespace kvt::serial
