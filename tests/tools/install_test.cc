// The suite as a Debian program: --version of every binary, kvt-admin's exit
// statuses and next steps, its man pages and bash completion, and the tree that
// `cmake --install` makes, run from there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/temp_dir.h"
#include "testing/tmux.h"
#include "tools/admin/office_files.h"
#include "tools/admin_harness.h"

namespace kvt::admin {
namespace {

namespace fs = std::filesystem;
using testing::lineWith;
using testing::runCommand;
using testing::shellQuote;

// Runs the suite's programs as a user or a packager would and compares exit statuses, output and
// files made. Commands go either through admin(), which hands back status, output and errors as a
// Result, or through runCommand(), which gives a line to the shell. Most tests work in a fresh
// TempDir and use relative file names, so the TempDir has to exist before anything is written or
// run. The list below drives the version, man page and install tests, so a program added to it
// must pass in all three.
const std::vector<std::string> kPrograms = {"KVT_ACC", "KVT_BIL", "KVT_DEF",   "KVT_AGD",
                                            "KVT_DOC", "KVT_MNU", "kvt-admin", "kvt-print"};

// Already quoted for the shell, so it can be joined into a command line as it is.
std::string bin(const std::string& name) { return shellQuote(std::string(KVT_BIN_DIR) + "/" + name); }
// A raw path, unlike bin()'s: callers put it through shellQuote() themselves.
std::string source(const std::string& path) { return std::string(KVT_SOURCE_DIR) + "/" + path; }

// ---------------------------------------------------------------------------------
// --version

// Each program answers without a terminal (no TERM, standard input not one) and
// outside an office, and opens or makes nothing.
TEST(VersionTest, EveryProgramPrintsItsNameAndVersionWithoutATerminalOrAnOffice) {
  testing::TempDir dir;
  for (const std::string& p : kPrograms) {
    SCOPED_TRACE(p);
    std::string out;
    EXPECT_EQ(runCommand("env -u TERM " + bin(p) + " --version </dev/null 2>err.txt", &out), 0)
        << testing::readFile("err.txt");
    // regex_match has to cover the whole output, so a second line or a missing newline fails:
    // "kvt-admin 1.2.3\n" passes, "kvt-admin 1.2\n" does not.
    EXPECT_TRUE(std::regex_match(out, std::regex(p + " [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << out;
    EXPECT_EQ(testing::readFile("err.txt"), "");
    // The shell creates err.txt for the redirection even when nothing is written to it, so it must
    // go before the directory is tested for being empty.
    fs::remove("err.txt");
    EXPECT_TRUE(fs::is_empty(dir.path())) << p << " made files in the directory it ran in";
  }
}

// ---------------------------------------------------------------------------------
// kvt-admin's exit statuses and messages

struct ErrorCase {
  const char* what;
  Args args;
  // A plain function pointer: a lambda without captures converts to it, and the loop can compare
  // it with unreadableAccounts to pick out that case.
  void (*prepare)();  // the office before the command, nullptr for none
  int rc;
  // One to three texts, all to be found on the same line; for most failures with status 1 the last
  // one is from the advice on what to do next.
  std::vector<std::string> message;  // texts of one line of standard error
};

// ASSERT_EQ compiles only in a function returning void, and a failure leaves this function alone,
// not the test that called it.
void initOffice() { ASSERT_EQ(admin({"init"}).rc, 0); }
void damagedTransactions() {
  initOffice();
  fs::remove("TRANSACT.DAT");
  testing::writeFile("TRANSACT.DAT", "not a data file");
}
void unreadableAccounts() {
  initOffice();
  ::chmod("ACCOUNT.DAT", 0);
}

TEST(AdminErrorsTest, EachFailureExitsOneWithItsNextStepAndEachWrongCallTwo) {
  const std::vector<ErrorCase> cases = {
      {"check outside an office", {"check"}, nullptr, 1, {"check: ACCOUNT.DAT not found in ", "kvt-admin init"}},
      {"export outside an office",
       {"export", "DOCTOR.DAT"},
       nullptr,
       1,
       {"DOCTOR.DAT not found in ", "kvt-admin init"}},
      {"check of a damaged file", {"check"}, damagedTransactions, 1, {"check: ", "TRANSACT.DAT", "kvt-admin restore"}},
      {"check of an unreadable file", {"check"}, unreadableAccounts, 1, {"ACCOUNT.DAT", "permission denied", "ls -l"}},
      {"demo over a file", {"demo", "plain"}, [] { testing::writeFile("plain", "x"); }, 1, {"demo: ", "plain"}},
      {"a bad option", {"check", "--bogus"}, nullptr, 2, {"usage: kvt-admin check"}},
      {"a missing argument", {"backup"}, nullptr, 2, {"usage: kvt-admin backup DEST"}},
      {"an unknown command", {"frobnicate"}, nullptr, 2, {"unknown command 'frobnicate'"}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Permissions do not stop root: the unreadable file is no failure then.
    if (c.prepare == unreadableAccounts && ::geteuid() == 0) continue;
    // Made anew for each case, so no case sees the files of the one before; prepare() writes by
    // relative name and must come after it.
    testing::TempDir dir;
    if (c.prepare) c.prepare();
    Result r = admin(c.args);
    EXPECT_EQ(r.rc, c.rc) << r.err;
    std::string line;
    // The list is spelled out for each length. The default branch reads three texts, so an empty
    // message would index past its end and a fourth text would go unchecked.
    switch (c.message.size()) {
      case 1: line = lineWith(r.err, {c.message[0]}); break;
      case 2: line = lineWith(r.err, {c.message[0], c.message[1]}); break;
      default: line = lineWith(r.err, {c.message[0], c.message[1], c.message[2]}); break;
    }
    EXPECT_NE(line, "") << r.err;
    if (c.rc == 1) {
      // The search is case-sensitive: the expected "ACCOUNT.DAT not found in" does not trip it,
      // only the capitalised wording does.
      EXPECT_EQ(r.err.find("File Not Found"), std::string::npos) << r.err;
    }
  }
}

TEST(AdminErrorsTest, OutsideAnOfficeTheMessageNamesTheDirectory) {
  testing::TempDir dir;
  Result r = admin({"check"});
  // The whole of standard error is compared, so an extra line fails too.
  EXPECT_EQ(r.err, "kvt-admin: check: ACCOUNT.DAT not found in " + fs::current_path().string() +
                       ": run kvt-admin in an office directory, or make one here with kvt-admin init\n");
}

TEST(AdminErrorsTest, HelpGoesToStandardOutputAndExitsZero) {
  for (const char* word : {"help", "--help", "-h"}) {
    SCOPED_TRACE(word);
    Result r = admin({word});
    EXPECT_EQ(r.rc, 0);
    EXPECT_NE(lineWith(r.out, {"usage: kvt-admin init"}), "") << r.out;
    EXPECT_EQ(r.err, "");
  }
}

// ---------------------------------------------------------------------------------
// Man pages

// A man page as groff renders it for a terminal, plain text; its warnings in *warnings.
std::string rendered(const std::string& page, std::string* warnings) {
  std::string out;
  // -P passes -cbou on to groff's terminal driver, which then leaves out escape sequences and
  // overstriking; with those in the text, a search for a bold command name would miss it. Standard
  // error goes to a file to keep warnings apart from the page, so the caller needs a directory it
  // may write in.
  EXPECT_EQ(
      runCommand("LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -P-cbou " + shellQuote(source(page)) + " 2>warn.txt", &out), 0);
  *warnings = testing::readFile("warn.txt");
  return out;
}

TEST(ManPageTest, RenderWithoutWarningsAndNameEveryCommandOfTheUsage) {
  if (runCommand("command -v groff >/dev/null") != 0) GTEST_SKIP() << "groff is not installed";
  testing::TempDir dir;
  for (const char* page : {"docs/man/kvt-admin.1", "docs/man/kvt.7"}) {
    SCOPED_TRACE(page);
    std::string warnings;
    EXPECT_NE(rendered(page, &warnings), "");
    EXPECT_EQ(warnings, "");
  }
  std::string warnings;
  const std::string text = rendered("docs/man/kvt-admin.1", &warnings);
  std::istringstream usage(admin({"help"}).out);
  int commands = 0;
  for (std::string line; std::getline(usage, line);) {
    std::smatch m;
    // Takes the first command on a usage line: "usage: kvt-admin init" gives m[1] = "init", and
    // the page must then contain "kvt-admin init". The match points into line, so line must stay
    // unchanged while m is in use.
    if (!std::regex_search(line, m, std::regex("kvt-admin (\\S+)"))) continue;
    ++commands;
    EXPECT_NE(text.find("kvt-admin " + m[1].str()), std::string::npos) << "the man page lacks " << m[0];
  }
  // Without a lower bound, an empty or reworded help text would let the loop above pass without
  // comparing anything.
  EXPECT_GE(commands, 8);
  const std::string suite = rendered("docs/man/kvt.7", &warnings);
  for (const std::string& p : kPrograms) EXPECT_NE(suite.find(p), std::string::npos) << p;
  for (const char* v : {"KVT_PRINTER", "KVT_PAGE_SIZE", "KVT_OWNER_PASSWORD", "KVT_COM1"})
    EXPECT_NE(suite.find(v), std::string::npos) << v;
}

// ---------------------------------------------------------------------------------
// Bash completion

// COMPREPLY for the words typed, the cursor in the last one, one word a line.
std::string completions(const std::string& words) {
  std::string out;
  // Sets by hand what bash sets on a Tab press. The words go in unquoted so that bash splits them:
  // "kvt-admin backup --r" makes three words and COMP_CWORD 2, and a trailing '' makes an empty
  // word to complete. With an empty COMPREPLY printf still prints one newline, hence the "\n"
  // expected where nothing is offered.
  const std::string script = "source " + shellQuote(source("tools/admin/completion/kvt-admin.bash")) +
                             "; COMP_WORDS=(" + words + "); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )); _kvt_admin; " +
                             "printf '%s\\n' \"${COMPREPLY[@]}\"";
  EXPECT_EQ(runCommand("bash -c " + shellQuote(script), &out), 0) << words;
  return out;
}

TEST(CompletionTest, CompletesCommandsOptionsAndFileNames) {
  if (runCommand("command -v bash >/dev/null") != 0) GTEST_SKIP() << "bash is not installed";
  testing::TempDir dir;
  // Compared as exact text, so the order of the offers counts: --bytes has to come before --bom.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"kvt-admin ex", "export\n"},
      {"kvt-admin re", "restore\n"},
      {"kvt-admin --v", "--version\n"},
      {"kvt-admin backup --r", "--replace\n"},
      {"kvt-admin restore --f", "--force\n"},
      {"kvt-admin import ACC", "ACCOUNT.DAT\n"},
      {"kvt-admin export LO", "LOGO.SET\n"},
      {"kvt-admin check x", "\n"},
      // Options before FILE do not count as arguments; each command offers its own.
      {"kvt-admin import --bytes ACC", "ACCOUNT.DAT\n"},
      {"kvt-admin export --b", "--bytes\n--bom\n"},
      {"kvt-admin demo --t", "--today\n"},
      {"kvt-admin init --g", "--group\n"},
      {"kvt-admin demo --today 2027-01-04 x --g", "--group\n"},
  };
  for (const auto& [words, expected] : cases) EXPECT_EQ(completions(words), expected) << words;
}

// The completion offers the files kvt-admin knows, and every command of its usage.
TEST(CompletionTest, OffersEveryFileAndCommandOfKvtAdmin) {
  // The directory holds no office files, so the names offered cannot come from listing it.
  testing::TempDir dir;
  std::string files;
  for (const Layout* l : officeLayouts()) files += l->fileName + "\n";
  std::string offered = completions("kvt-admin import ''");
  std::vector<std::string> a, b;
  // The stream holds its own copy of the text, which is why files can serve as the line buffer
  // while it is being split.
  for (std::istringstream in(files); std::getline(in, files);) a.push_back(files);
  for (std::istringstream in(offered); std::getline(in, offered);) b.push_back(offered);
  // Sorting makes the order irrelevant, while a missing, extra or repeated name still makes the
  // lists differ.
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);

  const std::string commands = completions("kvt-admin ''");
  std::istringstream usage(admin({"help"}).out);
  for (std::string line; std::getline(usage, line);) {
    std::smatch m;
    // Only lower-case words count as commands here, so a usage line such as "kvt-admin --version"
    // is passed over. The check runs one way: each command of the usage must be offered, but an
    // offer the usage lacks goes unnoticed.
    if (std::regex_search(line, m, std::regex("kvt-admin ([a-z]+)"))) {
      EXPECT_NE(lineWith(commands, {m[1].str()}), "") << m[1];
    }
  }
}

// ---------------------------------------------------------------------------------
// cmake --install

TEST(InstallTest, InstalledTreeRunsFromItsFolder) {
  testing::TempDir dir;
  const std::string build = fs::path(KVT_BIN_DIR).parent_path().string();
  std::string out;
  // DESTDIR is put in front of the prefix, so the files land in root/usr under the temporary
  // directory while the install still believes in /usr; the system's own /usr is not touched. All
  // later steps need this tree, so a failure ends the test.
  ASSERT_EQ(runCommand("DESTDIR=" + shellQuote(dir.file("root")) + " cmake --install " + shellQuote(build) +
                           " --prefix /usr 2>&1",
                       &out),
            0)
      << out;
  const std::string usr = dir.file("root/usr");
  for (const std::string& p : kPrograms) {
    struct stat st;
    EXPECT_EQ(::stat((usr + "/bin/" + p).c_str(), &st), 0) << p;
    EXPECT_TRUE(st.st_mode & S_IXUSR) << p;
  }
  for (const char* f : {"share/man/man1/kvt-admin.1", "share/man/man7/kvt.7",
                        "share/bash-completion/completions/kvt-admin", "share/doc/kvt-office/README.md"})
    EXPECT_TRUE(fs::is_regular_file(usr + "/" + f)) << f;

  // Hides the function admin() for the rest of this test: the commands below run the installed
  // binary through the shell.
  const std::string admin = shellQuote(usr + "/bin/kvt-admin");
  std::string version, demo;
  EXPECT_EQ(runCommand(admin + " --version", &version), 0);
  EXPECT_TRUE(std::regex_match(version, std::regex("kvt-admin [0-9.]+\n"))) << version;
  ASSERT_EQ(runCommand(admin + " demo office 2>&1", &demo), 0) << demo;
  EXPECT_TRUE(fs::exists("office/ACCOUNT.DAT"));

  // The installed menu starts the installed accounts program beside it.
  KVT_REQUIRE_TMUX();
  // The menu is to run inside the demo office, so the directory changes before the session is
  // created.
  fs::current_path("office");
  testing::TmuxSession t;
  t.start(shellQuote(usr + "/bin/KVT_MNU"));
  // The key is sent only once the menu is on the screen, so it cannot arrive before the program is
  // ready; the second title then shows that "a" opened the accounts program.
  ASSERT_TRUE(t.waitFor("O F F I C E   P R O G R A M S")) << t.captureText();
  t.sendText("a");
  ASSERT_TRUE(t.waitFor("P A T I E N T   A C C O U N T S")) << t.captureText();
}

}  // namespace
}  // namespace kvt::admin
