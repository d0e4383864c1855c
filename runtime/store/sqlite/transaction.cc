// Transactions over several record files in the SQLite backend (design note 1,
// connection.h): one more connection on which exactly those files are attached,
// kept for the next transaction over the same files until one of them closes.
// While the transaction is active each file's statements are its channel on that
// connection, so that BEGIN IMMEDIATE holds all the files at once and one commit
// (a super-journal across their rollback journals) writes all of them or none.
#include <algorithm>

#include "runtime/store/sqlite/schema.h"
#include "runtime/store/sqlite/sqlite_file.h"

namespace kvt::sqlite {

namespace {

class Group final : public backend::Transaction {
 public:
  Group() = default;
  Group(const Group&) = delete;
  Group& operator=(const Group&) = delete;
  ~Group() override {
    channels.clear();
    if (db) sqlite3_close_v2(db);
  }

  Status begin() override {
    int rc = channels[0]->beginHold(busy);
    if (rc != SQLITE_OK) return sqlError(members[0]->layout(), db, rc, "begin");
    for (std::size_t i = 0; i < members.size(); ++i) members[i]->useChannel(channels[i].get());
    open = true;
    return Status::OK();
  }

  Status commit() override {
    int rc = channels[0]->run(Txn::Commit);
    if (rc != SQLITE_OK) return sqlError(members[0]->layout(), db, rc, "commit");
    detach();
    return Status::OK();
  }

  void rollback() override {
    // A rollback that fails leaves SQLite to roll the journals back on the next
    // read; there is nothing else to do about it.
    if (sqlite3_get_autocommit(db) == 0) (void)channels[0]->run(Txn::Rollback);
    detach();
  }

  // The files' own channels again.
  void detach() {
    for (SqliteFile* f : members) f->useChannel(nullptr);
    open = false;
  }

  sqlite3* db = nullptr;
  BusyState busy;
  std::vector<SqliteFile*> members;                // in the transaction's order
  std::vector<std::unique_ptr<Channel>> channels;  // parallel to members
  bool open = false;                               // begun, not yet ended
};

// Never destroyed: files that are program-wide objects close after every other
// static of the library is gone, and their close still looks here.
std::vector<std::unique_ptr<Group>>& gGroups = *new std::vector<std::unique_ptr<Group>>;

}  // namespace

backend::Transaction* SqliteFile::transaction(const std::vector<backend::File*>& files, Status* error) {
  std::vector<SqliteFile*> members;
  members.reserve(files.size());
  for (backend::File* f : files) members.push_back(static_cast<SqliteFile*>(f));
  for (auto& g : gGroups)
    if (g->members == members) return g.get();
  auto g = std::make_unique<Group>();
  g->members = members;
  Status s = openConnection(members[0]->path(), &g->db, &g->busy);
  for (std::size_t i = 0; s && i < members.size(); ++i) {
    SqliteFile& m = *members[i];
    std::string schema = i == 0 ? "main" : "f" + std::to_string(i);
    if (i > 0) {
      sqlite3_stmt* st = nullptr;
      std::string sql = "ATTACH DATABASE ?1 AS " + quoted(schema);
      if (sqlite3_prepare_v2(g->db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, m.path().c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE) s = Status(kIoError, sqlite3_errmsg(g->db));
        sqlite3_finalize(st);
      } else {
        s = Status(kIoError, sqlite3_errmsg(g->db));
      }
    }
    if (s) {
      // The message is the file's own connection's, as in every configure().
      if (int rc = configure(g->db, schema); rc != SQLITE_OK) s = sqlError(m.layout(), m.ownDb(), rc, "configure");
    }
    auto ch = std::make_unique<Channel>();
    ch->db = g->db;
    ch->schema = schema;
    ch->stmts.assign(static_cast<std::size_t>(Op::kCount) * (m.layout().keys.size() + 1), nullptr);
    g->channels.push_back(std::move(ch));
  }
  if (!s) {
    *error = Status(kIoError, "File System Error: " + members[0]->layout().fileName + " (" + s.text() + ")");
    return nullptr;
  }
  for (SqliteFile* f : members) g->busy.marks.push_back(f->mark());
  gGroups.push_back(std::move(g));
  return gGroups.back().get();
}

void dropTransactionsOf(const SqliteFile* file) {
  for (auto it = gGroups.begin(); it != gGroups.end();) {
    Group& g = **it;
    if (std::find(g.members.begin(), g.members.end(), file) != g.members.end()) {
      // The caller has ended an active transaction; one left open ends here.
      if (g.open) g.rollback();
      it = gGroups.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace kvt::sqlite
