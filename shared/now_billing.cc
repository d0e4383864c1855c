// The "Now Billing" line (see now_billing.h).
#include "shared/now_billing.h"

#include "runtime/screen/console.h"
#include "runtime/screen/picture.h"
#include "runtime/screen/screen.h"
#include "shared/look.h"

namespace kvt {

namespace {
constexpr Attr kBright{Color::White, Color::Black};
}  // namespace

NowBilling::NowBilling() : line_(24, 1, 1, Screen::kCols, attrs::Message) {
  screen().hideCursor();
  // These texts are only written here; the constructor does not call present().
  screen().text(24, 27, "Now Billing", attrs::Message);
  screen().text(24, 52, "...", attrs::Message.blinking());
}

void NowBilling::show(Decimal<11, 0> acctId) {
  static const Picture kNumber = Picture::pattern("###-##-####");
  screen().text(24, 40, kNumber.format(acctId.raw()), kBright);
  tick();
}

// A negative count is shown as 0.
std::string NowBilling::count(std::int64_t n, int width) { return Picture::count(width).format(n < 0 ? 0 : n); }

void NowBilling::progress(std::int64_t billed, std::int64_t pending) {
  // The three parts adjoin: seven columns from 57 reach 63, " of " takes 64 to 67, and the pending
  // count starts at 68.
  screen().text(24, kBilledCol, count(billed), kBright);
  screen().text(24, kOfCol, " of ", attrs::Message);
  screen().text(24, kPendingCol, count(pending), kBright);
  tick();
}

void NowBilling::tick() {
  // A call 40 ms after the last update leaves its text for a later one, so the final values may
  // need an explicit present().
  if (std::chrono::steady_clock::now() - shown_ >= std::chrono::milliseconds(100)) present();
}

void NowBilling::present() {
  console::present();
  // Taken after the output, so the tenth of a second runs from its end.
  shown_ = std::chrono::steady_clock::now();
}

bool tellNotBilled(const BillingRun& run) {
  // A stop is told in preference to refusals, whose number then goes unmentioned.
  if (!run.stopped().empty()) {
    look::notice("Billing stopped: " + run.stopped() + " - Press any key");
    return true;
  }
  if (run.refused() > 0) {
    look::notice(std::to_string(run.refused()) + " not billed: " + run.firstRefusal() + " - Press any key");
    return true;
  }
  return false;
}

}  // namespace kvt
