/*
 * Describes the message record, found by its unique MSG. The 40 bytes are MSG 8 and DESCRIPTION
 * 32; the memo's 360 are apart.
 */
#include "shared/records/inv_msg.h"

namespace kvt {

const Layout& InvoiceMsg::layout() {
  static const Layout L = layoutOf<InvoiceMsg>("INV_MSG.DAT", "MSG", 40)
                              .field(KVT_FIELD(InvoiceMsg, MSG))
                              .field(KVT_FIELD(InvoiceMsg, DESCRIPTION))
                              .memo(KVT_MEMO(InvoiceMsg, MESSAGE))
                              .key("MSG_KEY", {"MSG"}, KeyRule::Unique)
                              .build();
  return L;
}

}  // namespace kvt
