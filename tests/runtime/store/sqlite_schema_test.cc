// The SQLite schema's names (runtime/store/sqlite/schema.h) against a schema
// written here by hand from a small layout, and against a real file the store
// makes: the names are part of every office's stored files, and the benchmarks'
// plain SQL is built from them, so a renamed table, column or index fails here.
#include "runtime/store/sqlite/schema.h"

#include <sqlite3.h>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/store/store.h"
#include "testing/temp_dir.h"

namespace kvt {
namespace {

struct Thing {
  Str<6> NAME;
  Long NUM = 0;
  Str<10> NOTE;

  static const Layout& layout() {
    static const Layout L = layoutOf<Thing>("THING.DAT", "THG", 6 + 4)
                                .field(KVT_FIELD(Thing, NAME))
                                .field(KVT_FIELD(Thing, NUM))
                                .key("NAME_KEY", {"NAME"}, KeyRule::Duplicates, KeyCase::Insensitive)
                                .key("NUM_KEY", {"NUM"}, KeyRule::Unique)
                                .memo(KVT_MEMO(Thing, NOTE))
                                .build();
    return L;
  }
};

// The schema of THING.DAT, written from the layout above.
const std::vector<std::string> kThingSchema = {
    "CREATE TABLE \"rec\"(ptr INTEGER PRIMARY KEY AUTOINCREMENT, \"NAME\" TEXT NOT NULL, \"NUM\" INTEGER NOT NULL, "
    "\"NOTE\" TEXT NOT NULL, p INTEGER AS (ptr) VIRTUAL) STRICT",
    "CREATE INDEX \"key_NAME_KEY\" ON \"rec\"(\"NAME\" COLLATE NOCASE,p)",
    "CREATE UNIQUE INDEX \"key_NUM_KEY\" ON \"rec\"(\"NUM\")",
    "CREATE TABLE \"kvt_meta\"(name TEXT PRIMARY KEY, value ANY) STRICT",
};

TEST(SqliteSchemaTest, TheNamesAndStatementsAreTheStoredFilesOwn) {
  const Layout& l = Thing::layout();
  EXPECT_EQ(sqlite::table(), "\"rec\"");
  EXPECT_EQ(sqlite::table("acc"), "acc.\"rec\"");
  EXPECT_EQ(std::string(sqlite::kPointerColumn), "ptr");
  EXPECT_EQ(std::string(sqlite::kDuplicatePointerColumn), "p");
  EXPECT_EQ(sqlite::column(l.fields[0]), "\"NAME\"");
  EXPECT_EQ(sqlite::indexName(l.keys[0]), "\"key_NAME_KEY\"");
  EXPECT_EQ(sqlite::indexNameUnquoted(l.keys[1]), "key_NUM_KEY");
  EXPECT_EQ(sqlite::indexColumns(l, 0), (std::vector<std::string>{"\"NAME\" COLLATE NOCASE", "p"}));
  EXPECT_EQ(sqlite::indexColumns(l, 1), (std::vector<std::string>{"\"NUM\""}));
  EXPECT_EQ(sqlite::indexColumns(l, -1), (std::vector<std::string>{"ptr"}));
  EXPECT_EQ(sqlite::createStatements(l), kThingSchema);
}

TEST(SqliteSchemaTest, AFileTheStoreMakesHasThatSchemaAndAnswersSqlBuiltFromTheNames) {
  testing::TempDir dir;
  Thing t;
  RecordFile f(t);
  ASSERT_TRUE(f.create());
  t.NAME = "ALDER";
  t.NUM = 7;
  t.NOTE = "first";
  ASSERT_TRUE(f.add());
  const RecPtr added = f.pointer();
  f.close();

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(dir.file("THING.DAT").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::set<std::string> found;
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_schema WHERE sql IS NOT NULL AND name<>'sqlite_sequence'",
                               -1, &s, nullptr),
            SQLITE_OK);
  while (sqlite3_step(s) == SQLITE_ROW) found.insert(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  sqlite3_finalize(s);
  EXPECT_EQ(found, std::set<std::string>(kThingSchema.begin(), kThingSchema.end()));

  // A query as the benchmarks build theirs: by the key's index, every name from
  // the helper.
  const Layout& l = Thing::layout();
  const std::string sql = std::string("SELECT ") + sqlite::kPointerColumn + "," + sqlite::column(l.fields[1]) +
                          " FROM " + sqlite::table("main") + " INDEXED BY " + sqlite::indexName(l.keys[0]) +
                          " ORDER BY " + sqlite::joined(sqlite::indexColumns(l, 0), ",");
  ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int64(s, 0), added);
  EXPECT_EQ(sqlite3_column_int64(s, 1), 7);
  sqlite3_finalize(s);
  sqlite3_close_v2(db);
}

}  // namespace
}  // namespace kvt
