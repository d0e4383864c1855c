// EXPENSE.DAT, prefix EXP: the office's money journal by doctor and date. Billing
// adds one entry per billed payment ("P", "PAYMENT ") or adjustment ("A",
// "ADJUST. "); other entries come from outside the suite's billing.
#pragma once

#include "runtime/store/layout.h"

namespace kvt {

struct Expense {
  Byte DOC_ID = 0;
  Long DATE = 0;
  Str<1> TYPE;
  Str<8> EXPENSE;
  Decimal<7, 2> AMOUNT;
  Str<40> DESCR;

  static const Layout& layout();
};

inline constexpr KeyId<Expense> EXP_D1_KEY{0};

}  // namespace kvt
