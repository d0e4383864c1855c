// COMM1: dialing a contact's number through the modem.
#include <string>

#include "agenda/dial.h"
#include "agenda/dial_number.h"
#include "agenda/serial/comm.h"
#include "runtime/screen/console.h"
#include "runtime/screen/window.h"
#include "shared/look.h"
#include "shared/records/comm_set.h"

namespace kvt::agd {
namespace {

using serial::Word;

// A setting's text as a number, as the program's conversion reads it: leading
// blanks, then digits; anything else ends it. Taken as a 16-bit word.
Word wordOf(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  unsigned v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + unsigned(text[i] - '0');
  return Word(v);
}

// The record at position 1 of COMM.SET, read afresh (the file opened again
// when an earlier dial has closed it).
Status readSettings(CommSet* cs) {
  if (!COMM_SET.isOpen())
    if (Status s = COMM_SET.open("COMM.SET"); !s) return s;
  return COMM_SET.readRecord(CommSet::layout(), cs);
}

void tell(const std::string& what) {
  look::notice(what + " - Press any key");
  COMM_SET.close();
}

// The modem port's device while COMM1 uses it; should COMM1 be unwound
// (by the restart point), the port is disarmed first, so that no interrupt
// finds the ring after it.
class PortInUse {
 public:
  explicit PortInUse(Word port) : port_(port) {}
  ~PortInUse() {
    if (armed_) {
      serial::DISARMCOM(port_);
      serial::CLEARCOM(port_);
    }
    release();
  }
  PortInUse(const PortInUse&) = delete;
  PortInUse& operator=(const PortInUse&) = delete;
  void armed() { armed_ = true; }
  void disarmed() { armed_ = false; }
  void release() {
    if (port_ < 4 && !released_) serial::uart().closePort(port_);
    released_ = true;
  }

 private:
  Word port_;
  bool armed_ = false;
  bool released_ = false;
};

}  // namespace

Status openCommSet() {
  Status s = COMM_SET.open("COMM.SET");
  if (s.code() == kFileNotFound) {
    if (s = COMM_SET.create("COMM.SET"); !s) return s;
    COMM_SET.close();
    s = COMM_SET.open("COMM.SET");
  }
  return s;
}

bool dialable(const Decimal<11, 0>& phone) { return phone.toString().size() >= 3; }

void COMM1() {
  // The receive ring of the modem port. It outlives every arming; a response
  // is read 20 bytes at most at a time.
  static char ring[1024];
  const Str<3> escape("+++");
  const Str<5> hangUp("ATH0\r");
  const Str<11> setUp("ATE0 V1 X1\r");
  Str<20> number;
  Str<20> response;
  Str<60> message;

  CommSet cs;
  if (Status s = readSettings(&cs); !s) return tell(s.text());
  if (cs.BAUD_RATE.blank() && cs.COM_PORT.blank() && cs.AREA_CODE.blank() && cs.DIAL_PREFIX.blank())
    return tell("No modem settings in COMM.SET");
  const Word port = Word(wordOf(cs.COM_PORT.view()) - 1);
  const Word rate = wordOf(cs.BAUD_RATE.view());
  if (port < 4)
    if (Status s = serial::uart().openPort(port); !s) return tell(s.text());
  PortInUse device(port);

  Window line(24, 1, 1, Screen::kCols, attrs::Message);
  Screen& scr = screen();
  scr.text(24, 30, " Press any key to Dial ", attrs::Message);

  serial::ARMCOM(port, ring);
  device.armed();
  serial::CLEARCOM(port);
  serial::USECOM(port);
  serial::SENDLINE(setUp.view(), "\r");

  for (;;) {
    const Key key = console::waitKey();
    scr.blank(24, 20, 1, 40);
    number = numberShown(DIAL_PHONE, cs.AREA_CODE);
    message = "Dialing " + std::string(DIAL_NAME.trimmed()) + " at: " + std::string(number.trimmed());
    const int length = int(message.trimmed().size());
    scr.text(24, 41 - length / 2, std::string(message.trimmed()) + " ", attrs::Message);
    console::present();  // seen while the modem is dialling
    number = numberDialled(cs.DIAL_PREFIX, number);
    serial::SENDLINE("ATDT" + std::string(number.trimmed()) + "\r", "\r");
    response.clear();
    serial::SETCOM(rate, 0, 1, 8, 10, port);
    serial::RECVLINE(response.v, "CONNECT");
    serial::SETCOM(rate, 0, 1, 8, 1, port);
    serial::RECVLINE(response.v, "\r\n");
    if (key == Key::Esc) break;
  }

  serial::SENDBLOCK(escape.view(), 3);
  serial::SENDBLOCK(hangUp.view(), 5);
  serial::DISARMCOM(port);
  serial::CLEARCOM(port);
  device.disarmed();
  device.release();
  scr.blank(24, 10, 1, 60);
  COMM_SET.close();
}

}  // namespace kvt::agd
