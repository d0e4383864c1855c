// The scripted machine of the tests: four emulated 8250 chips (chip8250.h) on
// the standard addresses and lines, a clock that moves only when the routines
// poll, and a record of every access the routines make.
//
// Contracts:
//  1. Every I/O read and write, I/O delay, vector read and set, disabling and
//     enabling of interrupts and BIOS call is recorded in order (record(),
//     trace()).
//  2. The clock stands still except in idle(): each idle() is one tick, after
//     which the events due at that tick run, in the order they were scheduled.
//     A routine that polls without end (a CTS that never comes) makes idle()
//     throw Stalled after a million ticks, so a test never hangs.
//  3. receive() plays bytes arriving at a chip: each sets data ready and, when
//     the chip's interrupt line rises, raises its IRQ, so the handler runs at
//     once when the controller lets it (or when interrupts are enabled again).
//     REQUIRES: one thread.
//  4. After each byte written to THR, LSR shows the transmitter busy for the
//     number of reads set by transmitterBusy() (0 by default): THRE and TEMT
//     clear for that many reads, then THRE alone for one read, then both.
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "agenda/serial/chip8250.h"
#include "agenda/serial/uart.h"

namespace kvt::serial {

class ScriptedUart : public Uart {
 public:
  struct Stalled : std::runtime_error {
    Stalled() : std::runtime_error("scripted UART: a routine polled a million ticks") {}
  };

  ScriptedUart();

  // The chips: standard bases 3F8h, 2F8h, 3E8h, 2E8h on IRQ 4, 3, 4, 3.
  Chip8250& chip(int i) { return chips_[i].chip; }
  void placeChip(int i, std::uint16_t base, int irq);
  void receive(int i, std::string_view bytes, std::uint8_t lineErrors = 0);
  void modemLines(int i, std::uint8_t msrHighBits);
  void transmitterBusy(int i, int reads) { chips_[i].busyReads = reads; }
  const std::string& sent(int i) const { return chips_[i].sent; }
  // Told of each byte written to a chip's THR (a fake modem answers here).
  void onTransmit(std::function<void(int chip, char byte)> f) { onTransmit_ = std::move(f); }

  // The clock.
  std::uint16_t ticks() override { return std::uint16_t(now_); }
  void idle() override;
  void setTicks(std::uint32_t t) { now_ = t; }
  std::uint32_t now() const { return now_; }
  void at(std::uint32_t tick, std::function<void()> event);
  void after(std::uint32_t ticks, std::function<void()> event) { at(now_ + ticks, std::move(event)); }

  // BIOS answers, and the ports' devices.
  void setEquipment(std::uint16_t w) { equipment_ = w; }
  std::uint16_t equipment() override;
  void failOpen(int port, Status s) { openFailures_[port] = std::move(s); }
  Status openPort(int port) override;
  void closePort(int port) override;
  const std::vector<std::string>& portEvents() const { return portEvents_; }

  // The record, and the same as text: "in 3FB 03", "out 3FC 0B", "delay",
  // "cli", "sti", "getvec 0C <name>", "setvec 0C <name>", "equipment",
  // "cursor 6 7"; handlers are named by nameHandler() ("?" otherwise).
  const std::vector<Access>& record() const { return record_; }
  std::vector<std::string> trace() const;
  void clearRecord() { record_.clear(); }
  void nameHandler(Handler h, std::string name) { names_[h] = std::move(name); }

 protected:
  std::uint8_t readRegister(std::uint16_t address) override;
  void writeRegister(std::uint16_t address, std::uint8_t value) override;
  void noted(const Access& a) override { record_.push_back(a); }

 private:
  struct Slot {
    Chip8250 chip;
    std::uint16_t base;
    int irq;
    std::string sent;
    int busyReads = 0;
    int busyLeft = 0;
    bool halfBusy = false;
  };
  Slot* slotAt(std::uint16_t address, int* offset, int* index = nullptr);

  Slot chips_[4];
  std::uint32_t now_ = 0;
  std::uint32_t idles_ = 0;
  std::multimap<std::uint32_t, std::function<void()>> events_;
  std::function<void(int, char)> onTransmit_;
  std::uint16_t equipment_ = 0x0020;
  std::map<int, Status> openFailures_;
  std::vector<std::string> portEvents_;
  std::vector<Access> record_;
  std::map<Handler, std::string> names_;
};

}  // namespace kvt::serial
