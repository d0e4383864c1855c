// The patients table (PAT_TBL) against the account table (ACCT_TBL), paired: both
// tables on the headless console in one process, over PATIENT.DAT and ACCOUNT.DAT
// of the same size (100 and 300,000 records; other sizes as arguments), one
// patient per account. For each kind of key, ten rounds alternate the two
// tables, each round timing 40 keys from the key to the table's next wait for a
// key (the untimed keys that put the table where the next timed key needs it go
// between them). It prints the median per key of each table and their ratio
// (patients / accounts), which the load of the machine touches alike.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/key_timing.h"
#include "patients/patients.h"
#include "runtime/screen/console.h"
#include "runtime/screen/headless.h"

namespace kvt::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPageRows = 16;  // both tables' lines
constexpr int kRounds = 10, kKeysPerRound = 40;

const char* const kLast[] = {"Smith",  "Johnson", "Williams", "Brown",  "Jones",  "Garcia", "Miller",   "Davis",
                             "Wilson", "Moore",   "Taylor",   "Thomas", "Harris", "Martin", "Thompson", "White",
                             "Clark",  "Lewis",   "Young",    "Walker", "Hall",   "Allen",  "King",     "Wright",
                             "Scott",  "Green",   "Baker",    "Adams",  "Nelson", "Hill",   "Evans",    "Parker"};
const char* const kFirst[] = {"James", "Mary",    "Robert", "Linda", "John", "Susan", "David", "Karen",
                              "Paul",  "Barbara", "Mark",   "Nancy", "Gary", "Betty", "Amy",   "Eric"};

// n accounts and n patients (member 0 of each account) in the current directory.
void build(std::int64_t n) {
  if (pat::openFiles() != StartUp::Ready) failHard("the patients program's files cannot be opened");
  std::mt19937_64 rng(20261222 + std::uint64_t(n));
  for (RecordFile* f : {&pat::ACCOUNT_DAT, &pat::PATIENT_DAT}) {
    BulkLoad load(*f);
    if (Status st = load.begin(); !st) failHard("begin: " + st.text());
    std::mt19937_64 names(7);
    for (std::int64_t i = 0; i < n; ++i) {
      const std::int64_t account = 100'000'000 + (i * 7919) % 900'000'000;
      const char* last = kLast[names() % std::size(kLast)];
      const char* first = kFirst[names() % std::size(kFirst)];
      f->clear();
      if (f == &pat::ACCOUNT_DAT) {
        pat::ACC.ACCT_ID = account;
        pat::ACC.LAST = last;
        pat::ACC.FIRST = first;
        pat::ACC.CITY = "Springfield";
        pat::ACC.CHARGES = std::int64_t(rng() % 5000);
      } else {
        pat::PAT.ACCT_ID = account;
        pat::PAT.PAT_ID = account * 10;
        pat::PAT.LAST = last;
        pat::PAT.FIRST = first;
        pat::PAT.DOB = Date(50000 + rng() % 30000);
        pat::PAT.LAST_APPT = Date(80000 + rng() % 3000);
      }
      if (Status st = load.add(); !st) failHard("add: " + st.text());
    }
    if (Status st = load.finish(true); !st) failHard("finish: " + st.text());
  }
}

struct Step {
  std::vector<Key> before;
  Key key = Key::None;
};
using Planner = std::function<Step()>;

