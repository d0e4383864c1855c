// The charge form's save (KVT_PAT's CHG_UPD) beside the payment form's save
// (KVT_ACC's PAY_UPD), on the headless console, over offices of 100 and of
// 300,000 patients (one account and one billed charge each). One iteration
// fills each form in turn for a patient picked at random and times its save:
// from the Enter on the pause to the form's return, with the record written.
// The record is then deleted again (untimed), so every save is an add on a
// patient's day with the same transactions. The two sides alternate key for
// key, so a loaded machine slows both alike: read the paired ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/key_timing.h"
#include "patients/patients.h"
#include "patients/visits.h"
#include "runtime/screen/console.h"
#include "runtime/screen/headless.h"

namespace kvt::bench {
namespace {

using Clock = std::chrono::steady_clock;
const std::vector<std::int64_t> kSizes = {100, 300'000};

std::int64_t accountOf(std::int64_t i) { return 100'000'000 + (i * 7919) % 900'000'000; }

std::vector<RecordFile*> programFiles() {
  using namespace pat;
  return {&PATIENT_DAT, &ACCOUNT_DAT, &TRANSACT_DAT, &EXPENSE_DAT, &DOCTOR_DAT,
          &INSURCO_DAT, &PROCED_DAT,  &DIAGNOS_DAT,  &DEFINES_DAT, &SBILL_DAT};
}
void closeProgramFiles() {
  for (RecordFile* f : programFiles())
    if (f->isOpen()) f->close();
}

// n accounts, each with one patient (member 1) and one billed charge; two
// doctors; one procedure.
void build(std::int64_t n) {
  using namespace pat;
  for (RecordFile* f : programFiles())
    if (Status st = f->create(); !st) failHard(f->name() + ": " + st.text());
  DOCTOR_DAT.clear();
  DOC.REC_ID = 1;
  DOC.FIRST = "Ellen";
  DOC.LAST = "Hartwell";
  if (!DOCTOR_DAT.add()) failHard("doctor");
  PROCED_DAT.clear();
  PRO.PROC = "99213";
  PRO.SHORT = "Office vis";
  PRO.MED_CHRG = Decimal<7, 0>::fromRaw(85);
  if (!PROCED_DAT.add()) failHard("procedure");
  Transaction tx{&ACCOUNT_DAT, &PATIENT_DAT, &TRANSACT_DAT};
  if (Status st = tx.begin(); !st) failHard("begin: " + st.text());
  for (std::int64_t i = 0; i < n; ++i) {
    const std::int64_t acct = accountOf(i);
    ACCOUNT_DAT.clear();
    ACC.ACCT_ID = Decimal<11, 0>::fromRaw(acct);
    ACC.LAST = "Account" + std::to_string(i);
    ACC.FIRST = "Guarantor";
    if (Status st = ACCOUNT_DAT.add(); !st) failHard("account: " + st.text());
    PATIENT_DAT.clear();
    PAT.ACCT_ID = ACC.ACCT_ID;
    PAT.PAT_ID = Decimal<13, 0>::fromRaw(acct * 10 + 1);
    PAT.LAST = ACC.LAST;
    PAT.FIRST = "Patient";
    if (Status st = PATIENT_DAT.add(); !st) failHard("patient: " + st.text());
    TRANSACT_DAT.clear();
    TRA.ACCT_ID = ACC.ACCT_ID;
    TRA.PAT_ID = PAT.PAT_ID;
    TRA.DATE = 72000 + Long(i % 3000);
    TRA.TYPE = "C";
    TRA.TRAN = 1;
    TRA.STATUS = "*";
    TRA.DOC_ID = 1;
    TRA.AMOUNT = Decimal<9, 2>::fromRaw(8500);
    TRA.DESCR = "Office vis";
    if (Status st = TRANSACT_DAT.add(); !st) failHard("transaction: " + st.text());
  }
  if (Status st = tx.commit(); !st) failHard("commit: " + st.text());
  closeProgramFiles();
}

SizedOffices& data() {
  static SizedOffices d({"kvt-charges-bench", build, pat::openFiles, closeProgramFiles});
  return d;
}

// Puts the patient of account i in PAT and its account in ACC.
void choose(std::int64_t i) {
  using namespace pat;
  PATIENT_DAT.clear();
  PAT.PAT_ID = Decimal<13, 0>::fromRaw(accountOf(i) * 10 + 1);
  if (!PATIENT_DAT.get(PAT_PAT_KEY)) failHard("patient missing");
  ACCOUNT_DAT.clear();
  ACC.ACCT_ID = PAT.ACCT_ID;
  if (!ACCOUNT_DAT.get(ACC_ACCT_KEY)) failHard("account missing");
}

// Runs a form for an add with its keys queued; returns the time of its save.
double timedSave(Headless& io, void (*form)(), const std::vector<std::string>& typed) {
  Clock::time_point t0;
  for (const std::string& t : typed) {
    if (!t.empty()) io.type(t);
    io.key(Key::Enter);
  }
  io.then([&] { t0 = Clock::now(); });
  io.key(Key::Enter);  // the pause: the save
  pat::TRANSACT_DAT.clear();
  requestCode = kRequestAdd;
  form();
  const double dt = std::chrono::duration<double>(Clock::now() - t0).count();
  if (requestCode != kRequestDone) failHard("the form did not save");
  // Untimed: the record goes again.
  if (!pat::TRANSACT_DAT.getByPointer(pat::TRANSACT_DAT.pointer()) || !pat::TRANSACT_DAT.del())
    failHard("cannot delete the record saved");
  return dt;
}

void BM_Save(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  data().use(n);
  Headless& io = useHeadless();
  acc::lastDoctor = 1;
  std::mt19937_64 rng(20261222);
  std::vector<double> charge, payment;
  for (auto _ : state) {
    choose(std::int64_t(rng() % std::uint64_t(n)));
    // The charge form: date, number, doctor, procedure, insurer, amount, text.
    const double c = timedSave(io, pat::CHG_UPD, {"", "", "1", "99213", "", "", ""});
    // The payment form: the type's hot letter completes it; doctor, date, number, amount, text.
    io.type("p");
    const double p = timedSave(io, acc::PAY_UPD, {"1", "", "", "5", ""});
    state.SetIterationTime(c + p);
    charge.push_back(c * 1e6);
    payment.push_back(p * 1e6);
  }
  console::install(nullptr);
  // The paired figure: the median of each iteration's charge time over its payment time.
  std::vector<double> ratios;
  for (std::size_t i = 0; i < charge.size(); ++i)
    if (payment[i] > 0) ratios.push_back(charge[i] / payment[i]);
  std::sort(ratios.begin(), ratios.end());
  if (!ratios.empty()) state.counters["paired_ratio"] = ratios[ratios.size() / 2];
  reportKeys(state, "payment form save (PAY_UPD)", payment);
  reportKeys(state, "charge form save (CHG_UPD)", charge);
}

void sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t n : kSizes) b->Arg(n);
  b->UseManualTime()->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_Save)->Apply(sizes);

void printSummary() {
  const std::int64_t small = kSizes.front(), large = kSizes.back();
  if (!printKeySummary(small, large, "save", 32, "100 patients", "300,000 patients", 20)) return;
  const double build = data().buildSeconds(large);
  if (build > 0) std::printf("building the office of %lld patients: %.2f s\n", (long long)large, build);
}

}  // namespace
}  // namespace kvt::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  kvt::bench::printSummary();
  benchmark::Shutdown();
  return 0;
}
