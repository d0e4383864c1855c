// kvt-print: a printout (the ESC/P bytes the suite sends to its printer) as a
// PDF, or as PNG images of its pages. A filter for a spooler's pipeline
// (KVT_PRINTER="|kvt-print | lp -d office") and a viewer's helper for a captured
// file (kvt-print PRINTER.OUT -o out.pdf).
//
//   kvt-print [FILE] [-o OUT.pdf] [--png DIR] [--page envelope|label|letter|a4] [--dpi N] [-q]
//
// FILE (or "-", or nothing) is read whole; the PDF goes to OUT.pdf, or to
// standard output when neither -o nor --png is given (never to a terminal).
// --png DIR writes DIR/page-1.png, page-2.png, ... (DIR is made when missing).
// The pages are US Letter, or what KVT_PAGE_SIZE (letter or a4) or --page names:
// a #10 envelope, a label, Letter or A4 (escp.h; --page-size is the same
// option). Bytes the
// interpreter does not know are skipped; their count is told on standard error
// (unless -q). Exit status: 0 done, 1 a failure, 2 a wrong command line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/base/version.h"
#include "runtime/print/escp.h"
#include "runtime/print/page_render.h"

namespace {

constexpr std::size_t kMaxInput = 64u << 20;  // a printout of the suite is a few kilobytes

const char kUsage[] =
    "usage: kvt-print [FILE] [-o OUT.pdf] [--png DIR] [--page envelope|label|letter|a4] [--dpi N] [-q]\n"
    "  Reads a printout in the printer language (FILE, or standard input) and writes it\n"
    "  as a PDF (to OUT.pdf, or to standard output) or as PNG images of its pages.\n"
    "  --page: #10 envelopes, 4 x 1 inch labels, US Letter or A4 (default: KVT_PAGE_SIZE,\n"
    "  or letter).\n";

int usage(const std::string& why) {
  std::fprintf(stderr, "kvt-print: %s\n%s", why.c_str(), kUsage);
  return 2;
}

int fail(const std::string& why) {
  std::fprintf(stderr, "kvt-print: %s\n", why.c_str());
  return 1;
}

bool readAll(int fd, std::string* out, std::string* why) {
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    if (out->size() + std::size_t(n) > kMaxInput) {
      *why = "more than " + std::to_string(kMaxInput >> 20) + " MiB: not a printout";
      return false;
    }
    out->append(buf, std::size_t(n));
  }
}

bool writeAll(int fd, std::string_view bytes, std::string* why) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = std::strerror(errno);
      return false;
    }
    bytes.remove_prefix(std::size_t(n));
  }
  return true;
}

// Writes a whole file, replacing one of that name.
bool writeFile(const std::string& path, std::string_view bytes, std::string* why) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    *why = path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = writeAll(fd, bytes, why);
  if (::close(fd) != 0 && ok) {
    *why = std::strerror(errno);
    ok = false;
  }
  if (!ok) *why = path + ": " + *why;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (kvt::asksVersion(argc, argv)) return kvt::printVersion("kvt-print", KVT_VERSION);
  std::string input = "-", output, pngDir;
  std::optional<std::string> page;
  double dpi = 100;
  bool quiet = false, haveInput = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // The word after an option, taken from the command line.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "-o" || a == "--png" || a == "--page" || a == "--page-size" || a == "--dpi") {
      std::optional<std::string> v = value();
      if (!v || v->empty()) return usage(std::string(a) + " needs a value");
      if (a == "-o") output = *v;
      else if (a == "--png") pngDir = *v;
      else if (a == "--page" || a == "--page-size") page = *v;
      else {
        char* end = nullptr;
        dpi = std::strtod(v->c_str(), &end);
        if (*end != '\0' || !(dpi >= 10 && dpi <= 600)) return usage("--dpi takes 10 to 600");
      }
    } else if (a == "-q" || a == "--quiet") {
      quiet = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage("unknown option " + std::string(a));
    } else if (haveInput) {
      return usage("one input file at most");
    } else {
      input = a;
      haveInput = true;
    }
  }

  std::optional<kvt::escp::Paper> paper;
  if (page) {
    paper = kvt::escp::pageNamed(*page);
    if (!paper) return usage("unknown page size '" + *page + "' (envelope, label, letter or a4)");
  } else {
    const char* env = std::getenv("KVT_PAGE_SIZE");
    const std::string setting = env ? env : "";
    paper = kvt::escp::paperNamed(setting);
    if (!paper) return usage("unknown page size '" + setting + "' in KVT_PAGE_SIZE (letter or a4)");
  }
  const bool toStdout = output.empty() && pngDir.empty();
  if (toStdout && ::isatty(STDOUT_FILENO)) return usage("standard output is a terminal: give -o OUT.pdf");

  std::string bytes, why;
  int fd = input == "-" ? STDIN_FILENO : ::open(input.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(input + ": " + std::strerror(errno));
  if (!readAll(fd, &bytes, &why)) return fail((input == "-" ? "standard input" : input) + ": " + why);
  if (fd != STDIN_FILENO) ::close(fd);

  const kvt::escp::Document doc = kvt::escp::interpret(bytes, *paper);
  try {
    if (!output.empty() || toStdout) {
      const std::string pdf = kvt::render::pdf(doc);
      if (toStdout ? !writeAll(STDOUT_FILENO, pdf, &why) : !writeFile(output, pdf, &why))
        return fail(toStdout ? "standard output: " + why : why);
    }
    if (!pngDir.empty()) {
      if (::mkdir(pngDir.c_str(), 0777) != 0 && errno != EEXIST) return fail(pngDir + ": " + std::strerror(errno));
      for (std::size_t p = 0; p < doc.pages.size(); ++p)
        if (!writeFile(pngDir + "/page-" + std::to_string(p + 1) + ".png", kvt::render::png(doc, p, dpi), &why))
          return fail(why);
    }
  } catch (const kvt::render::Error& e) {
    return fail(e.what());
  }
  if (doc.skipped > 0 && !quiet)
    std::fprintf(stderr, "kvt-print: %zu unknown byte%s or sequence%s skipped\n", doc.skipped,
                 doc.skipped == 1 ? "" : "s", doc.skipped == 1 ? "" : "s");
  return 0;
}
