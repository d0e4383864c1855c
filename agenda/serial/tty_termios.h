// The terminal settings the tty-backed UART gives a serial device, through the
// kernel's own termios (termios2), which carries any bit rate: the rates of the
// routines' table that have no B constant (2000, 3600, 7200) are set as they are.
// Every function returns 0 or the errno of the failing call.
#pragma once

namespace kvt::serial::tty {

struct LineFormat {
  int dataBits = 8;  // 5 to 8
  bool twoStopBits = false;
  char parity = 'N';  // N none, E even, O odd, M mark, S space
  bool operator==(const LineFormat&) const = default;
};

// Raw bytes both ways: no echo, no line editing, no translation, no flow
// control, modem-control lines ignored for reading (CLOCAL), DTR dropped when
// the last descriptor closes (HUPCL), reads return what has come (VMIN 1).
int makeRaw(int fd);
// The output rate in bits per second; 0 when the device is at B0 (DTR dropped).
int speed(int fd, long* bitsPerSecond);
// Input and output rate; 0 sets B0, which drops DTR (and RTS) on a serial port.
int setSpeed(int fd, long bitsPerSecond);
int format(int fd, LineFormat* f);
int setFormat(int fd, const LineFormat& f);

}  // namespace kvt::serial::tty
