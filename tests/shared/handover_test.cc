// Hand-overs between programs, in child processes.
#include "shared/handover.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace kvt {
namespace {

const std::string kProbe = std::string(KVT_BIN_DIR) + "/kvt-test-handover";

TEST(HandOver, ReplacesTheProcessWithTheProgramOfTheSameFolderInTheSameDirectory) {
  testing::TempDir dir;
  std::string out;
  int status = testing::runCommand(kProbe + " go kvt-test-handover", &out);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "STARTED " + dir.path() + "\n");
}

TEST(HandOver, AFailedHandOverTellsWhyReopensTheFilesAndReturns) {
  testing::TempDir dir;
  struct {
    const char* target;
    const char* why;
  } cases[] = {
      {"KVT_PAT", "not installed"}, {"../bin/kvt-test-handover", "not a program name"},  // never a path
  };
  for (const auto& c : cases) {
    std::string out;
    int status = testing::runCommand(kProbe + " go " + c.target, &out);
    EXPECT_EQ(status, 3) << out;
    EXPECT_NE(out.find(std::string("Cannot start ") + c.target + ": " + c.why + " - Press any key"), std::string::npos)
        << out;
    EXPECT_NE(out.find("open=1"), std::string::npos) << out;
    EXPECT_NE(out.find("windows=0"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace kvt
