// The one-line notices of row 24: a text too long for the row keeps its
// instruction whole and shows where its detail was cut.
#include "shared/look.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/screen/console.h"
#include "runtime/screen/headless.h"

namespace kvt {
namespace {

TEST(Notice, ALongTextKeepsItsInstructionAndCutsItsDetail) {
  const std::string x40(40, 'x'), y30(30, 'y');
  const struct {
    const char* name;
    std::string text, fitted;
  } cases[] = {
      {"fits the row", "File Not Found: COMM.SET - Press any key", "File Not Found: COMM.SET - Press any key"},
      {"exactly the row", std::string(64, 'd') + " - Press any key", std::string(64, 'd') + " - Press any key"},
      {"one column too long", std::string(65, 'd') + " - Press any key", std::string(61, 'd') + "... - Press any key"},
      {"the damaged record's text",
       "Invalid Data File: SBILL.DAT (record 2: DESCR is not a text of 20 characters) - Press any key",
       "Invalid Data File: SBILL.DAT (record 2: DESCR is not a text o... - Press any key"},
      {"a blank at the cut", std::string(60, 'd') + " eeee - Press any key",
       std::string(60, 'd') + "... - Press any key"},
      {"dashes inside the detail", x40 + " - " + y30 + " - Press any key to Continue ...",
       x40 + " - yy... - Press any key to Continue ..."},
      {"spaced dash", x40 + y30 + "  -  Press any key to Continue",
       x40 + std::string(7, 'y') + "...  -  Press any key to Continue"},
      {"no instruction", x40 + " - " + x40, x40 + " - " + std::string(34, 'x') + "..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(look::fitted(c.text), c.fitted);
    EXPECT_LE(look::fitted(c.text).size(), 80u);
  }
}

// On the screen: the whole row is the fitted text, and the key it asks for ends it.
TEST(Notice, RowTwentyFourEndsWithTheInstruction) {
  Headless& io = useHeadless();
  std::string row;
  io.then([&] { row = screen().glyphsAt(24, 1, 80); }).key(Key::Enter);
  look::notice("Cannot start KVT_PAT: " + std::string(70, 'w') + " - Press any key");
  EXPECT_EQ(row, "Cannot start KVT_PAT: " + std::string(39, 'w') + "... - Press any key");
  EXPECT_EQ(io.pending(), 0u);
  console::install(nullptr);
}

}  // namespace
}  // namespace kvt
