// A fixture for the agenda program's screens: a fresh office directory with
// the program's files opened by its own start-up, contacts added through the
// program's buffer, the headless console, the hand-over to the menu caught, and
// another station as a second connection to AGENDA.DAT, and the printer
// writing to the file printed.out.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "agenda/agenda.h"
#include "agenda/dial.h"
#include "agenda/start.h"
#include "runtime/print/printer.h"
#include "runtime/screen/chain.h"
#include "runtime/screen/console.h"
#include "runtime/screen/headless.h"
#include "shared/program.h"
#include "testing/temp_dir.h"

namespace kvt::agd {

class AgendaTest : public ::testing::Test {
 protected:
  // Thrown by the chain hook: the program handed over.
  struct HandedOver {};

  void SetUp() override {
    io = &useHeadless();
    requestCode = kRequestDone;
    messageLine = "";
    ASSERT_EQ(openFiles(), StartUp::Ready);
    printer::setCurrentForTesting(printer::sinkFor("printed.out"));
    setChainHook([this](std::string_view program) -> std::string {
      chainedTo = std::string(program);
      rowAtChain = screen().glyphsAt(24);
      throw HandedOver{};
    });
  }
  void TearDown() override {
    setChainHook(nullptr);
    printer::setCurrentForTesting(nullptr);
    station.close();
    AGENDA_DAT.close();
    COMM_SET.close();
    console::install(nullptr);
  }

  struct NewContact {
    std::string last{}, first{};
    std::int64_t phone1 = 0, phone2 = 0;
    Long zip = 0, zip4 = 0;
  };
  RecPtr addContact(const NewContact& c) {
    AGENDA_DAT.clear();
    CLT.LAST = c.last;
    CLT.FIRST = c.first;
    CLT.PHONE1 = Decimal<11, 0>::fromRaw(c.phone1);
    CLT.PHONE2 = Decimal<11, 0>::fromRaw(c.phone2);
    CLT.ZIP = c.zip;
    CLT.ZIP4 = c.zip4;
    EXPECT_TRUE(AGENDA_DAT.add());
    return AGENDA_DAT.pointer();
  }

  // Runs the contact table until the queued keys run out or it hands over.
  void runTable() {
    try {
      AGENDA();
    } catch (const InputExhausted&) {
    } catch (const HandedOver&) {
    }
  }

  // The screen's text at a row and column (code-page glyphs, one per column).
  static std::string at(int row, int col, int width) { return screen().glyphsAt(row, col, width); }
  static std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // The bar of the list (the list itself is black on white).
  static constexpr Attr kBar{Color::White, Color::Black};
  // The names on the list's 11 lines, trailing blanks cut.
  static std::vector<std::string> listed() {
    std::vector<std::string> names;
    for (int row = 9; row <= 19; ++row) names.push_back(trimmed(at(row, 11, 29)));
    return names;
  }
  // The list line the bar is on (1 to 11), 0 when none shows it.
  static int barLine() {
    for (int row = 9; row <= 19; ++row)
      if (screen().at(row, 11).attr == kBar) return row - 8;
    return 0;
  }
  static bool cursorAt(int row, int col) {
    return screen().cursorVisible() && screen().cursorRow() == row && screen().cursorCol() == col;
  }
  // The title of the form (screen row 7, columns 14 to 43), blanks cut at both ends.
  static std::string formTitle() {
    std::string t = trimmed(at(7, 14, 30));
    return t.substr(std::min(t.find_first_not_of(' '), t.size()));
  }

  // Another station: its own connection to AGENDA.DAT and its own buffer.
  void openStation() { ASSERT_TRUE(station.open()); }
  Contact other;
  RecordFile station{other};

  Headless* io = nullptr;
  std::string chainedTo, rowAtChain;
  testing::TempDir dir;
};

}  // namespace kvt::agd
