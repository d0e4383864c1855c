// kvt-admin's import, export and check on the files of a large practice, each
// beside the plain way a SQLite user does the same job with the sqlite3 program:
//
//  BM_Export  kvt-admin export TRANSACT.DAT x.csv, beside
//             sqlite3 -csv TRANSACT.DAT "SELECT every column FROM rec ORDER BY ptr"
//  BM_Import  kvt-admin import TRANSACT.DAT of the CSV that export wrote, into a
//             new file beside the files its rows name; beside sqlite3 .import of the same rows (the values as
//             the file holds them, from the export above) into the same table,
//             with the same seven key indexes built afterwards
//  BM_Check   kvt-admin check of the four files, beside the same checks as SQL
//             queries in one sqlite3 run with the four files attached
//
// Every job is a child process; its wall time and peak resident memory
// (ru_maxrss) are the figures. One iteration runs both sides in turn, the order
// alternating; ratio is the median of kvt/sqlite3 times. sqlite3 gets the
// store's page cache (32 MB a file) and journal settings.
//
// The office (billing_data.h): /1 is 10,000 accounts and 101,000 transactions,
// /10 is 100,000 accounts and 1,010,000 transactions, of which the first 1% in
// record order are billed (so totals and journal entries are there to check)
// and the rest pending. Built once per size under a temporary directory, or
// under KVT_BENCH_DIR (kept and reused). Nothing is asserted; a job that fails,
// or a check that finds problems, reports an error.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/billing_data.h"
#include "bench/jobs.h"
#include "shared/records/doctor.h"
#include "shared/records/insurco.h"

