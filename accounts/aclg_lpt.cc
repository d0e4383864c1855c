// ACLG_LPT: prints the ledger card last shown, from its first transaction
// with the ledger's rules, on the program's printer: a page header with the
// letterhead and the account, one line per ledger line, the totals at the end.
// Printer control strings come from PRINT.SET, five bytes each.
#include <string>
#include <vector>

#include "accounts/accounts.h"
#include "accounts/ledger.h"
#include "accounts/printout.h"
#include "runtime/base/clock.h"
#include "runtime/print/report.h"
#include "shared/books.h"
#include "shared/look.h"
#include "shared/print_frame.h"
#include "shared/print_line.h"

namespace kvt::acc {
namespace {

// The page length the card's report is declared with.
constexpr int kCardLines = 45;

// Both rules are 91 characters wide, and their bars stand where cardLine and closing print theirs.
// A change to one column's width has to be made here, in the heading text and in the positions of
// both functions.
const char kRule[] = "+----+-------------+--------+---------------------+---------+--------------+--------------+";
// The first four cells of kRule run together here as one of 49: 4 + 13 + 8 + 21 characters and the
// three bars between them.
const char kTotalsRule[] =
    "+-------------------------------------------------+---------+--------------+--------------+";

// Takes the name, address and balance from ACC at the moment of the call, so ACC must hold the
// account before any print that can start a page.
Report::Section cardHeader(const PrintSettings& settings, Date printed, int page) {
  const PrintSet::CodeGroup& c = settings.codes;
  static const Picture kBalance = Picture::number(5, 2).currency().commas().trailingMinus();
  const std::int64_t balance = balanceCents(ACC);
  Report::Section h = pageTop(settings, {3, 91, 4, 89, 28, " ACCOUNT LEDGER CARD"}, printed, page);
  // Positions count the control strings, which fill five places in the line but none on paper.
  // Three strings come before 77 and a fourth starts there, so the name prints at 77 + 5 - 20 =
  // column 62.
  h.push_back(PrintLine()
                  .at(4, "Account:")
                  .add(c.BLACK.view())
                  .add(c.BOLDON.view())
                  .add(accountNumberText(ACC.ACCT_ID))
                  .add(c.BOLDOFF.view())
                  .at(77, c.BOLDON.view())
                  .add(nameLine(ACC))
                  .add(c.BOLDOFF.view()));
  // With a single string in front, the address prints at column 62 too, under the name.
  h.push_back(PrintLine().at(62, c.BOLDON.view()).add(ACC.ADDRESS.view()).add(c.BOLDOFF.view()));
  // Five strings come before 87, which puts the city at 87 - 25 = column 62. A string added or
  // dropped here moves whatever follows it by five.
  h.push_back(PrintLine()
                  .at(4, c.CYAN.view())
                  .add("Balance:")
                  .add(c.RED.view())
                  .add(c.BOLDON.view())
                  .add(kBalance.format(balance))
                  .add(c.BOLDOFF.view())
                  .at(45, creditMarker(balance < 0))
                  .at(49, c.BLACK.view())
                  .at(87, c.BOLDON.view())
                  .add(cityLine(ACC))
                  .add(c.BOLDOFF.view()));
  h.push_back("");
  h.push_back("");
  h.push_back(PrintLine().at(4, c.CYAN.view()).add(kRule));
  h.push_back(
      PrintLine().at(4, "| No | Date        | Trans. | Description         | Charge  | Payment      | Balance      |"));
  h.push_back(PrintLine().at(4, c.CYAN.view()).add(kRule));
  return h;
}

// Each cell has two control strings, so a bar's position runs ten further ahead of its printed
// column with every cell: the bar at 19 prints at 9, the one at 43 at 23, the last one, at 164, at
// 94. That is where kRule has its bars. The last string is CYAN, and the next line's opening bar
// sends none of its own.
std::string cardLine(const PrintSet::CodeGroup& c, const LedgerLine& l) {
  return PrintLine()
      .at(4, "|")
      .at(5, c.BLACK.view())
      .at(10, Picture::number(3).format(l.number))
      .at(13, c.CYAN.view())
      .at(19, "|")
      .at(21, c.BLACK.view())
      .at(26, printedDate(l.date))
      .at(37, c.CYAN.view())
      .at(43, "|")
      .at(45, c.BLACK.view())
      .at(50, tranColumn(l))
      .at(56, c.CYAN.view())
      .at(62, "|")
      .at(64, c.BLACK.view())
      .at(69, Picture::text(19).format(l.descr))
      .at(88, c.CYAN.view())
      .at(94, "|")
      .at(96, c.BLACK.view())
      .at(101, chargeColumn(l))
      .at(108, c.CYAN.view())
      .at(114, "|")
      .at(116, c.BLACK.view())
      .at(121, paymentColumn(l))
      .at(133, c.CYAN.view())
      .at(139, "|")
      .at(141, c.BLACK.view())
      .at(146, balanceColumn(l))
      .at(158, c.CYAN.view())
      .at(164, "|");
}

Report::Section closing(const PrintSet::CodeGroup& c, const LedgerTotals& t) {
  // The same reckoning with more strings: four before the bar at 84 put it at column 64, ten
  // before 129 at 79. The last bar has thirteen strings and the two-byte pairs at 156 and 160
  // before it: 168 - 65 - 4 - 5 = 94.
  const std::string totals = PrintLine()
                                 .at(4, "| >>>>>>>>>>>>>>   ACCOUNT TOTAL   <<<<<<<<<<<<<< |")
                                 .at(55, c.MAGENTA.view())
                                 .at(61, c.BOLDON.view())
                                 .at(66, chargePicture().format(t.chargeDollars))
                                 .at(73, c.BOLDOFF.view())
                                 .at(79, c.CYAN.view())
                                 .at(84, "|")
                                 .at(85, c.MAGENTA.view())
                                 .at(91, c.BOLDON.view())
                                 .at(96, paymentPicture().format(t.paymentCents))
                                 .at(106, c.BOLDOFF.view())
                                 .at(111, c.BOLDON.view())
                                 .at(116, creditMarker(t.paymentCents < 0))
                                 .at(118, c.BOLDOFF.view())
                                 .at(124, c.CYAN.view())
                                 .at(129, "|")
                                 .at(130, c.MAGENTA.view())
                                 .at(136, c.BOLDON.view())
                                 .at(141, paymentPicture().format(t.balanceCents))
                                 .at(151, c.BOLDOFF.view())
                                 .at(156,
                                     "\x1B"
                                     "E")
                                 .at(158, creditMarker(t.balanceCents < 0))
                                 .at(160,
                                     "\x1B"
                                     "F")
                                 .at(163, c.CYAN.view())
                                 .at(168, "|");
  const std::string rule = PrintLine().at(4, kTotalsRule);
  return {rule, totals, rule};
}

}  // namespace

// Relies on what ACCT_LGR left behind: ledgerStart, ledgerStartPassed and toDate. The range's
// first day is not passed on, since ledgerStart already stands for it.
void ACLG_LPT() {
  // The caller's account buffer (the account form's) is given back as it was,
  // once the frame has closed the card.
  struct Keep {
    Account saved = ACC;
    // Runs on every way out of the function, and is needed because rereadAccount overwrites ACC
    // while the card prints.
    ~Keep() { ACC = saved; }
  } keep;
  // Declared outside the print callback so that the count outlives it and can be told at the end.
  Damaged skipped;
  printOut(printer::Kind::Ledger, [&skipped](PrintJob& job) {
    const PrintSettings settings = readPrintSettings(PRINT_SET, LOGO_SET);
    // Taken once, so a card printed across midnight has one date on all its pages.
    const Date printed = clock::today();
    const Decimal<11, 0> account = currentAccount;
    // A new Ledger reads the transactions again instead of taking over the viewer's lines.
    Ledger ledger(account, toDate);
    // The lines are read in one read scope before anything prints: a printer that
    // keeps the program waiting must not keep other stations from writing.
    std::vector<LedgerLine> lines;
    Status started;
    {
      RecordFile::ReadScope scope(TRANSACT_DAT);
      started = ledger.start(ledgerStart, ledgerStartPassed);
      LedgerLine line;
      while (started && ledger.next(&line)) lines.push_back(line);
    }
    // Copied before the check below, so the count is kept when the start failed as well.
    skipped = ledger.damaged();
    // Reported outside the read scope, because the notice waits for a key, and before job.open, so
    // the report is not opened for a ledger that did not start.
    if (!started) {
      look::notice(started.text() + " - Press any key");
      return;
    }
    Report& report = job.open(kCardLines);
    // The settings and the date are captured by value, so the callback does not depend on this
    // block's locals; ACC is global and is read afresh at each call.
    report.setHeader([settings, printed](int page) { return cardHeader(settings, printed, page); });
    report.setFooter([codes = settings.codes](int) {
      return Report::Section{PrintLine().add(codes.BLACK.view()).add(" ").add(codes.CPI10.view())};
    });
    // The header's figures as they are on file when each page starts.
    rereadAccount(account);
    for (const LedgerLine& line : lines) {
      // Any of these prints may be the one that starts a new page, so ACC is refreshed before
      // each. If the account is gone, ACC keeps its last figures and the card still finishes.
      rereadAccount(account);
      report.print({cardLine(settings.codes, line)});
    }
    // The totals belong to the ledger that was read to its end above, so they match the printed
    // lines even if transactions have changed since.
    report.print(closing(settings.codes, ledger.totals()));
  });
  TRANSACT_DAT.clear();
  // After everything else: how many transactions could not be read.
  tellSkipped(skipped);
}

}  // namespace kvt::acc
