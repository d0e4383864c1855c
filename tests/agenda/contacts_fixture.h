// A fixture for the agenda's selection screen and printouts: a fresh office
// directory with AGENDA.DAT, contacts added through the program's own buffer,
// the headless console, the program's printer writing to a file, and the
// criteria and flags cleared before every test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "agenda/agenda.h"
#include "agenda/criteria.h"
#include "runtime/print/printer.h"
#include "runtime/screen/console.h"
#include "runtime/screen/headless.h"
#include "runtime/screen/restart.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace kvt::agd {

// A contact as the tests write it; fields left out stay blank or 0.
struct NewContact {
  std::string first{}, last{}, title{}, company{}, address{}, city{}, state{};
  Long zip = 0, zip4 = 0;
  std::string country{}, keyword{};
};

inline Contact contactOf(const NewContact& n) {
  Contact c;
  c.FIRST = n.first;
  c.LAST = n.last;
  c.TITLE = n.title;
  c.COMPANY = n.company;
  c.ADDRESS = n.address;
  c.CITY = n.city;
  c.STATE = n.state;
  c.ZIP = n.zip;
  c.ZIP4 = n.zip4;
  c.COUNTRY = n.country;
  c.KEYWORD = n.keyword;
  return c;
}

class ContactsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    io = &useHeadless();
    ASSERT_TRUE(AGENDA_DAT.create());
    ASSERT_TRUE(AGENDA_DAT.open());
    for (Str<18>* s : {&selCity, &selCountry}) s->clear();
    selFirst.clear(), selLast.clear(), selKeyword.clear(), selState.clear();
    selectionCancelled = 0;
    singleLetter = 0;
    printer::setCurrentForTesting(printer::sinkFor("printed.out"));
  }
  void TearDown() override {
    printer::setCurrentForTesting(nullptr);
    AGENDA_DAT.close();
    console::install(nullptr);
  }

  static RecPtr addContact(const NewContact& n) {
    AGENDA_DAT.clear();
    CLT = contactOf(n);
    EXPECT_TRUE(AGENDA_DAT.add());
    return AGENDA_DAT.pointer();
  }
  // Puts the contact in the record buffer, as the contact form holds it.
  static void current(const NewContact& n) { CLT = contactOf(n); }

  // Runs a procedure until it returns or the queued keys run out; true when it returned.
  static bool run(void (*procedure)()) {
    try {
      procedure();
      return true;
    } catch (const InputExhausted&) {
      return false;
    }
  }
  static std::string printed() { return testing::readFile("printed.out"); }
  static std::string at(int row, int col, int width) { return screen().glyphsAt(row, col, width); }

  Headless* io = nullptr;
  testing::TempDir dir;
};

}  // namespace kvt::agd
