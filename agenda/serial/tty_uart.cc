// The tty-backed machine: 8250 registers over termios, modem-control ioctls and
// a reader thread per open port.
#include "agenda/serial/tty_uart.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "agenda/serial/chip8250.h"
#include "agenda/serial/tty_termios.h"

namespace kvt::serial {
namespace {

// Emulates four 8250 ports on tty devices. A register access finds its device by address, goes
// through the chip model under the device's mutex, and whatever effect the model reports is
// applied to the tty. In the other direction a reader thread per port feeds received bytes into
// the model one at a time and raises the IRQ. openPort publishes a device before its reader
// starts; closePort withdraws it, then stops and joins the reader. Where both locks are needed,
// the interrupt lock comes before the device's mutex.
constexpr std::uint16_t kBases[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr int kIrqs[4] = {4, 3, 4, 3};
constexpr long kClock = 115200;  // the UART's input clock over 16

std::uint8_t lcrOf(const tty::LineFormat& f) {
  std::uint8_t v = std::uint8_t(f.dataBits - 5);
  if (f.twoStopBits) v |= 0x04;
  switch (f.parity) {
    case 'E': v |= 0x18; break;
    case 'O': v |= 0x08; break;
    case 'M': v |= 0x28; break;
    case 'S': v |= 0x38; break;
    default: break;
  }
  return v;
}

// Inverse of lcrOf. 1Ah has low bits 2, so 7 data bits, and 18h, so even parity. Break and latch
// bits are ignored.
tty::LineFormat formatOf(std::uint8_t lcr) {
  tty::LineFormat f;
  f.dataBits = (lcr & 3) + 5;
  f.twoStopBits = lcr & 0x04;
  if (!(lcr & 0x08)) f.parity = 'N';
  else if (lcr & 0x20) f.parity = (lcr & 0x10) ? 'S' : 'M';
  else f.parity = (lcr & 0x10) ? 'E' : 'O';
  return f;
}

// Rounds to the nearest rate: divisor 11 gives 115205 / 11 = 10473, where plain division gives
// 10472. A zero divisor gives 0.
long rateOf(std::uint16_t divisor) { return divisor == 0 ? 0 : (kClock + divisor / 2) / divisor; }

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

struct TtyUart::Device {
  int port = 0;
  std::uint16_t base = 0;
  int irq = 0;
  std::string path;
  int fd = -1;
  int wake = -1;
  std::thread reader;

  std::mutex m;  // everything below; taken after the interrupt lock, never before it
  std::condition_variable rbrFree;
  bool stop = false;
  Chip8250 chip;
  bool pending = false;  // a THR byte the device has not taken yet
  std::uint8_t pendingByte = 0;
  bool hasModemLines = false;
  bool hasLsrQuery = true;
  // What the tty was last told, so that a register write issues an ioctl only for a real change.
  // While DTR is off, appliedDivisor holds the rate to restore, not the one in force.
  std::uint16_t appliedDivisor = 0;
  std::uint8_t appliedFormat = 0;
  bool appliedBreak = false;
  bool appliedDtr = false;

  // Counts ten bits to a character: at 9600 that is 1041 microseconds.
  long characterMicros() const {
    long rate = rateOf(chip.divisor());
    return rate > 0 ? 10'000'000 / rate : 1000;
  }
};

TtyUart::TtyUart() : TtyUart(std::array<std::string, 4>{}) {}

TtyUart::TtyUart(std::array<std::string, 4> devices) : paths_(std::move(devices)), startNs_(nowNs()) {}

TtyUart::~TtyUart() {
  for (int p = 0; p < 4; ++p) closePort(p);
}

std::string TtyUart::settingOf(int port) {
  const std::string name = "KVT_COM" + std::to_string(port + 1);
  const char* v = std::getenv(name.c_str());
  return v && *v ? std::string(v) : "/dev/ttyS" + std::to_string(port);
}

void TtyUart::setMonitor(Monitor m) { monitor_ = std::move(m); }

Status TtyUart::openPort(int port) {
  if (port < 0 || port > 3) return Status(kIoError, "no serial port " + std::to_string(port + 1));
  closePort(port);
  auto d = std::make_unique<Device>();
  d->port = port;
  d->base = kBases[port];
  d->irq = kIrqs[port];
  d->path = paths_[std::size_t(port)].empty() ? settingOf(port) : paths_[std::size_t(port)];
  const std::string who = "COM" + std::to_string(port + 1) + " (" + d->path + ")";
  auto fail = [&](int code, const std::string& why) {
    if (d->fd >= 0) ::close(d->fd);
    return Status(code, who + ": " + why);
  };
  // O_NONBLOCK keeps open from waiting for carrier and lets a write return EAGAIN, which flush()
  // takes as "not taken yet".
  d->fd = ::open(d->path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (d->fd < 0) {
    const int e = errno;
    return fail(e == ENOENT ? kFileNotFound : e == EACCES || e == EPERM ? kAccessDenied : kIoError, std::strerror(e));
  }
  if (!::isatty(d->fd)) return fail(kBadFile, "not a serial device");
  if (int e = tty::makeRaw(d->fd)) return fail(kIoError, std::strerror(e));
  ::ioctl(d->fd, TIOCEXCL);
  ::tcflush(d->fd, TCIFLUSH);  // a UART starts with nothing received
  long bps = 0;
  tty::LineFormat f;
  if (int e = tty::speed(d->fd, &bps); e || (e = tty::format(d->fd, &f))) return fail(kIoError, std::strerror(e));
  int lines = 0;
  d->hasModemLines = ::ioctl(d->fd, TIOCMGET, &lines) == 0;
  // A device left at B0 (DTR dropped) has no rate to show: the divisor is the
  // one the port had when it was last closed, as a UART keeps its latch.
  const std::uint16_t divisor =
      bps > 0 ? std::uint16_t(kClock / bps > 0 ? kClock / bps : 1) : lastDivisor_[std::size_t(port)];
  std::uint8_t mcr = 0;
  if (d->hasModemLines) mcr = std::uint8_t(((lines & TIOCM_DTR) ? kMcrDtr : 0) | ((lines & TIOCM_RTS) ? kMcrRts : 0));
  else if (bps > 0) mcr = kMcrDtr | kMcrRts;
  d->chip.reset(divisor, lcrOf(f), mcr);
  d->appliedDivisor = divisor;
  d->appliedFormat = lcrOf(f);
  d->appliedDtr = mcr & kMcrDtr;
  d->wake = ::eventfd(0, EFD_CLOEXEC);
  if (d->wake < 0) return fail(kIoError, std::strerror(errno));
  // The reference stays good after the move below, which hands over the pointer and leaves the
  // Device where it is.
  Device& dev = *d;
  asDevice([&] { devices_[std::size_t(port)] = std::move(d); });
  dev.reader = std::thread([this, &dev] { receiveLoop(dev); });
  return Status::OK();
}

void TtyUart::closePort(int port) {
  if (port < 0 || port > 3) return;
  std::unique_ptr<Device> d;
  // Only the withdrawal is done under the interrupt lock. The join below must run without it,
  // because the reader may be waiting for that lock to deliver a byte.
  asDevice([&] { d = std::move(devices_[std::size_t(port)]); });
  if (!d) return;
  {
    std::lock_guard<std::mutex> g(d->m);
    d->stop = true;
  }
  // The reader can be blocked in two places: waiting for RBR to be read, or in poll(). The notify
  // ends the first, the eventfd write the second.
  d->rbrFree.notify_all();
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(d->wake, &one, sizeof one);
  if (d->reader.joinable()) d->reader.join();
  lastDivisor_[std::size_t(port)] = d->chip.divisor() ? d->chip.divisor() : d->appliedDivisor;
  ::ioctl(d->fd, TIOCNXCL);
  ::close(d->fd);
  ::close(d->wake);
}

std::uint16_t TtyUart::ticks() {
  const __int128 ns = nowNs() - startNs_;
  // The product needs 128 bits: in 64 it would overflow after about two hours. One second gives 18
  // ticks, and the 16-bit result wraps about once an hour.
  return std::uint16_t(ns * 1193182 / (__int128(65536) * 1'000'000'000));
}

void TtyUart::idle() {
  std::unique_lock<std::mutex> l(idleLock_);
  // Comparing counts catches a byte that arrived between the caller's last look and this call; the
  // wait then returns at once.
  idleWake_.wait_for(l, std::chrono::milliseconds(1), [&] { return interrupts_ != seen_; });
  seen_ = interrupts_;
}

// Null means either that no port has this address or that its port is closed.
TtyUart::Device* TtyUart::deviceAt(std::uint16_t address, int* offset) {
  for (std::size_t p = 0; p < 4; ++p)
    if (address >= kBases[p] && address < kBases[p] + 8) {
      *offset = address - kBases[p];
      return devices_[p].get();
    }
  return nullptr;
}

namespace {

// Hands a byte left in the holding register to the device; true when it took it
// (or the line is gone and the byte with it).
bool flush(int fd, bool& pending, std::uint8_t byte) {
  if (!pending) return true;
  ssize_t n = ::write(fd, &byte, 1);
  if (n == 1 || (n < 0 && errno != EAGAIN && errno != EINTR)) pending = false;
  return !pending;
}

}  // namespace

std::uint8_t TtyUart::readRegister(std::uint16_t address) {
  int off = 0;
  Device* d = deviceAt(address, &off);
  if (!d) return 0xFF;
  std::unique_lock<std::mutex> l(d->m);
  const bool mayWait = !ownedHere();  // never in a handler or with interrupts disabled
  if (off == kLsr) {
    auto drained = [&] {
      if (d->hasLsrQuery) {
        unsigned int lsr = 0;
        if (::ioctl(d->fd, TIOCSERGETLSR, &lsr) == 0) return (lsr & TIOCSER_TEMT) != 0;
        d->hasLsrQuery = false;
      }
      int queued = 0;
      // A failed query counts as empty, so a sender polling for an empty transmitter does not loop
      // forever.
      return ::ioctl(d->fd, TIOCOUTQ, &queued) != 0 || queued == 0;
    };
    const std::uint8_t held = d->pendingByte;
    bool sent = flush(d->fd, d->pending, held);
    bool empty = sent && drained();
    if (!empty && mayWait) {
      const long micros = d->characterMicros();
      // The mutex is released for the wait so that the reader can go on delivering received bytes.
      l.unlock();
      if (!sent) {
        pollfd p{d->fd, POLLOUT, 0};
        ::poll(&p, 1, int(micros / 1000) + 1);
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(micros));
      }
      l.lock();
      sent = flush(d->fd, d->pending, held);
      empty = sent && drained();
    }
    d->chip.transmitter(sent, empty);
  } else if (off == kMsr) {
    // Without modem lines CTS must read as on, or a sender that waits for it would never go on.
    std::uint8_t high = kMsrCts | kMsrDsr | kMsrDcd;
    int lines = 0;
    if (d->hasModemLines && ::ioctl(d->fd, TIOCMGET, &lines) == 0)
      high = std::uint8_t(((lines & TIOCM_CTS) ? kMsrCts : 0) | ((lines & TIOCM_DSR) ? kMsrDsr : 0) |
                          ((lines & TIOCM_RNG) ? kMsrRi : 0) | ((lines & TIOCM_CAR) ? kMsrDcd : 0));
    d->chip.modemLines(high);
  }
  const bool wasReady = d->chip.dataReady();
  const std::uint8_t v = d->chip.read(off);
  if (wasReady && !d->chip.dataReady()) d->rbrFree.notify_one();
  return v;
}

void TtyUart::writeRegister(std::uint16_t address, std::uint8_t value) {
  int off = 0;
  Device* d = deviceAt(address, &off);
  if (!d) return;
  bool rise;
  {
    std::lock_guard<std::mutex> g(d->m);
    const bool before = d->chip.intr();
    const std::uint8_t mcrBefore = d->chip.mcr();
    switch (d->chip.write(off, value)) {
      case Chip8250::Effect::Transmit:
        if (d->pending && !flush(d->fd, d->pending, d->pendingByte)) {
          pollfd p{d->fd, POLLOUT, 0};
          ::poll(&p, 1, int(d->characterMicros() / 1000) + 1);
          flush(d->fd, d->pending, d->pendingByte);  // a byte still held is overwritten, as in the chip
        }
        d->pendingByte = value;
        d->pending = true;
        flush(d->fd, d->pending, value);
        // Runs with the device's mutex held, so the monitor must not access this port's registers.
        if (monitor_) monitor_(d->port, true, char(value));
        break;
      case Chip8250::Effect::LineControl: {
        const std::uint8_t lcr = d->chip.lcr();
        const bool brk = lcr & kLcrBreak;
        if (brk != d->appliedBreak) {
          ::ioctl(d->fd, brk ? TIOCSBRK : TIOCCBRK);
          d->appliedBreak = brk;
        }
        if (lcr & kLcrDlab) break;  // rate and format take effect when the latch is closed
        // With DTR off the tty has to stay at B0, so a new divisor is only recorded here and takes
        // effect when DTR comes on.
        if (d->chip.divisor() != d->appliedDivisor && d->appliedDtr) tty::setSpeed(d->fd, rateOf(d->chip.divisor()));
        d->appliedDivisor = d->chip.divisor();
        if ((lcr & 0x3F) != d->appliedFormat) tty::setFormat(d->fd, formatOf(lcr));
        d->appliedFormat = lcr & 0x3F;
        break;
      }
      case Chip8250::Effect::ModemControl: {
        const std::uint8_t mcr = d->chip.mcr();
        const bool dtr = mcr & kMcrDtr;
        if (dtr != d->appliedDtr) {
          // The rate goes first because B0 can drop RTS as well; the lines are then written from
          // MCR, which restores an RTS that should stay on.
          tty::setSpeed(d->fd, dtr ? rateOf(d->appliedDivisor) : 0);
          d->appliedDtr = dtr;
        }
        if (d->hasModemLines && (mcr ^ mcrBefore) & (kMcrDtr | kMcrRts)) {
          int lines = 0;
          if (::ioctl(d->fd, TIOCMGET, &lines) == 0) {
            lines = (lines & ~(TIOCM_DTR | TIOCM_RTS)) | (dtr ? TIOCM_DTR : 0) | ((mcr & kMcrRts) ? TIOCM_RTS : 0);
            ::ioctl(d->fd, TIOCMSET, &lines);
          }
        }
        break;
      }
      case Chip8250::Effect::Divisor:
      case Chip8250::Effect::None: break;
    }
    rise = !before && d->chip.intr();
  }
  // Raised after the mutex is released: the handler may run inside this call, and its register
  // accesses lock that mutex again.
  if (rise) raise(d->irq);
}

void TtyUart::receiveLoop(Device& d) {
  char buf[512];
  for (;;) {
    pollfd p[2] = {{d.fd, POLLIN, 0}, {d.wake, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[1].revents) return;
    if (p[0].revents & POLLIN) {
      const ssize_t n = ::read(d.fd, buf, sizeof buf);
      if (n > 0) {
        // Each call blocks until RBR is free, so the rest of the buffer waits here. Once stop is
        // set the calls return at once and the remaining bytes are dropped.
        for (ssize_t i = 0; i < n; ++i) deliverByte(d, buf[i]);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    }
    break;  // hung up (the far end of a pseudo-terminal closed) or failed: nothing more comes
  }
  // Waits for closePort alone, since polling a hung-up device would return at once, over and over.
  pollfd w{d.wake, POLLIN, 0};
  while (::poll(&w, 1, -1) < 0 && errno == EINTR) {
  }
}

void TtyUart::deliverByte(Device& d, char byte) {
  {
    std::unique_lock<std::mutex> l(d.m);
    // Waits without the interrupt lock, which a handler or the program may need in order to read
    // RBR. It stays free afterwards, because only this thread fills it.
    d.rbrFree.wait(l, [&] { return d.stop || !d.chip.dataReady(); });
    if (d.stop) return;
  }
  if (monitor_) monitor_(d.port, false, byte);
  asDevice([&] {
    bool rise;
    {
      std::lock_guard<std::mutex> g(d.m);
      const bool before = d.chip.intr();
      d.chip.receive(std::uint8_t(byte));
      rise = !before && d.chip.intr();
    }
    // Only latches the request; the handler runs when asDevice delivers, with the device's mutex
    // already released.
    if (rise) raise(d.irq);
  });
  {
    std::lock_guard<std::mutex> g(idleLock_);
    ++interrupts_;
  }
  idleWake_.notify_one();
}

}  // namespace kvt::serial
