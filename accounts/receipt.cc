// RECEIPT: the payment receipt of the account in ACC (F4 of the account
// table). It asks for the date range and the invoice message, then prints, from
// the account's first billed transaction in the range, every payment and
// adjustment of the account up to the to date (later pending ones included),
// with a running total, and the message at the end. Esc or F10 stops it.
#include <cstdint>
#include <string>
#include <vector>

#include "accounts/accounts.h"
#include "accounts/ledger.h"
#include "accounts/printout.h"
#include "runtime/base/clock.h"
#include "runtime/print/report.h"
#include "runtime/screen/console.h"
#include "runtime/screen/window.h"
#include "shared/books.h"
#include "shared/damaged.h"
#include "shared/look.h"
#include "shared/print_frame.h"
#include "shared/print_line.h"

namespace kvt::acc {
namespace {

// The page length the receipt's report is declared with.
constexpr int kReceiptLines = 42;
constexpr int kMessageLines = 5, kMessageWidth = 72;

const char kFooterText[] = "Thank you. Please keep this receipt for your records.";

Report::Section receiptHeader(const PrintSettings& settings, const Account& a, Date printed, int page) {
  const PrintSet::CodeGroup& c = settings.codes;
  Report::Section h = pageTop(settings, {8, 82, 9, 84, 32, " PAYMENT RECEIPT"}, printed, page);
  h.push_back(PrintLine()
                  .at(9, "Account:")
                  .add(c.BLACK.view())
                  .add(c.BOLDON.view())
                  .add(accountNumberText(a.ACCT_ID))
                  .add(c.BOLDOFF.view()));
  for (const std::string& text : {nameLine(a), a.ADDRESS.str(), cityLine(a)})
    h.push_back(PrintLine().at(18, c.BOLDON.view()).add(text).add(c.BOLDOFF.view()));
  h.push_back("");
  h.push_back(PrintLine().at(8, c.CYAN.view()).add(" ").add(std::string(82, '-')));
  h.push_back(PrintLine().at(10, "Date              Description                                         Amount"));
  h.push_back(PrintLine().at(9, std::string(82, '-')));
  return h;
}

Report::Section receiptFooter(const PrintSet::CodeGroup& c) {
  return {PrintLine()
              .at(26, c.CPI17.view())
              .add(c.SUBON.view())
              .add(centred(kFooterText, 58))
              .add(c.SSOFF.view())
              .add(c.BLACK.view())
              .add(" ")
              .add(c.CPI10.view()),
          "", "", ""};
}

std::string adjMarker(bool adj) { return adj ? "ADJ" : "   "; }

// A detail is this line and the rule below it (detailRule). The amount takes any
// payment the journal holds ($99,999.99): it starts a column before the layout's
// position, so that it still ends one blank before the marker.
std::string detailLine(const PrintSet::CodeGroup& c, const Transact& t, bool adjustment) {
  static const Picture kAmount = Picture::number(5, 2).currency().commas();
  return PrintLine()
      .at(8, c.BLACK.view())
      .at(15, printedDate(t.DATE))
      .at(33, t.DESCR.view())
      .at(81, kAmount.format(t.AMOUNT.raw()))
      .at(92, adjMarker(adjustment));
}

std::string detailRule(const PrintSet::CodeGroup& c) {
  return PrintLine().at(8, c.CYAN.view()).blanks(20).add(std::string(63, '-'));
}

// The total takes six whole digits ($999,999.99-), many payments' worth; "Total"
// starts a column before the layout's position, so that the amount still ends
// where the details' amounts end.
Report::Section closing(const PrintSet::CodeGroup& c, std::int64_t totalCents, const std::string& message) {
  static const Picture kTotal = Picture::number(6, 2).currency().commas().trailingMinus();
  Report::Section s = {"",
                       PrintLine()
                           .at(68, "Total")
                           .add(c.BLACK.view())
                           .add(c.BOLDON.view())
                           .add(kTotal.format(totalCents))
                           .add(c.BOLDOFF.view())
                           .add(adjMarker(totalCents < 0))
                           .add(c.CYAN.view()),
                       PrintLine().at(59, std::string(32, '=')), "", ""};
  for (int i = 0; i < kMessageLines; ++i)
    s.push_back(PrintLine()
                    .at(13, c.ITLICON.view())
                    .add(std::string_view(message).substr(std::size_t(i) * kMessageWidth, kMessageWidth))
                    .add(c.ITLICOFF.view()));
  s.push_back("");
  s.push_back("");
  return s;
}

// Whether the user asked to stop: Esc or F10 waiting. Any other key beeps.
bool stopAsked() {
  const std::optional<Key> k = console::pollKey();
  if (!k) return false;
  if (*k == Key::Esc || *k == Key::F10) return true;
  console::beep();
  return false;
}

// The account's payments and adjustments from the cursor of TRANSACT.DAT on, up
// to the to date, read in one read scope. The printing comes after it: a printer
// that keeps the program waiting must not keep other stations from writing.
// A transaction the store cannot decode is skipped and counted in `damaged`.
std::vector<Transact> receiptRows(const Account& a, Damaged& damaged) {
  std::vector<Transact> rows;
  RecordFile::ReadScope scope(TRANSACT_DAT);
  while (readPast(TRANSACT_DAT, damaged) && TRA.ACCT_ID == a.ACCT_ID && TRA.DATE <= toDate)
    if (transKind(TRA) != TransKind::Charge) rows.push_back(TRA);
  return rows;
}

// Prints the receipt's rows and its closing section, unless the user stops it
// first.
void printReceipt(Report& report, const PrintSet::CodeGroup& c, const std::vector<Transact>& rows,
                  const std::string& message) {
  std::int64_t total = 0;
  Report::Section detail{std::string(), detailRule(c)};  // the rule is the same for every one
  for (const Transact& t : rows) {
    if (stopAsked()) return;
    const bool adjustment = transKind(t) == TransKind::Adjustment;
    total += adjustment ? -t.AMOUNT.raw() : t.AMOUNT.raw();
    detail[0] = detailLine(c, t, adjustment);
    report.print(detail);
  }
  report.print(closing(c, total, message));
}

}  // namespace

void RECEIPT() {
  const Date printed = clock::today();
  const Account account = ACC;
  LGR_DAT();
  MSG_SEL();
  if (selectionCancelled == 1) return;
  Damaged damaged;
  printOut(printer::Kind::Receipt, [&](PrintJob& job) {
    const PrintSettings settings = readPrintSettings(PRINT_SET, LOGO_SET);
    const Window printing = sortingDataWindow();
    // A code no longer on file prints the message the buffer holds.
    MSG.MSG = chosenMessage;
    ignoreStatus(INV_MSG_DAT.get(MSG_MSG_KEY), "a failed read leaves the message picked from the list");
    const std::string message = MSG.MESSAGE.str();

    const RecPtr first = firstBilled(account.ACCT_ID, fromDate, toDate, {}, &damaged);
    if (first == 0) {
      look::notice({{10, "NO Payments found in the Date Range:"},
                    {47, printedDate(fromDate)},
                    {59, "-"},
                    {61, printedDate(toDate)}});
      return;
    }
    if (Status st = TRANSACT_DAT.setRecord(TRA_A1_KEY, first); !st) {
      look::notice(st.text() + " - Press any key");
      return;
    }
    Report& report = job.open(kReceiptLines);
    // The last page is composed when the frame closes the report, after this function.
    report.setHeader(
        [settings, &account, printed](int page) { return receiptHeader(settings, account, printed, page); });
    report.setFooter([codes = settings.codes](int) { return receiptFooter(codes); });
    printReceipt(report, settings.codes, receiptRows(account, damaged), message);
  });
  // After everything else: how many transactions could not be read.
  tellSkipped(damaged);
  TRANSACT_DAT.clear();
}

}  // namespace kvt::acc
