// KVT_BIL end to end: the real programs in a real terminal (tmux), in a demo
// office. The menu starts billing; F3 bills the first pending line, F5 the rest;
// the program hands back to the menu, and the books are checked with kvt-admin.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/temp_dir.h"
#include "testing/tmux.h"

namespace kvt {
namespace {

namespace fs = std::filesystem;
using testing::TmuxSession;

const std::string kBin = KVT_BIN_DIR;

std::string admin(const std::string& args, int* status) {
  std::string out;
  *status = testing::runAdmin(args, &out);
  return out;
}

// The pending count on row 22; -1 when the row shows none.
int pendingCount(const TmuxSession& t) {
  auto rows = t.capture();
  if (rows.size() < 22) return -1;
  const std::string& row = rows[21];
  const std::size_t at = row.find("Pending Transactions:");
  if (at == std::string::npos) return -1;
  try {
    return std::stoi(row.substr(at + 21));
  } catch (...) {
    return -1;
  }
}

TEST(BillingEndToEnd, BillsOneLineThenAllFromTheMenuAndTheBooksAgree) {
  KVT_REQUIRE_TMUX();
  testing::TempDir dir;
  int status = 0;
  std::string out = admin("demo office", &status);
  ASSERT_EQ(status, 0) << out;
  fs::current_path(dir.file("office"));
  out = admin("check", &status);
  ASSERT_EQ(status, 0) << out;

  TmuxSession t;
  t.start(testing::shellQuote(kBin + "/KVT_MNU") + "; echo $? > status.txt");
  ASSERT_TRUE(t.waitFor("O F F I C E   P R O G R A M S")) << t.captureText();
  t.sendText("b");
  ASSERT_TRUE(t.waitFor("B I L L I N G   P E N D I N G   A C C O U N T S")) << t.captureText();
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return pendingCount(t) > 1; })) << t.captureText();
  const int pending = pendingCount(t);
  const std::string firstLine = t.capture()[4];

  t.sendKey("F3");
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return pendingCount(t) == pending - 1; })) << t.captureText();
  EXPECT_NE(t.capture()[4], firstLine);
  out = admin("check", &status);
  EXPECT_EQ(status, 0) << out;

  t.sendKey("F5");
  ASSERT_TRUE(t.waitFor("All PENDING ACCOUNTS were billed")) << t.captureText();
  t.sendKey("Enter");
  ASSERT_TRUE(t.waitFor("O F F I C E   P R O G R A M S")) << t.captureText();
  t.sendText("x");
  ASSERT_TRUE(TmuxSession::waitUntil([] { return fs::exists("status.txt"); }));

  out = admin("check", &status);
  EXPECT_EQ(status, 0) << out;
  // Nothing is left pending: the table says so at once.
  TmuxSession again;
  again.start(testing::shellQuote(kBin + "/KVT_BIL"));
  EXPECT_TRUE(again.waitFor("NO PENDING ACCOUNTS")) << again.captureText();
}

}  // namespace
}  // namespace kvt
