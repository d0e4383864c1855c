// The 8250 register file.
#include "agenda/serial/chip8250.h"

namespace kvt::serial {

std::uint8_t Chip8250::read(int offset) {
  const bool dlab = lcr_ & kLcrDlab;
  switch (offset) {
    case kRbr:
      if (dlab) return dll_;
      // Only the flag is cleared; rbr_ keeps its value, so a second read returns the same byte.
      lsr_ &= std::uint8_t(~kLsrDataReady);
      return rbr_;
    case kIer: return dlab ? dlm_ : ier_;
    case kIir: return (ier_ & 1) && (lsr_ & kLsrDataReady) ? 0x04 : 0x01;  // received data, or none pending
    case kLcr: return lcr_;
    case kMcr: return mcr_;
    case kLsr: {
      std::uint8_t v = lsr_;
      // The caller gets the error bits as they stood before this clearing, so each is seen by one
      // read only.
      lsr_ &= std::uint8_t(~kLsrErrors);
      return v;
    }
    case kMsr: {
      std::uint8_t v = msr_;
      msr_ &= 0xF0;
      return v;
    }
    case 7: return scr_;
    default: return 0xFF;
  }
}

Chip8250::Effect Chip8250::write(int offset, std::uint8_t value) {
  const bool dlab = lcr_ & kLcrDlab;
  switch (offset) {
    case kRbr:
      // A divisor byte never reaches thr_, and the owner is not told to transmit it.
      if (dlab) {
        dll_ = value;
        return Effect::Divisor;
      }
      thr_ = value;
      return Effect::Transmit;
    case kIer:
      if (dlab) {
        dlm_ = value;
        return Effect::Divisor;
      }
      ier_ = value & 0x0F;
      return Effect::None;
    case kLcr: lcr_ = value; return Effect::LineControl;
    case kMcr: mcr_ = value & 0x1F; return Effect::ModemControl;
    case 7: scr_ = value; return Effect::None;
    default: return Effect::None;  // IIR (no FIFO), LSR and MSR take no writes
  }
}

void Chip8250::receive(std::uint8_t byte, std::uint8_t lineErrors) {
  // The test comes before data ready is set below; otherwise every byte would count as an overrun.
  if (lsr_ & kLsrDataReady) lsr_ |= 0x02;
  // The mask keeps a caller's lineErrors from touching data ready or the transmitter bits.
  lsr_ |= std::uint8_t(kLsrDataReady | (lineErrors & kLsrErrors));
  rbr_ = byte;
}

// TEMT needs both inputs, so (false, true) leaves THRE and TEMT clear. The other LSR bits are
// kept.
void Chip8250::transmitter(bool holdingEmpty, bool shiftEmpty) {
  lsr_ = std::uint8_t((lsr_ & ~(kLsrThre | kLsrTemt)) | (holdingEmpty ? kLsrThre : 0) |
                      (holdingEmpty && shiftEmpty ? kLsrTemt : 0));
}

void Chip8250::modemLines(std::uint8_t high) {
  high &= 0xF0;
  const std::uint8_t before = msr_ & 0xF0;
  const std::uint8_t changed = before ^ high;
  // Deltas add up over calls until MSR is read. From CTS high (10h) to DSR high (20h), changed is
  // 30h, delta becomes 03h and MSR reads 23h.
  std::uint8_t delta = msr_ & 0x0F;
  if (changed & kMsrCts) delta |= 0x01;
  if (changed & kMsrDsr) delta |= 0x02;
  if ((before & kMsrRi) && !(high & kMsrRi)) delta |= 0x04;
  if (changed & kMsrDcd) delta |= 0x08;
  msr_ = std::uint8_t(high | delta);
}

// The fresh chip drops any unread byte, errors and deltas before the arguments are stored. Divisor
// 1047 (417h) is split into 17h low and 04h high.
void Chip8250::reset(std::uint16_t divisor, std::uint8_t lcr, std::uint8_t mcr) {
  *this = Chip8250();
  dll_ = std::uint8_t(divisor & 0xFF);
  dlm_ = std::uint8_t(divisor >> 8);
  lcr_ = lcr;
  mcr_ = mcr;
}

}  // namespace kvt::serial
