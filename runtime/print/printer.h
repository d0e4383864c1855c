// The printer: where printed bytes go, and whether it is ready to take them.
// A sink is chosen by the KVT_PRINTER setting. The file, device and command sinks
// pass bytes through untouched (printer control strings, NUL and 0xFF bytes
// included); the PDF sink draws the pages they describe. The printer-ready check
// asks the sink for its status without printing anything.
//
// The setting (sinkFor):
//  1. Empty (or KVT_PRINTER unset): append to the file PRINTER.OUT in the current
//     directory. The name is resolved at open(), so it follows the directory the
//     program is in when it prints.
//  2. "|command": one run of `/bin/sh -c command` per open()/close() pair, the
//     bytes written to its standard input. The command's standard output and
//     standard error go to a private scratch file, never to the screen; when the
//     command fails, the last line it wrote is part of the error text. The command
//     starts with SIGPIPE at its default action whatever this program does with it.
//  3. "pdf:DIR": each printout becomes one PDF file in the folder DIR, drawn from
//     its printer-language bytes (escp.h, page_render.h). The pages follow the
//     printout's kind (Kind below, given to openAs()): an envelope on #10
//     envelope pages, a label one label a page at the label's size, every other
//     kind on the paper KVT_PAGE_SIZE names ("letter", the default, or "a4").
//     The bytes are read as they are written and the pages drawn when the
//     printout is closed. The file is DIR/<program>-<kind>-<yyyymmdd>-<hhmmss>.pdf
//     (the running program's name, the kind's word, the program clock's time;
//     never anything printed), with "-2", "-3", ... before ".pdf" when the name
//     is taken; it is created new (never over a file or through a symbolic link
//     that is there), mode 0660, in the folder DIR itself: a symbolic link at DIR
//     is refused. A printout of more than 64 MiB is refused.
//  4. Any other text is a path. A character device there is a device printer
//     (written with write(2), its status read through the parallel-port status
//     query); anything else is a file the bytes are appended to, created 0660 (the
//     suite shares its directory through a group) when it is missing.
//  5. Never through a symbolic link (own_file.h): a link at PRINTER.OUT, at the
//     file or device a path names, or at a pdf: folder is refused, by status()
//     (not ready) and by open(), with "<sink>: is a symbolic link; not written";
//     a link to a device too: name the device itself. A file sink's name that
//     holds no regular file (a FIFO planted there) is refused the same way.
//     A character device that does not answer the parallel-port status query (a
//     tty, /dev/null) is never ready: reach such a device through a command
//     ("|cat > /dev/ttyS0").
//
// Contracts:
//  1. status() never prints, never starts the command and never creates a file.
//  2. open() (or openAs()) starts one printout, close() ends it; write() only
//     between the two. The kind openAs() is given changes only the PDF sink's
//     pages and file name: every other sink prints every kind's bytes alike.
//     open(), write() and close() throw Error when they fail; what() names the sink
//     and the reason. open() of an open sink and write() of a closed one throw too.
//  3. write() writes every byte before it returns (partial writes and EINTR are
//     retried) or throws.
//  4. A command's close() waits for the command to end and throws when it exited
//     with a non-zero status or was killed. A command that stops reading makes
//     write() (or close()) throw; SIGPIPE never reaches this program's handlers.
//  5. A sink's destructor ends an open printout without throwing (a command is
//     waited for, its result dropped).
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kvt::printer {

// The four conditions of the printer-ready check.
struct Status {
  bool paperOut = false;
  bool busy = false;
  bool timeout = false;
  bool ioError = false;
  // Why the printer is not ready, in a few words; never blank when not ready.
  std::string detail;

  bool ready() const { return !paperOut && !busy && !timeout && !ioError; }
};

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a printout is: the suite's printouts each name theirs. Printout is the
// kind of bytes that say nothing of what they are.
enum class Kind { Printout, Receipt, Ledger, Label, Envelope, Letter, Superbill };

// The kind's word in a PDF file's name: "printout", "receipt", "ledger",
// "label", "envelope", "letter", "superbill".
std::string_view kindName(Kind kind);

class Sink {
 public:
  virtual ~Sink();
  // Asks without printing (contract 1).
  virtual Status status() = 0;
  // A printout of the kind Printout.
  virtual void open() = 0;
  // A printout of the given kind; a sink that does not tell kinds apart opens as
  // open() does.
  virtual void openAs(Kind kind);
  virtual void write(std::string_view bytes) = 0;
  virtual void close() = 0;
};

// The sink a KVT_PRINTER setting names (rules 1 to 4 above). Never fails: a sink
// that cannot print says so through status() and open().
std::unique_ptr<Sink> sinkFor(std::string_view setting);

// The program's printer, made on first use from getenv("KVT_PRINTER").
Sink& current();
// Replaces the program's printer (tests, the headless screen). A null sink makes
// the next current() read KVT_PRINTER again.
void setCurrentForTesting(std::unique_ptr<Sink> sink);
// current().status()
Status status();

// The printer status that a parallel port's status byte stands for, as the Linux
// LPGETSTATUS query returns it (the LP_P* bits of <linux/lp.h>): out of paper
// when LP_POUTPA is set, busy when LP_PBUSY is clear (the bit reads inverted),
// an I/O error when LP_PERRORP is clear (the error line is active low) or when
// the printer is not selected (LP_PSELECD clear: switched off line). The port
// has no time-out line; a time-out is only reported when the query itself times out.
Status fromParallelPortStatus(int lpStatus);

}  // namespace kvt::printer