namespace kvt::bench {
namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// ---------------------------------------------------------------------------------
// The office of one size, and what the jobs need of it.

// The columns of TRANSACT.DAT as the store's table holds them.
std::string transactColumns() {
  std::string cols = sqlite::kPointerColumn;
  for (const FieldDesc& f : Transact::layout().fields) cols += "," + quotedName(f.name);
  return cols;
}

// The SQL that makes the store's table and indexes of TRANSACT.DAT without the
// virtual copy of the pointer (sqlite3 .import cannot fill a table with a
// generated column): the indexes end with ptr itself, which holds the same value.
// (The store makes the file in scratch, a folder of its own.)
std::vector<std::string> plainSchema(const std::string& scratch) {
  Transact buffer;
  std::vector<std::string> sql;
  std::filesystem::remove_all(scratch);
  std::filesystem::create_directories(scratch);
  inFolder(scratch, [&] {
    RecordFile f(buffer);
    if (Status s = f.create(); !s) failHard("TRANSACT.DAT: " + s.text());
  });
  Sql s(scratch + "/TRANSACT.DAT");
  sqlite3_stmt* q = s.prepare(
      "SELECT sql FROM sqlite_schema WHERE name NOT LIKE 'sqlite_%' AND sql IS NOT NULL "
      "ORDER BY type='index', rowid");
  while (s.row(q)) {
    std::string text = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    const std::string virtualPointer = schemaSql(", {p} INTEGER AS ({ptr}) VIRTUAL");
    if (auto at = text.find(virtualPointer); at != std::string::npos) text.erase(at, virtualPointer.size());
    if (text.rfind("CREATE", 0) == 0 && text.find(" INDEX ") != std::string::npos) {
      const std::string last = schemaSql(",{p})");
      if (auto at = text.rfind(last); at != std::string::npos) text.replace(at, last.size(), schemaSql(",{ptr})"));
    }
    sql.push_back(text);
  }
  return sql;
}

// The same checks as kvt-admin check, as queries: each prints the records at
// fault (none on agreeing books), and the counts the summary gives.
const std::string kCheckSql = schemaSql(R"(
SELECT 'patient without account', p.{ptr} FROM pat.{rec} p
  WHERE NOT EXISTS (SELECT 1 FROM acc.{rec} a WHERE a.ACCT_ID = p.ACCT_ID) OR p.PAT_ID / 10 <> p.ACCT_ID;
SELECT 'transaction', t.{ptr} FROM tra.{rec} t
  WHERE NOT EXISTS (SELECT 1 FROM acc.{rec} a WHERE a.ACCT_ID = t.ACCT_ID) OR t.PAT_ID / 10 <> t.ACCT_ID
     OR t.STATUS NOT IN (' ', '*') OR t.TYPE NOT IN ('C', 'P', 'A');
SELECT 'totals', a.{ptr} FROM acc.{rec} a LEFT JOIN
  (SELECT ACCT_ID, sum(CASE TYPE WHEN 'C' THEN AMOUNT / 100 ELSE 0 END) AS c,
          sum(CASE TYPE WHEN 'P' THEN AMOUNT WHEN 'A' THEN -AMOUNT ELSE 0 END) AS pm
     FROM tra.{rec} WHERE STATUS = '*' GROUP BY ACCT_ID) t USING (ACCT_ID)
  WHERE a.CHARGES <> coalesce(t.c, 0) OR a.PAYMENTS <> coalesce(t.pm, 0);
SELECT 'journal type', {ptr} FROM exp.{rec}
  WHERE (TYPE = 'P' AND EXPENSE = 'ADJUST. ') OR (TYPE = 'A' AND EXPENSE = 'PAYMENT ');
SELECT 'journal', DOC_ID, DATE, TYPE, AMOUNT FROM
  (SELECT DOC_ID, DATE, TYPE, AMOUNT, 1 AS b, 0 AS e FROM tra.{rec} WHERE STATUS = '*' AND TYPE IN ('P', 'A')
   UNION ALL
   SELECT DOC_ID, DATE, TYPE, AMOUNT, 0, 1 FROM exp.{rec}
     WHERE (TYPE = 'P' AND EXPENSE = 'PAYMENT ') OR (TYPE = 'A' AND EXPENSE = 'ADJUST. '))
  GROUP BY DOC_ID, DATE, TYPE, AMOUNT HAVING sum(b) <> sum(e);
SELECT 'counts', (SELECT count(*) FROM acc.{rec}), (SELECT count(*) FROM pat.{rec}), (SELECT count(*) FROM tra.{rec}),
       (SELECT count(*) FROM exp.{rec});
)");

class BigOffice {
 public:
  explicit BigOffice(int scale) : scale_(scale) {
    static BenchRoot root("kvt-admin-bench");
    dir_ = root.path() + "/office-" + std::to_string(scale);
    work_ = root.path() + "/work-" + std::to_string(scale);
    shape_.accounts = 10'000 * scale;
    shape_.transactions = 101'000 * scale;
    if (!ready()) build();
    std::filesystem::create_directories(work_);
    prepareJobs();
  }
  static BigOffice& of(int scale) {
    static std::map<int, std::unique_ptr<BigOffice>> offices;
    auto& o = offices[scale];
    if (!o) o = std::make_unique<BigOffice>(scale);
    return *o;
  }

  const std::string& dir() const { return dir_; }
  const std::string& work() const { return work_; }
  int transactions() const { return shape_.transactions; }
  std::string kvtAdmin() const { return binDir() + "/kvt-admin"; }
  std::string kvtCsv() const { return work_ + "/kvt.csv"; }  // kvt-admin export of TRANSACT.DAT
  std::string rawCsv() const { return work_ + "/raw.csv"; }  // sqlite3's, the values as stored
  std::string exportSql() const { return work_ + "/export.sql"; }
  std::string importSql() const { return work_ + "/import.sql"; }
  std::string checkSql() const { return work_ + "/check.sql"; }
  // The store's page cache; writing, also its journal (the answer of the journal
  // pragma goes to /dev/null).
  static std::string pragmas(const std::string& schema, bool writing) {
    std::string p = "PRAGMA " + schema + ".cache_size=-32768;\n";
    if (writing)
      p += ".output /dev/null\nPRAGMA " + schema + ".journal_mode=TRUNCATE;\n.output stdout\nPRAGMA " + schema +
           ".synchronous=FULL;\n";
    return p;
  }

