// The serial routines' state and their machine.
#include "agenda/serial/module.h"

#include "agenda/serial/tty_uart.h"

namespace kvt::serial {
namespace {

std::unique_ptr<Uart>& installed() {
  static std::unique_ptr<Uart> machine;
  return machine;
}

}  // namespace

namespace detail {

Module& module() {
  static Module m;
  return m;
}

}  // namespace detail

Uart& uart() {
  std::unique_ptr<Uart>& m = installed();
  // The test runs on every call, so a machine is made again after install(nullptr).
  if (!m) m = std::make_unique<TtyUart>();
  return *m;
}

// The machine replaced here is destroyed, so references obtained from uart() must not outlive this
// call.
void install(std::unique_ptr<Uart> machine) { installed() = std::move(machine); }

// Only ports and current port are reset; the installed machine stays.
void reset() { detail::module() = detail::Module(); }

Handler receiveHandler() { return &detail::receiveInterrupt; }

}  // namespace kvt::serial
