// The "Now Billing" line (see now_billing.h).
#include "shared/now_billing.h"

#include "runtime/console.h"
#include "runtime/picture.h"
#include "runtime/screen.h"

namespace kvt {

NowBilling::NowBilling() : line_(24, 1, 1, Screen::kCols, attrs::Message) {
  screen().hideCursor();
  screen().text(24, 27, "Now Billing", attrs::Message);
  screen().text(24, 52, "...", attrs::Message.blinking());
}

void NowBilling::show(Decimal<11, 0> acctId) {
  static const Picture kNumber = Picture::pattern("###-##-####");
  screen().text(24, 40, kNumber.format(acctId.raw()), Attr{Color::White, Color::Black});
  const auto now = std::chrono::steady_clock::now();
  if (now - shown_ >= std::chrono::milliseconds(100)) {
    console::present();
    shown_ = now;
  }
}

}  // namespace kvt
