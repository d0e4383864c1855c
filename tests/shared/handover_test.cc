// Hand-overs between programs, in child processes.
#include "shared/handover.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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
      {"KVT_INS", "not installed"}, {"../bin/kvt-test-handover", "not a program name"},  // never a path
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

// The target gets the environment without the owner password, unless it is one
// of the suite's own programs, which open the protected settings file with it.
// The probe runs from a folder of its own, with `env` as the programs there.
TEST(HandOver, OnlyTheSuitesOwnProgramsGetTheOwnerPassword) {
  testing::TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directory("bin");
  fs::copy_file(kProbe, "bin/kvt-test-handover");
  const struct {
    const char* target;
    bool password;
  } cases[] = {{"KVT_DOC", true},  {"KVT_PAT", true}, {"KVT_INV", false},
               {"kvt-env", false}, {"KVT_ACC", true}, {"KVT_MNU", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string script = std::string("bin/") + c.target;
    std::ofstream(script) << "#!/bin/sh\nexec env\n";
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    std::string out;
    EXPECT_EQ(testing::runCommand("KVT_OWNER_PASSWORD=s3cret KVT_HANDOVER_MARK=kept bin/kvt-test-handover go " +
                                      std::string(c.target),
                                  &out),
              0)
        << out;
    EXPECT_NE(out.find("KVT_HANDOVER_MARK=kept\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("KVT_OWNER_PASSWORD=s3cret\n") != std::string::npos, c.password) << out;
  }
}

// The program to hand back to is taken once, only when it is one of the suite's,
// and never seen again by the programs started later.
TEST(HandOver, TheProgramToHandBackToIsOneOfTheSuitesAndIsTakenOnce) {
  const struct {
    const char* named;  // nullptr: unset
    const char* taken;
  } cases[] = {{"KVT_ACC", "KVT_ACC"},
               {"KVT_MNU", "KVT_MNU"},
               {"KVT_PAT", "KVT_PAT"},
               {"/bin/sh", ""},
               {"../KVT_ACC", ""},
               {"KVT_ACC extra", ""},
               {"", ""},
               {nullptr, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named ? c.named : "unset");
    if (c.named) ::setenv("KVT_RETURN_TO", c.named, 1);
    else ::unsetenv("KVT_RETURN_TO");
    EXPECT_EQ(takeReturnTarget(), c.taken);
    EXPECT_EQ(std::getenv("KVT_RETURN_TO"), nullptr);
    EXPECT_EQ(takeReturnTarget(), "");
  }
}

}  // namespace
}  // namespace kvt
