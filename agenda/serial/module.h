// Inside the serial routines: the per-port tables, the module-wide current port,
// and the helpers the routine files share. Not for callers of comm.h.
//
// Invariants:
//  1. The receive handler writes a ring's write position, its buffer state and
//     its error flags; the routines write the read position and clear the state
//     and flags. Every routine's access to what the handler writes or reads (the
//     ring, the state, the flags, the armed marker and the base address) is made
//     with interrupts disabled, so the handler never sees half a change, and on
//     the tty machine no two threads touch them at once.
//  2. A port's saved vector is null exactly when its vector is not hooked.
//  3. While a port is armed, start <= read, write < end, and the ring's bytes
//     between read and write (wrapping at end) are the unread ones.
#pragma once

#include <cstdint>

#include "agenda/serial/comm.h"

namespace kvt::serial::detail {

inline constexpr Word kNotArmed = 0xFFFF;

struct Port {
  Word irq;
  Word base;
  Word duplex = 1;
  Word secondsUnit = 1;
  Word timeout = 18;  // ticks
  Word armed = kNotArmed;
  Handler saved = nullptr;
  char* start = nullptr;
  char* end = nullptr;
  char* read = nullptr;
  char* write = nullptr;
  Word state = 0;
  Word errors = 0;
};

struct Module {
  Port ports[4] = {{4, 0x3F8}, {3, 0x2F8}, {4, 0x3E8}, {3, 0x2E8}};
  Word current = 0;
};

Module& module();
inline bool valid(Word port) { return port < 4; }
inline Port& port(Word p) { return module().ports[p]; }

// Interrupts disabled for a scope.
class InterruptsOff {
 public:
  InterruptsOff() : u_(uart()) { u_.disableInterrupts(); }
  ~InterruptsOff() { u_.enableInterrupts(); }
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;

 private:
  Uart& u_;
};

// The module's receive interrupt handler.
void receiveInterrupt();

// Takes the next received byte of the port into *out, waiting for one when the
// ring is empty. False when the wait timed out now or had before (error-flag
// bit 0 set): nothing is taken then.
bool takeByte(Port& p, char* out);

// Sends one byte on the port: CTS awaited in half duplex, THR written, and then,
// when drain is true, the transmitter awaited.
void sendByte(Port& p, char byte, bool drain);

}  // namespace kvt::serial::detail
