// termios2 for the tty-backed UART. The kernel's structure and the glibc one
// share a name, so this file includes only the kernel's headers.
#include "agenda/serial/tty_termios.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>

// Translates between a device's termios2 settings and plain rates and line formats. Each setter
// reads the present settings, changes just the fields it owns and writes the whole structure back,
// so raw mode, rate and format do not undo one another. A failed read returns its errno before
// anything is written. ioctl is declared by hand because the kernel headers supply the request
// numbers but no prototype.
extern "C" int ioctl(int fd, unsigned long request, ...);

namespace kvt::serial::tty {
namespace {

struct Named {
  long rate;
  unsigned constant;
};
constexpr Named kRates[] = {{50, B50},       {75, B75},         {110, B110},      {134, B134},     {150, B150},
                            {200, B200},     {300, B300},       {600, B600},      {1200, B1200},   {1800, B1800},
                            {2400, B2400},   {4800, B4800},     {9600, B9600},    {19200, B19200}, {38400, B38400},
                            {57600, B57600}, {115200, B115200}, {230400, B230400}};

int get(int fd, termios2* t) { return ioctl(fd, TCGETS2, t) == 0 ? 0 : errno; }
int put(int fd, const termios2& t) { return ioctl(fd, TCSETS2, &t) == 0 ? 0 : errno; }

}  // namespace

int makeRaw(int fd) {
  termios2 t;
  if (int e = get(fd, &t)) return e;
  t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
  t.c_oflag &= ~tcflag_t(OPOST);
  t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~tcflag_t(CRTSCTS);
  t.c_cflag |= CREAD | CLOCAL | HUPCL;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return put(fd, t);
}

int speed(int fd, long* bps) {
  termios2 t;
  if (int e = get(fd, &t)) return e;
  const unsigned c = t.c_cflag & CBAUD;
  if (c == B0) {
    *bps = 0;
    return 0;
  }
  // With BOTHER the rate is not in the flag bits but in the numeric field.
  if (c == BOTHER) {
    *bps = long(t.c_ospeed);
    return 0;
  }
  for (const Named& n : kRates)
    if (n.constant == c) {
      *bps = n.rate;
      return 0;
    }
  *bps = long(t.c_ospeed);
  return 0;
}

int setSpeed(int fd, long bps) {
  termios2 t;
  if (int e = get(fd, &t)) return e;
  unsigned constant = BOTHER;
  if (bps == 0) constant = B0;
  for (const Named& n : kRates)
    if (n.rate == bps) constant = n.constant;
  // The input-rate bits are cleared too, which makes input follow the output rate. 9600 is stored
  // as B9600; 3600 has no entry in the table, so it goes in as BOTHER with the number in c_ospeed.
  t.c_cflag = (t.c_cflag & ~tcflag_t(CBAUD | (CBAUD << IBSHIFT))) | constant;
  t.c_ispeed = t.c_ospeed = speed_t(bps);
  return put(fd, t);
}

int format(int fd, LineFormat* f) {
  termios2 t;
  if (int e = get(fd, &t)) return e;
  switch (t.c_cflag & CSIZE) {
    case CS5: f->dataBits = 5; break;
    case CS6: f->dataBits = 6; break;
    case CS7: f->dataBits = 7; break;
    default: f->dataBits = 8; break;
  }
  f->twoStopBits = t.c_cflag & CSTOPB;
  // CMSPAR turns odd parity into mark and even parity into space, so it has to be tested before
  // PARODD is read as odd or even.
  if (!(t.c_cflag & PARENB)) f->parity = 'N';
  else if (t.c_cflag & CMSPAR) f->parity = (t.c_cflag & PARODD) ? 'M' : 'S';
  else f->parity = (t.c_cflag & PARODD) ? 'O' : 'E';
  return 0;
}

int setFormat(int fd, const LineFormat& f) {
  termios2 t;
  if (int e = get(fd, &t)) return e;
  constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag &= ~tcflag_t(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
  // Sizes out of range are clamped before indexing: 9 becomes 8, index 3, CS8.
  t.c_cflag |= sizes[(f.dataBits < 5 ? 5 : f.dataBits > 8 ? 8 : f.dataBits) - 5];
  if (f.twoStopBits) t.c_cflag |= CSTOPB;
  switch (f.parity) {
    case 'E': t.c_cflag |= PARENB; break;
    case 'O': t.c_cflag |= PARENB | PARODD; break;
    case 'M': t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 'S': t.c_cflag |= PARENB | CMSPAR; break;
    // Any other letter means no parity, since PARENB was cleared above.
    default: break;
  }
  return put(fd, t);
}

}  // namespace kvt::serial::tty
