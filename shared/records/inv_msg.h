// INV_MSG.DAT, prefix MSG: the messages printed at the foot of receipts and
// invoices. The memo MESSAGE is used as 5 lines of 72 characters.
#pragma once

#include "runtime/store/layout.h"

namespace kvt {

struct InvoiceMsg {
  Str<8> MSG;
  Str<32> DESCRIPTION;
  Str<360> MESSAGE;  // memo

  static const Layout& layout();
};

inline constexpr KeyId<InvoiceMsg> MSG_MSG_KEY{0};

}  // namespace kvt
