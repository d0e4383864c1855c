/*
 * Describes the journal record, whose key keeps one doctor's entries together in date order.
 */
#include "shared/records/expense.h"

namespace kvt {

// D1_KEY allows duplicates because a doctor can have several entries on one day.
const Layout& Expense::layout() {
  static const Layout L = layoutOf<Expense>("EXPENSE.DAT", "EXP", 59)
                              .field(KVT_FIELD(Expense, DOC_ID))
                              .field(KVT_DATE(Expense, DATE))
                              .field(KVT_FIELD(Expense, TYPE))
                              .field(KVT_FIELD(Expense, EXPENSE))
                              .field(KVT_FIELD(Expense, AMOUNT))
                              .field(KVT_FIELD(Expense, DESCR))
                              .key("D1_KEY", {"DOC_ID", "DATE"}, KeyRule::Duplicates)
                              .build();
  return L;
}

}  // namespace kvt