 private:
  bool ready() const {
    return std::filesystem::exists(dir_ + "/done") && std::filesystem::exists(dir_ + "/TRANSACT.DAT") &&
           std::filesystem::exists(dir_ + "/DOCTOR.DAT");
  }

  void build() {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    inFolder(dir_, [&] {
      buildOffice(shape_);
      addReferenced();
      billFirst(shape_.transactions / 101);
    });
    writeAll(dir_ + "/done", "");
  }

  // The doctors (1 to 7) and insurance companies (0 to 39) the transactions name,
  // which an import checks its rows against.
  static void addReferenced() {
    Doctor doc;
    InsuranceCo ins;
    RecordFile d(doc), i(ins);
    for (RecordFile* f : {&d, &i})
      if (Status s = f->create(); !s) failHard(s.text());
    for (int n = 1; n <= 7; ++n) {
      d.clear();
      doc.REC_ID = static_cast<Byte>(n);
      doc.LAST = "Doctor " + std::to_string(n);
      if (Status s = d.add(); !s) failHard(s.text());
    }
    for (int n = 0; n < 40; ++n) {
      i.clear();
      ins.CODE = static_cast<Short>(n);
      ins.NAME = "Company " + std::to_string(n);
      if (Status s = i.add(); !s) failHard(s.text());
    }
  }

  void prepareJobs() {
    writeAll(exportSql(), pragmas("main", false) + ".mode csv\n.headers on\nSELECT " + transactColumns() +
                              schemaSql(" FROM {rec} ORDER BY {ptr};\n"));
    std::string import = pragmas("main", true);
    const std::vector<std::string> schema = plainSchema(work_ + "/schema");
    for (const std::string& s : schema)
      if (s.find(" INDEX ") == std::string::npos) import += s + ";\n";
    import += "BEGIN;\n.import --csv --skip 1 " + rawCsv() + " rec\n";
    for (const std::string& s : schema)
      if (s.find(" INDEX ") != std::string::npos) import += s + ";\n";
    import += "COMMIT;\n";
    writeAll(importSql(), import);
    std::string check;
    for (auto [file, name] :
         {std::pair{"ACCOUNT.DAT", "acc"}, {"PATIENT.DAT", "pat"}, {"TRANSACT.DAT", "tra"}, {"EXPENSE.DAT", "exp"}})
      check += "ATTACH '" + dir_ + "/" + file + "' AS " + name + ";\n" + pragmas(name, false);
    writeAll(checkSql(), check + kCheckSql);
    if (!std::filesystem::exists(kvtCsv()))
      if (runJob({kvtAdmin(), "export", "TRANSACT.DAT", kvtCsv()}, dir_, "/dev/null", "/dev/null").status != 0)
        failHard("kvt-admin export of the office failed");
    if (!std::filesystem::exists(rawCsv()))
      if (runJob({"sqlite3", dir_ + "/TRANSACT.DAT"}, dir_, exportSql(), rawCsv()).status != 0)
        failHard("sqlite3 export of the office failed");
  }

