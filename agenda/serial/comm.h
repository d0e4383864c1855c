// The agenda program's serial-port routines: interrupt-driven reception into one
// ring buffer per port, synchronous sending by polling, for the four ports COM1
// to COM4 of 8250-compatible UARTs. They reach the hardware through the
// installed machine (uart.h) only.
//
// Calling conventions (those of the program's procedures):
//  1. Ports are numbered 0 (COM1) to 3 (COM4). Every routine given another port
//     does nothing; BUFFERSTATUS, LINESTATUS and MODEMSTATUS then return 0.
//     Numeric arguments are 16-bit words (a port of -1 is FFFFh, not a port).
//  2. A text argument is the whole declared area, trailing blanks included.
//  3. No routine reports an error: failures show only through BUFFERSTATUS,
//     LINESTATUS and MODEMSTATUS.
//  4. The ring buffer given to ARMCOM or ARMVECT belongs to the caller; the
//     routines only record where it lies. REQUIRES: it stays valid, and is used
//     for nothing else, until the port is disarmed; at most 65535 bytes.
//  5. RECVBLOCK and SENDBLOCK take at most the area's length, whatever count
//     says.
//  6. Expected order: configure (SETIRQ, SETPORT, SETDUPLEX, SETCOMTIME) before
//     arming; ARMCOM; USECOM before any transfer; SETCOM before relying on the
//     rate and the time-out; transfers; DISARMCOM before the ring goes away.
//     Ports that share an IRQ line are disarmed in the reverse order of arming,
//     so that the vector found by the first one armed is the one put back last.
//
// Defaults (the module's state at program start, and after reset()):
//   IRQ 4 / 3 / 4 / 3, base 3F8h / 2F8h / 3E8h / 2E8h, full duplex, time-outs in
//   seconds, a receive time-out of 18 ticks, no port armed, no vector hooked,
//   current port 0.
//
// Buffer state: bit 0 unread bytes in the ring; bit 1 the last received byte was
// lost to a full ring. Error flags: bit 0 a receive wait timed out; bits 1-3 the
// overrun, parity and framing bits of LSR, accumulated; bit 4 a byte was lost to
// a full ring. The ring is full when its write position meets the read position
// with buffer-state bit 0 set.
//
// A receive that finds the ring empty waits for a byte at most the port's
// time-out, counted in clock ticks; when it times out it sets error-flag bit 0
// and returns with what it has. While that flag is set (until BUFFERSTATUS,
// CLEARCOM or arming clears it) every receive that finds the ring empty returns
// as soon as its wait ends, taking nothing, even when a byte came in meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "agenda/serial/uart.h"

namespace kvt::serial {

using Word = std::uint16_t;

// The machine the routines use. Without an installed one, the tty-backed machine
// (tty_uart.h) is made on first use.
Uart& uart();
// Installs a machine (nullptr: none, so the next use makes the tty-backed one).
// REQUIRES: no port armed.
void install(std::unique_ptr<Uart> machine);
// Puts the module back to its defaults. REQUIRES: no port armed.
void reset();
// The module's receive interrupt handler: the vector ARMVECT hooks.
Handler receiveHandler();

// Configuration.
void SETIRQ(Word irq1, Word irq2, Word irq3, Word irq4);       // 1 < v < 8 taken
void SETPORT(Word base1, Word base2, Word base3, Word base4);  // non-zero taken
void SETDUPLEX(Word port, Word flag);                          // 0: half duplex
void SETCOMTIME(Word port, Word flag);                         // 0: time-outs in ticks
void USECOM(Word port);                                        // the current port of the transfers

// Arming: the UART made ready for interrupt-driven reception, the ring taken,
// the IRQ vector hooked and unmasked; and back.
void ARMCOM(Word port, std::span<char> ring);
void ARMPORT(Word port);
void ARMVECT(Word port, std::span<char> ring);
void DISARMCOM(Word port);
void DISARMPORT(Word port);
void DISARMVECT(Word port);

// Rate (one of 50 to 38400 of the rate table), parity 0 none / 1 even / 2 odd,
// stop bits 0 or 1 one / 2 two, data bits 7 or 8, receive time-out (seconds or
// ticks, see SETCOMTIME; seconds at most 59). The time-out is always taken. An
// argument outside its range leaves the UART as it was: nothing is written.
// The divisor latch is open only with interrupts disabled.
void SETCOM(Word rate, Word parity, Word stopBits, Word dataBits, Word timeout, Word port);
// Empties the port's ring and clears its buffer state and error flags.
void CLEARCOM(Word port);

// Transfers on the current port.
void RECVBLOCK(std::span<char> destination, Word count);
void RECVLINE(std::span<char> destination, std::string_view terminator);
void SENDBLOCK(std::string_view source, Word count);
void SENDLINE(std::string_view source, std::string_view terminator);

// The sum of the text's bytes modulo 256.
std::int32_t COMCHKSUM(std::string_view text);
// Low word: bit 0 a wait timed out, bit 1 data waiting, bit 2 bytes were lost,
// bit 3 at least half the ring waiting; high word: the bytes waiting. Clears the
// error flags (not the buffer state).
std::int32_t BUFFERSTATUS(Word port);
std::int32_t LINESTATUS(Word port);   // LSR as read now
std::int32_t MODEMSTATUS(Word port);  // MSR as read now

// The normal text-mode cursor shape for the display adapter.
void INIT_TERM();
// A break on the line for the given number of clock ticks.
void ALERT_TERM(Word port, Word ticks);

}  // namespace kvt::serial