// Runs a table with `count` timed keys of the plan; the time of each, in µs.
std::vector<double> timeKeys(const std::function<void()>& table, const Planner& plan, int count) {
  Headless& io = useHeadless();
  std::vector<double> us;
  Clock::time_point t0;
  std::function<void()> step = [&] {
    if (int(us.size()) >= count) return;  // nothing more queued: the table is left
    const Step s = plan();
    for (Key k : s.before) io.key(k);
    io.then([&] { t0 = Clock::now(); });
    io.key(s.key);
    io.then([&] {
      us.push_back(std::chrono::duration<double>(Clock::now() - t0).count() * 1e6);
      step();
    });
  };
  io.then(step);
  try {
    table();
  } catch (const InputExhausted&) {
  }
  console::install(nullptr);
  return us;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The kinds of keys: a fresh planner for each run of a table.
struct Kind {
  const char* name;
  std::function<Planner(std::int64_t n)> planner;
};

std::vector<Kind> kinds() {
  return {
      {"Down (scrolls one record)",
       [](std::int64_t n) -> Planner {
         auto first = std::make_shared<std::int64_t>(1);
         auto barLast = std::make_shared<bool>(false);
         return [=] {
           Step s;
           if (!*barLast || *first + kPageRows - 1 >= n) {
             s.before.push_back(Key::CtrlPgUp);
             s.before.insert(s.before.end(), kPageRows - 1, Key::Down);
             *first = 1;
             *barLast = true;
           }
           s.key = Key::Down;
           ++*first;
           return s;
         };
       }},
      {"PgDn",
       [](std::int64_t n) -> Planner {
         auto first = std::make_shared<std::int64_t>(1);
         return [=] {
           Step s;
           if (*first + kPageRows - 1 >= n) {
             s.before.push_back(Key::CtrlPgUp);
             *first = 1;
           }
           s.key = Key::PgDn;
           *first = std::min(*first + kPageRows, n - kPageRows + 1);
           return s;
         };
       }},
      {"Ctrl-PgDn (last page)",
       [](std::int64_t) -> Planner { return [] {
                                       return Step{{Key::CtrlPgUp}, Key::CtrlPgDn};
                                     }; }},
      {"Ctrl-PgUp (first page)",
       [](std::int64_t) -> Planner { return [] {
                                       return Step{{Key::CtrlPgDn}, Key::CtrlPgUp};
                                     }; }},
      {"locator key (search)",
       [](std::int64_t) -> Planner {
         auto rng = std::make_shared<std::mt19937>(7);
         auto k = std::make_shared<std::int64_t>(0);
         return [=] {
           static const std::string initials = "ABCDEGHJKLMNPSTWY", seconds = "AEIORUHLNY";
           Step s;
           switch ((*k)++ % 3) {
             case 0:
               if (*k > 1) s.before.push_back(Key::Backspace);
               s.key = keyOf(initials[(*rng)() % initials.size()]);
               break;
             case 1: s.key = keyOf(seconds[(*rng)() % seconds.size()]); break;
             default: s.key = Key::Backspace; break;
           }
           return s;
         };
       }},
  };
}

void runSize(std::int64_t n) {
  char tmpl[] = "/tmp/kvt-patients-bench.XXXXXX";
  if (!mkdtemp(tmpl)) failHard("cannot make a temporary directory");
  const std::string dir = tmpl;
  inFolder(dir, [&] {
    build(n);
    for (const Kind& kind : kinds()) {
      std::vector<double> accounts, patients;
      for (int r = 0; r < kRounds; ++r) {
        // In turn, the account table first in even rounds, the patients table in odd ones.
        for (int side = 0; side < 2; ++side) {
          const bool pat = (r + side) % 2 == 1;
          std::vector<double> us =
              timeKeys(pat ? std::function<void()>(pat::PAT_TBL) : std::function<void()>(acc::ACCT_TBL),
                       kind.planner(n), kKeysPerRound);
          (pat ? patients : accounts).insert((pat ? patients : accounts).end(), us.begin(), us.end());
        }
      }
      const double a = median(accounts), p = median(patients);
      std::printf("%8lld  %-26s  accounts %9.1f us  patients %9.1f us  ratio %.2f\n", static_cast<long long>(n),
                  kind.name, a, p, a > 0 ? p / a : 0.0);
      std::fflush(stdout);
    }
    for (RecordFile* f : {&pat::PATIENT_DAT, &pat::ACCOUNT_DAT, &pat::TRANSACT_DAT, &pat::EXPENSE_DAT, &pat::DOCTOR_DAT,
                          &pat::INSURCO_DAT, &pat::PROCED_DAT, &pat::DIAGNOS_DAT, &pat::DEFINES_DAT, &pat::SBILL_DAT})
      f->close();
  });
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace kvt::bench

int main(int argc, char** argv) {
  std::vector<std::int64_t> sizes = {100, 300'000};
  if (argc > 1) {
    sizes.clear();
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoll(argv[i]));
  }
  for (std::int64_t n : sizes) kvt::bench::runSize(n);
  return 0;
}
