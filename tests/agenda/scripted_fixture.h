// A test with the scripted machine installed under the serial routines, the
// module at its defaults, and helpers to read the machine's record.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agenda/serial/comm.h"
#include "agenda/serial/scripted_uart.h"

namespace kvt::serial::testing {

class ScriptedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto m = std::make_unique<ScriptedUart>();
    machine = m.get();
    machine->nameHandler(receiveHandler(), "module");
    reset();
    install(std::move(m));
  }
  void TearDown() override {
    install(nullptr);
    reset();
  }

  // The record as text, only the I/O reads and writes (no delays, interrupt
  // flag or vectors) when ioOnly.
  std::vector<std::string> trace(bool ioOnly = false) const {
    std::vector<std::string> out;
    for (const std::string& t : machine->trace())
      if (!ioOnly || t.rfind("in ", 0) == 0 || t.rfind("out ", 0) == 0) out.push_back(t);
    return out;
  }
  // The I/O accesses to one register address, as text.
  std::vector<std::string> at(std::uint16_t address) const {
    std::vector<std::string> out;
    char key[8];
    std::snprintf(key, sizeof key, " %03X ", address);
    for (const std::string& t : machine->trace())
      if (t.find(key) != std::string::npos && (t.rfind("in ", 0) == 0 || t.rfind("out ", 0) == 0)) out.push_back(t);
    return out;
  }

  ScriptedUart* machine = nullptr;
};

}  // namespace kvt::serial::testing
