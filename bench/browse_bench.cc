// The account table (ACCT_TBL) on the headless console, over ACCOUNT.DAT files of
// 100 and of 100,000 accounts: the time the table takes for one key, from the key
// to the table's next wait for a key. Each benchmark enters the real ACCT_TBL with
// the program's own files and queues its keys with actions between them: one
// action before a timed key takes the time, one after it (it runs when the table
// waits again) gives that key's time and queues the next step. Keys that only put
// the table where the next timed key needs it (back to the first page, the bar to
// the last line, emptying the locator) go between the steps, outside the times.
// When nothing more is queued, the headless console throws InputExhausted and the
// table is left with it.
//
// The figures are the median, p99 and maximum per key (state.counters, in µs) of
// the run Google Benchmark reports; the Time column is the mean (manual time, keys
// only); `moved` is the share of keys after which the list showed other lines. At
// the end the program prints the medians of both sizes side by side.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "accounts/accounts.h"
#include "bench/bench_common.h"
#include "bench/key_timing.h"
#include "runtime/screen/console.h"
#include "runtime/screen/headless.h"

namespace kvt::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPageRows = 16, kFirstRow = 7;  // the account table's lines and their first row
const std::vector<std::int64_t> kSizes = {100, 100'000};

// ---- the data ------------------------------------------------------------------

const char* const kLast[] = {
    "Smith",      "Johnson",   "Williams", "Brown",     "Jones",    "Garcia",   "Miller",    "Davis",      "Rodriguez",
    "Martinez",   "Hernandez", "Lopez",    "Gonzalez",  "Wilson",   "Anderson", "Thomas",    "Taylor",     "Moore",
    "Jackson",    "Martin",    "Lee",      "Perez",     "Thompson", "White",    "Harris",    "Sanchez",    "Clark",
    "Ramirez",    "Lewis",     "Robinson", "Walker",    "Young",    "Allen",    "King",      "Wright",     "Scott",
    "Torres",     "Nguyen",    "Hill",     "Flores",    "Green",    "Adams",    "Nelson",    "Baker",      "Hall",
    "Rivera",     "Campbell",  "Mitchell", "Carter",    "Roberts",  "Gomez",    "Phillips",  "Evans",      "Turner",
    "Diaz",       "Parker",    "Cruz",     "Edwards",   "Collins",  "Reyes",    "Stewart",   "Morris",     "Morales",
    "Murphy",     "Cook",      "Rogers",   "Gutierrez", "Ortiz",    "Morgan",   "Cooper",    "Peterson",   "Bailey",
    "Reed",       "Kelly",     "Howard",   "Ramos",     "Kim",      "Cox",      "Ward",      "Richardson", "Watson",
    "Brooks",     "Chavez",    "Wood",     "James",     "Bennett",  "Gray",     "Mendoza",   "Ruiz",       "Hughes",
    "Price",      "Alvarez",   "Castillo", "Sanders",   "Patel",    "Myers",    "Long",      "Ross",       "Foster",
    "Jimenez",    "Powell",    "Jenkins",  "Perry",     "Russell",  "Sullivan", "Bell",      "Coleman",    "Butler",
    "Henderson",  "Barnes",    "Gonzales", "Fisher",    "Vasquez",  "Simmons",  "Romero",    "Jordan",     "Patterson",
    "Alexander",  "Hamilton",  "Graham",   "Reynolds",  "Griffin",  "Wallace",  "Moreno",    "West",       "Cole",
    "Hayes",      "Bryant",    "Herrera",  "Gibson",    "Ellis",    "Tran",     "Medina",    "Aguilar",    "Stevens",
    "Murray",     "Ford",      "Castro",   "Marshall",  "Owens",    "Harrison", "Fernandez", "McDonald",   "Woods",
    "Washington", "Kennedy",   "Wells",    "Vargas",    "Henry",    "Chen",     "Freeman",   "Webb",       "Tucker",
    "Guzman",     "Burns",     "Crawford", "Olson",     "Simpson",  "Porter",   "Hunter",    "Gordon",     "Mendez",
    "Silva",      "Shaw",      "Snyder",   "Mason",     "Dixon",    "Munoz",    "Hunt",      "Hicks",      "Holmes",
    "Palmer",     "Wagner",    "Black",    "Robertson", "Boyd",     "Rose",     "Stone",     "Salazar",    "Fox",
    "Warren",     "Mills",     "Meyer",    "Rice",      "Schmidt",  "Garza",    "Daniels",   "Ferguson",   "Nichols",
    "Stephens",   "Soto",      "Weaver",   "Ryan",      "Gardner",  "Payne",    "Grant",     "Dunn",       "Kelley",
    "Spencer",    "Hawkins",
};
const char* const kFirst[] = {
    "James",     "Mary",    "Robert",    "Patricia",  "John",      "Jennifer",  "Michael",   "Linda",    "David",
    "Elizabeth", "William", "Barbara",   "Richard",   "Susan",     "Joseph",    "Jessica",   "Thomas",   "Sarah",
    "Charles",   "Karen",   "Daniel",    "Lisa",      "Matthew",   "Nancy",     "Anthony",   "Betty",    "Mark",
    "Margaret",  "Donald",  "Sandra",    "Steven",    "Ashley",    "Paul",      "Kimberly",  "Andrew",   "Emily",
    "Joshua",    "Donna",   "Kenneth",   "Michelle",  "Kevin",     "Carol",     "Brian",     "Amanda",   "George",
    "Dorothy",   "Timothy", "Melissa",   "Ronald",    "Deborah",   "Edward",    "Stephanie", "Jason",    "Rebecca",
    "Jeffrey",   "Sharon",  "Ryan",      "Laura",     "Jacob",     "Cynthia",   "Gary",      "Kathleen", "Nicholas",
    "Amy",       "Eric",    "Angela",    "Jonathan",  "Shirley",   "Stephen",   "Anna",      "Larry",    "Brenda",
    "Justin",    "Pamela",  "Scott",     "Emma",      "Brandon",   "Nicole",    "Benjamin",  "Helen",    "Samuel",
    "Samantha",  "Gregory", "Katherine", "Alexander", "Christine", "Frank",     "Debra",     "Patrick",  "Rachel",
    "Raymond",   "Carolyn", "Jack",      "Janet",     "Dennis",    "Catherine", "Jerry",     "Maria",    "Tyler",
    "Heather",
};
const char* const kStreet[] = {"Main St", "Oak Ave", "Elm St",   "Maple Dr",  "Cedar Ln", "Pine St",
                               "Lake Rd", "Hill St", "Park Ave", "Church St", "Mill Rd",  "River Rd"};
const char* const kCity[] = {"Springfield", "Riverton", "Fairview", "Greenville", "Madison",
                             "Georgetown",  "Salem",    "Franklin", "Clinton",    "Ashland"};

template <class T, std::size_t N>
constexpr std::size_t countOf(const T (&)[N]) {
  return N;
}

std::vector<RecordFile*> programFiles() {
  using namespace acc;
  return {&ACCOUNT_DAT, &PATIENT_DAT, &TRANSACT_DAT, &EXPENSE_DAT, &DOCTOR_DAT,
          &INSURCO_DAT, &INV_MSG_DAT, &LOGO_SET,     &PRINT_SET};
}

void closeProgramFiles() {
  for (RecordFile* f : programFiles())
    if (f->isOpen()) f->close();
}

// ACCOUNT.DAT with n accounts (names from 200 last x 100 first names, distinct
// nine-digit account numbers, balances from a few dollars in credit to a few
// thousand owed), PATIENT.DAT and TRANSACT.DAT empty, in the current directory.
void build(std::int64_t n) {
  using namespace acc;
  for (RecordFile* f : {&ACCOUNT_DAT, &PATIENT_DAT, &TRANSACT_DAT})
    if (Status st = f->create(); !st) failHard(f->name() + ": " + st.text());
  std::mt19937_64 rng(20261222 + std::uint64_t(n));
  auto pick = [&](std::size_t count) { return std::size_t(rng() % count); };
  Transaction tx{&ACCOUNT_DAT};
  if (Status st = tx.begin(); !st) failHard("begin: " + st.text());
  for (std::int64_t i = 0; i < n; ++i) {
    ACCOUNT_DAT.clear();
    // 7919 is prime to 900,000,000, so the numbers are distinct.
    ACC.ACCT_ID = 100'000'000 + (i * 7919) % 900'000'000;
    ACC.LAST = kLast[pick(countOf(kLast))];
    ACC.FIRST = kFirst[pick(countOf(kFirst))];
    ACC.ADDRESS = std::to_string(1 + pick(9999)) + " " + kStreet[pick(countOf(kStreet))];
    ACC.CITY = kCity[pick(countOf(kCity))];
    ACC.STATE = "IL";
    ACC.ZIP = Long(62701 + pick(90));
    ACC.PHONE = std::int64_t(2175550000 + pick(10000));
    ACC.SEX = rng() % 2 ? "M" : "F";
    const std::int64_t charges = std::int64_t(pick(5000));
    ACC.CHARGES = charges;
    // Mostly part paid, some paid in full, a few in credit.
    const std::int64_t paid = std::int64_t(pick(std::size_t(charges * 100 + 2500)));
    ACC.PAYMENTS = Decimal<9, 2>::fromRaw(paid);
    if (Status st = ACCOUNT_DAT.add(); !st) failHard("add: " + st.text());
  }
  if (Status st = tx.commit(); !st) failHard("commit: " + st.text());
  closeProgramFiles();
}

SizedOffices& data() {
  static SizedOffices d({"kvt-browse-bench", build, acc::openFiles, closeProgramFiles});
  return d;
}

// ---- the figures ---------------------------------------------------------------

// The list lines as they stand on the screen.
std::string listRows() {
  std::string rows;
  for (int r = kFirstRow; r < kFirstRow + kPageRows; ++r) rows += screen().glyphsAt(r);
  return rows;
}

// ---- keys through the table ----------------------------------------------------

// One timed key and the untimed keys that go before it.
struct Step {
  std::vector<Key> before;
  Key key = Key::None;
};
using Planner = std::function<Step()>;

// Enters ACCT_TBL on the data of state.range(0) and times one planned key per
// iteration, until Google Benchmark has enough.
void timeKeys(benchmark::State& state, const std::string& name, Planner plan) {
  data().use(state.range(0));
  Headless& io = useHeadless();
  std::vector<double> us;
  Clock::time_point t0;
  std::string rowsBefore;
  std::int64_t moved = 0;
  std::function<void()> step = [&] {
    if (!state.KeepRunning()) return;  // nothing more queued: the table is left
    Step s = plan();
    for (Key k : s.before) io.key(k);
    io.then([&] {
      rowsBefore = listRows();
      t0 = Clock::now();
    });
    io.key(s.key);
    io.then([&] {
      const double dt = std::chrono::duration<double>(Clock::now() - t0).count();
      state.SetIterationTime(dt);
      us.push_back(dt * 1e6);
      moved += listRows() != rowsBefore;
      step();
    });
  };
  io.then(step);  // when the first page is shown
  try {
    acc::ACCT_TBL();
  } catch (const InputExhausted&) {
  }
  console::install(nullptr);
  // The share of timed keys after which the list showed other lines: 1 when
  // every key did its work (a locator key may land where the list already was).
  if (!us.empty()) state.counters["moved"] = double(moved) / double(us.size());
  reportKeys(state, name, std::move(us));
}

// Down with the bar on the last line: each one scrolls by one record. At the end
// of the file the table goes back to the first page and the bar to the last line.
void BM_Down(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  std::int64_t first = 1;  // the record on the first line
  bool barLast = false;
  timeKeys(state, "Down (scrolls one record)", [&] {
    Step s;
    if (!barLast || first + kPageRows - 1 >= n) {
      s.before.push_back(Key::CtrlPgUp);
      s.before.insert(s.before.end(), kPageRows - 1, Key::Down);
      first = 1;
      barLast = true;
    }
    s.key = Key::Down;
    ++first;
    return s;
  });
}

// PgDn through the file; from the last page back to the first.
void BM_PgDn(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  std::int64_t first = 1;
  timeKeys(state, "PgDn", [&] {
    Step s;
    if (first + kPageRows - 1 >= n) {
      s.before.push_back(Key::CtrlPgUp);
      first = 1;
    }
    s.key = Key::PgDn;
    first = std::min(first + kPageRows, n - kPageRows + 1);
    return s;
  });
}

// Ctrl-PgDn from the first page (Ctrl-PgUp untimed before it), and the reverse.
void BM_CtrlPgDn(benchmark::State& state) {
  timeKeys(state, "Ctrl-PgDn (last page)", [] { return Step{{Key::CtrlPgUp}, Key::CtrlPgDn}; });
}
void BM_CtrlPgUp(benchmark::State& state) {
  timeKeys(state, "Ctrl-PgUp (first page)", [] { return Step{{Key::CtrlPgDn}, Key::CtrlPgUp}; });
}

// Locator keys, every one a search: a first letter, a second letter, Backspace
// back to the first letter; then (untimed) Backspace empties the locator.
void BM_Locator(benchmark::State& state) {
  std::mt19937 rng(7);
  const std::string initials = "ABCDEFGHJKLMNOPRSTVWY";
  const std::string seconds = "AEIORUHLNY";
  std::int64_t k = 0;
  timeKeys(state, "locator key (search)", [&] {
    Step s;
    switch (k++ % 3) {
      case 0:
        if (k > 1) s.before.push_back(Key::Backspace);  // the locator was one letter
        s.key = keyOf(initials[rng() % initials.size()]);
        break;
      case 1: s.key = keyOf(seconds[rng() % seconds.size()]); break;
      default: s.key = Key::Backspace; break;
    }
    return s;
  });
}

// Entering the table: from the call of ACCT_TBL to its first wait for a key,
// with the first page shown (the files are open, as when the program runs).
// The counter count_us is ACCOUNT_DAT.records() alone, the count the table shows.
void BM_OpenTable(benchmark::State& state) {
  data().use(state.range(0));
  Headless& io = useHeadless();
  std::vector<double> us, count;
  for (auto _ : state) {
    Clock::time_point t1{};
    io.then([&] { t1 = Clock::now(); });
    const auto t0 = Clock::now();
    try {
      acc::ACCT_TBL();
    } catch (const InputExhausted&) {
    }
    const double dt = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(dt);
    us.push_back(dt * 1e6);
    const auto c0 = Clock::now();
    benchmark::DoNotOptimize(acc::ACCOUNT_DAT.records());
    count.push_back(std::chrono::duration<double>(Clock::now() - c0).count() * 1e6);
  }
  console::install(nullptr);
  std::sort(count.begin(), count.end());
  if (!count.empty()) state.counters["count_us"] = count[count.size() / 2];
  reportKeys(state, "open the table (first page)", std::move(us));
}

void sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t n : kSizes) b->Arg(n);
  b->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Down)->Apply(sizes);
BENCHMARK(BM_PgDn)->Apply(sizes);
BENCHMARK(BM_CtrlPgDn)->Apply(sizes);
BENCHMARK(BM_CtrlPgUp)->Apply(sizes);
BENCHMARK(BM_Locator)->Apply(sizes);
BENCHMARK(BM_OpenTable)->Apply(sizes);

// The medians (and p99) of the two sizes side by side, with the ratio of the medians.
void printSummary() {
  const std::int64_t small = kSizes.front(), large = kSizes.back();
  if (!printKeySummary(small, large, "key", 30, "100 accounts", "100,000 accounts", 20)) return;
  const double build = data().buildSeconds(large);
  if (build > 0) std::printf("building ACCOUNT.DAT of %lld accounts: %.2f s\n", (long long)large, build);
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
