// The records that imported patients and transactions name in other files
// (tools/admin/import_references.h), written straight into the office's files of
// the current directory, made when missing: a test of another rule gives its rows
// something to name.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/store/store.h"
#include "shared/records/all.h"

namespace kvt::testing {

struct Referenced {
  std::vector<std::int64_t> accounts, patients;
  std::vector<int> doctors, insurers;
};

namespace detail {
template <class R, class Set>
void storeAll(const std::vector<std::int64_t>& values, Set set) {
  if (values.empty()) return;
  R buf;
  RecordFile f(buf);
  ASSERT_TRUE(f.openOrCreate()) << R::layout().fileName;
  BulkLoad load(f);
  ASSERT_TRUE(load.begin());
  for (std::int64_t v : values) {
    f.clear();
    set(buf, v);
    ASSERT_TRUE(load.loading() ? load.add() : f.add()) << R::layout().fileName << " " << v;
  }
  if (load.loading()) {
    ASSERT_TRUE(load.finish());
  }
}
}  // namespace detail

inline void storeReferenced(const Referenced& r) {
  detail::storeAll<Account>(r.accounts, [](Account& a, std::int64_t v) { a.ACCT_ID = Decimal<11, 0>::fromRaw(v); });
  detail::storeAll<Patient>(r.patients, [](Patient& p, std::int64_t v) {
    p.PAT_ID = Decimal<13, 0>::fromRaw(v);
    p.ACCT_ID = Decimal<11, 0>::fromRaw(v / 10);
  });
  detail::storeAll<Doctor>(std::vector<std::int64_t>(r.doctors.begin(), r.doctors.end()),
                           [](Doctor& d, std::int64_t v) { d.REC_ID = static_cast<Byte>(v); });
  detail::storeAll<InsuranceCo>(std::vector<std::int64_t>(r.insurers.begin(), r.insurers.end()),
                                [](InsuranceCo& i, std::int64_t v) { i.CODE = static_cast<Short>(v); });
}

}  // namespace kvt::testing