  int scale_;
  Office shape_;
  std::string dir_, work_;
};

// ---------------------------------------------------------------------------------
// The benchmarks: both sides in turn, their times and memories.

struct Sides {
  std::vector<double> kvt, sql, ratio, kvtMb, sqlMb;
  void add(const Job& k, const Job& s) {
    kvt.push_back(k.seconds), sql.push_back(s.seconds), ratio.push_back(k.seconds / s.seconds);
    kvtMb.push_back(k.maxRssMb), sqlMb.push_back(s.maxRssMb);
  }
  void report(benchmark::State& state, int rows) {
    state.counters["rows"] = rows;
    state.counters["kvt_s"] = median(kvt);
    state.counters["sqlite3_s"] = median(sql);
    state.counters["ratio"] = median(ratio);
    state.counters["kvt_MB"] = *std::max_element(kvtMb.begin(), kvtMb.end());
    state.counters["sqlite3_MB"] = *std::max_element(sqlMb.begin(), sqlMb.end());
  }
};

template <class RunKvt, class RunSql>
void paired(benchmark::State& state, BigOffice& o, RunKvt runKvt, RunSql runSql) {
  Sides sides;
  int i = 0;
  for (auto _ : state) {
    Job k, s;
    if (i++ % 2 == 0) k = runKvt(), s = runSql();
    else s = runSql(), k = runKvt();
    if (k.status != 0 || s.status != 0) {
      const std::string why = "a job failed: kvt-admin " + std::to_string(k.status) + ", sqlite3 " +
                              std::to_string(s.status) + " (see " + o.work() + "/*.err)";
      return state.SkipWithError(why.c_str());
    }
    state.SetIterationTime(k.seconds);
    sides.add(k, s);
  }
  sides.report(state, o.transactions());
}

void BM_Export(benchmark::State& state) {
  BigOffice& o = BigOffice::of(static_cast<int>(state.range(0)));
  paired(
      state, o,
      [&] {
        return runJob({o.kvtAdmin(), "export", "TRANSACT.DAT", o.work() + "/out.csv"}, o.dir(), "/dev/null",
                      "/dev/null", o.work() + "/export-kvt.err");
      },
      [&] {
        return runJob({"sqlite3", o.dir() + "/TRANSACT.DAT"}, o.dir(), o.exportSql(), o.work() + "/out-raw.csv",
                      o.work() + "/export-sqlite3.err");
      });
}

void BM_Import(benchmark::State& state) {
  BigOffice& o = BigOffice::of(static_cast<int>(state.range(0)));
  const std::string kvtDir = o.work() + "/import-kvt", sqlDir = o.work() + "/import-sqlite3";
  auto fresh = [](const std::string& dir) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  };
  paired(
      state, o,
      [&] {
        fresh(kvtDir);
        // The files the transactions name (an import checks its references).
        for (const char* name : {"ACCOUNT.DAT", "PATIENT.DAT", "DOCTOR.DAT", "INSURCO.DAT"})
          if (std::filesystem::exists(o.dir() + "/" + name))
            std::filesystem::copy_file(o.dir() + "/" + name, kvtDir + "/" + name);
        return runJob({o.kvtAdmin(), "import", "TRANSACT.DAT", o.kvtCsv()}, kvtDir, "/dev/null", "/dev/null",
                      o.work() + "/import-kvt.err");
      },
      [&] {
        fresh(sqlDir);
        return runJob({"sqlite3", sqlDir + "/TRANSACT.DAT"}, sqlDir, o.importSql(), "/dev/null",
                      o.work() + "/import-sqlite3.err");
      });
  // Both hold every row.
  if (!state.error_occurred()) {
    Sql k(kvtDir + "/TRANSACT.DAT"), s(sqlDir + "/TRANSACT.DAT");
    if (k.integer(schemaSql("SELECT count(*) FROM {rec}")) != o.transactions() ||
        s.integer(schemaSql("SELECT count(*) FROM {rec}")) != o.transactions())
      state.SkipWithError("an import does not hold every row");
  }
}

void BM_Check(benchmark::State& state) {
  BigOffice& o = BigOffice::of(static_cast<int>(state.range(0)));
  const std::string kvtOut = o.work() + "/check-kvt.out", sqlOut = o.work() + "/check-sqlite3.out";
  paired(
      state, o,
      [&] {
        return runJob({o.kvtAdmin(), "check"}, o.dir(), "/dev/null", kvtOut);
      },
      [&] {
        return runJob({"sqlite3", ":memory:"}, o.dir(), o.checkSql(), sqlOut, o.work() + "/check-sqlite3.err");
      });
  if (state.error_occurred()) return;
  const std::string kvt = readAll(kvtOut), sql = readAll(sqlOut);
  if (kvt.find("books agree") == std::string::npos || sql.rfind("counts|", 0) != 0)
    state.SkipWithError(("the checks found problems: " + kvt.substr(0, 200) + " / " + sql.substr(0, 200)).c_str());
}

BENCHMARK(BM_Export)->Arg(1)->Arg(10)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->Arg(1)->Arg(10)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check)->Arg(1)->Arg(10)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kvt::bench

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--job") return kvt::bench::jobMain(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("sqlite", sqlite3_libversion());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
