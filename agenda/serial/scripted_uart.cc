// The scripted machine.
#include "agenda/serial/scripted_uart.h"

#include <cstdio>

namespace kvt::serial {

ScriptedUart::ScriptedUart() {
  constexpr std::uint16_t bases[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
  constexpr int irqs[4] = {4, 3, 4, 3};
  for (int i = 0; i < 4; ++i) {
    chips_[i].base = bases[i];
    chips_[i].irq = irqs[i];
  }
  // Without this entry, trace() would show the default vector as "?".
  names_[defaultVector()] = "default";
}

void ScriptedUart::placeChip(int i, std::uint16_t base, int irq) {
  chips_[i].base = base;
  chips_[i].irq = irq;
}

// Each chip covers eight addresses: 3FDh is offset 5 of chip 0. If placeChip() makes ranges
// overlap, the lowest index wins.
ScriptedUart::Slot* ScriptedUart::slotAt(std::uint16_t address, int* offset, int* index) {
  for (int i = 0; i < 4; ++i)
    if (address >= chips_[i].base && address < chips_[i].base + 8) {
      *offset = address - chips_[i].base;
      if (index) *index = i;
      return &chips_[i];
    }
  return nullptr;
}

void ScriptedUart::receive(int i, std::string_view bytes, std::uint8_t lineErrors) {
  Slot& s = chips_[i];
  for (char c : bytes) {
    const bool before = s.chip.intr();
    s.chip.receive(std::uint8_t(c), lineErrors);
    // Only a rising line raises the IRQ. If the handler has not read the previous byte, the line
    // is still high, so the next byte overruns it without a new interrupt.
    if (!before && s.chip.intr()) raise(s.irq);
  }
}

void ScriptedUart::modemLines(int i, std::uint8_t high) { chips_[i].chip.modemLines(high); }

void ScriptedUart::idle() {
  // The count covers all idle() calls on this object; setTicks() does not restart it.
  if (++idles_ > 1'000'000) throw Stalled();
  ++now_;
  // Overdue events run too, so one scheduled for a past tick runs at the next idle().
  while (!events_.empty() && events_.begin()->first <= now_) {
    std::function<void()> e = std::move(events_.begin()->second);
    // The event is moved out and erased before it runs, so it can schedule others through at().
    // One that it schedules for the current tick still runs in this loop.
    events_.erase(events_.begin());
    e();
  }
}

void ScriptedUart::at(std::uint32_t tick, std::function<void()> event) { events_.emplace(tick, std::move(event)); }

std::uint16_t ScriptedUart::equipment() {
  // The record holds just the low byte of the word; the caller gets all of it.
  noted({Op::Equipment, 0, std::uint8_t(equipment_)});
  return equipment_;
}

Status ScriptedUart::openPort(int port) {
  // The attempt is noted even when a failure set by failOpen() is returned.
  portEvents_.push_back("open " + std::to_string(port));
  auto f = openFailures_.find(port);
  return f == openFailures_.end() ? Status::OK() : f->second;
}

void ScriptedUart::closePort(int port) { portEvents_.push_back("close " + std::to_string(port)); }

std::uint8_t ScriptedUart::readRegister(std::uint16_t address) {
  int off = 0;
  Slot* s = slotAt(address, &off);
  if (!s) return 0xFF;
  // The transmitter state moves on only when LSR is read. With busyReads at 2, the reads after a
  // sent byte show THRE and TEMT as 00h, 00h, 20h, then 60h.
  if (off == kLsr) {
    if (s->busyLeft > 0) {
      --s->busyLeft;
      s->chip.transmitter(false, false);
    } else if (s->halfBusy) {
      s->halfBusy = false;
      s->chip.transmitter(true, false);
    } else {
      s->chip.transmitter(true, true);
    }
  }
  return s->chip.read(off);
}

void ScriptedUart::writeRegister(std::uint16_t address, std::uint8_t value) {
  int off = 0, index = 0;
  Slot* s = slotAt(address, &off, &index);
  if (!s) return;
  const bool before = s->chip.intr();
  if (s->chip.write(off, value) == Chip8250::Effect::Transmit) {
    s->sent.push_back(char(value));
    // The busy count is set before the callback runs, so a callback that reads LSR already finds
    // the transmitter busy.
    s->busyLeft = s->busyReads;
    s->halfBusy = s->busyReads > 0;
    if (onTransmit_) onTransmit_(index, char(value));
  }
  // A write can raise the line by itself, as when IER bit 0 or OUT2 is set while a byte is
  // waiting.
  if (!before && s->chip.intr()) raise(s->irq);
}

std::vector<std::string> ScriptedUart::trace() const {
  auto name = [&](Handler h) {
    auto n = names_.find(h);
    return n == names_.end() ? std::string(h ? "?" : "null") : n->second;
  };
  std::vector<std::string> out;
  // snprintf cuts a longer line to 63 characters, so a long handler name is shortened rather than
  // overrunning the buffer.
  char buf[64];
  for (const Access& a : record_) {
    switch (a.op) {
      case Op::In: std::snprintf(buf, sizeof buf, "in %03X %02X", a.address, a.value); break;
      case Op::Out: std::snprintf(buf, sizeof buf, "out %03X %02X", a.address, a.value); break;
      case Op::Delay: std::snprintf(buf, sizeof buf, "delay"); break;
      case Op::GetVector: std::snprintf(buf, sizeof buf, "getvec %02X %s", a.address, name(a.handler).c_str()); break;
      case Op::SetVector: std::snprintf(buf, sizeof buf, "setvec %02X %s", a.address, name(a.handler).c_str()); break;
      case Op::Cli: std::snprintf(buf, sizeof buf, "cli"); break;
      case Op::Sti: std::snprintf(buf, sizeof buf, "sti"); break;
      case Op::Equipment: std::snprintf(buf, sizeof buf, "equipment"); break;
      case Op::Cursor: std::snprintf(buf, sizeof buf, "cursor %d %d", a.address, a.value); break;
    }
    out.emplace_back(buf);
  }
  return out;
}

}  // namespace kvt::serial
