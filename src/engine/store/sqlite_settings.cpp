#include <sqlite3.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "engine/core/log.h"
#include "engine/store/settings.h"

namespace eng {
namespace {

// Marks a file as one of ours, so another program's database is refused instead of written into.
constexpr int APPLICATION_ID = 0x466c5354;
constexpr int SCHEMA_VERSION = 1;

// The CHECK keeps a row from ever holding both kinds or neither.
constexpr const char* CREATE_TABLE =
    "CREATE TABLE IF NOT EXISTS settings ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " int_value INTEGER,"
    " text_value TEXT,"
    " CHECK ((int_value IS NULL) <> (text_value IS NULL))"
    ") WITHOUT ROWID;";

// A committed change is on the file; in a browser the file lives in memory until the page copies it to
// its lasting storage, which it is asked to do at once, after every change, so a closed tab loses none.
#ifdef __EMSCRIPTEN__
EM_JS(void, committed, (), {
  if (Module.flopfightStored) Module.flopfightStored();
});
#else
void committed() {}
#endif

// Keys and SQLite's reports may hold line breaks; a log entry stays one line.
void warn(std::string message) {
  std::replace_if(
      message.begin(), message.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  log::warning(message);
}

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Resets a shared statement when a call ends, so no statement keeps a lock on the file between calls.
class Use {
 public:
  explicit Use(const Statement& statement) : statement_(statement.get()) {}
  ~Use() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;
  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_;
};

// An empty string_view may carry a null pointer, which SQLite would store as NULL instead of "".
int bindText(sqlite3_stmt* statement, int index, std::string_view text) {
  const char* data = text.data() ? text.data() : "";
  return sqlite3_bind_text64(statement, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

Statement prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) return nullptr;
  return Statement(statement);
}

bool queryInt(sqlite3* db, const char* sql, sqlite3_int64& out) {
  Statement statement = prepare(db, sql);
  if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) return false;
  out = sqlite3_column_int64(statement.get(), 0);
  return true;
}

struct Header {
  sqlite3_int64 objects = 0;
  sqlite3_int64 applicationId = 0;
  sqlite3_int64 version = 0;
  bool fresh() const { return objects == 0 && applicationId == 0 && version == 0; }
};

bool readHeader(sqlite3* db, Header& header) {
  return queryInt(db, "SELECT count(*) FROM sqlite_master", header.objects) &&
         queryInt(db, "PRAGMA application_id", header.applicationId) &&
         queryInt(db, "PRAGMA user_version", header.version);
}

// Creates the schema in an empty file; returns the error, or "" when the file is ready to check.
// The header is read again inside the write transaction, so two programs creating the same file at
// once cannot both write a schema.
std::string createSchemaIfFresh(sqlite3* db, Header& header) {
  if (!header.fresh()) return {};
  const std::string create = std::string(CREATE_TABLE) + "PRAGMA application_id = " + std::to_string(APPLICATION_ID) +
                             "; PRAGMA user_version = " + std::to_string(SCHEMA_VERSION) + ";";
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return sqlite3_errmsg(db);
  bool ok = readHeader(db, header) &&
            (!header.fresh() || sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) &&
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ok) {
    std::string error = sqlite3_errmsg(db);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return error;
  }
  return readHeader(db, header) ? std::string() : sqlite3_errmsg(db);
}

std::string quickCheck(sqlite3* db) {
  Statement statement = prepare(db, "PRAGMA quick_check");
  if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) return sqlite3_errmsg(db);
  const unsigned char* text = sqlite3_column_text(statement.get(), 0);
  return text ? reinterpret_cast<const char*>(text) : "";
}

class SqliteSettings final : public Settings {
 public:
  SqliteSettings(std::string path, Db db, Statement select, Statement upsert, Statement erase)
      : path_(std::move(path)),
        db_(std::move(db)),
        select_(std::move(select)),
        upsert_(std::move(upsert)),
        erase_(std::move(erase)) {}

  bool has(std::string_view key) const override {
    Use use(select_);
    return find(use, key);
  }

  std::int32_t getInt(std::string_view key, std::int32_t fallback) const override {
    Use use(select_);
    if (!find(use, key) || sqlite3_column_type(use.get(), 0) != SQLITE_INTEGER) return fallback;
    sqlite3_int64 value = sqlite3_column_int64(use.get(), 0);
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
      warn("settings file \"" + path_ + "\": \"" + std::string(key) + "\" holds " + std::to_string(value) +
           ", out of the 32-bit range");
      // A transaction must not write over a value it could not read.
      faultInside_ = inTransaction_;
      return fallback;
    }
    return static_cast<std::int32_t>(value);
  }

  std::string getString(std::string_view key, std::string_view fallback) const override {
    Use use(select_);
    if (!find(use, key) || sqlite3_column_type(use.get(), 1) != SQLITE_TEXT) return std::string(fallback);
    const unsigned char* text = sqlite3_column_text(use.get(), 1);
    int size = sqlite3_column_bytes(use.get(), 1);
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
  }

  Result setInt(std::string_view key, std::int32_t value) override {
    Use use(upsert_);
    if (bindText(use.get(), 1, key) != SQLITE_OK || sqlite3_bind_int(use.get(), 2, value) != SQLITE_OK)
      return writeFailed("write", key);
    return runWrite(use, "write", key);
  }

  Result setString(std::string_view key, std::string_view value) override {
    Use use(upsert_);
    if (bindText(use.get(), 1, key) != SQLITE_OK || bindText(use.get(), 3, value) != SQLITE_OK)
      return writeFailed("write", key);
    return runWrite(use, "write", key);
  }

  Result remove(std::string_view key) override {
    Use use(erase_);
    if (bindText(use.get(), 1, key) != SQLITE_OK) return writeFailed("remove", key);
    return runWrite(use, "remove", key);
  }

  Result transact(const std::function<Result(Settings&)>& change) override {
    if (inTransaction_) return change(*this);
    // IMMEDIATE takes the write lock first (waiting out another program's transaction for the busy
    // timeout), so what the change reads cannot be changed by anyone before it commits.
    if (sqlite3_exec(db_.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
      return transactionFailed("begin");
    inTransaction_ = true;
    faultInside_ = false;
    Result result = change(*this);
    inTransaction_ = false;
    if (result && faultInside_) result = Result::failure("settings file \"" + path_ + "\": a read or write inside the transaction failed");
    if (result && sqlite3_exec(db_.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
      result = transactionFailed("commit");
    if (result) committed();
    // A failed statement may have ended the transaction already; only an open one is rolled back.
    if (!result && !sqlite3_get_autocommit(db_.get())) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    return result;
  }

 private:
  bool find(const Use& use, std::string_view key) const {
    if (bindText(use.get(), 1, key) != SQLITE_OK) return failed("read", key);
    int rc = sqlite3_step(use.get());
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) failed("read", key);
    return false;
  }

  // Each statement commits on its own; with synchronous=FULL it is on disk when step returns, and a
  // failed step has already been rolled back.
  Result runWrite(const Use& use, const char* what, std::string_view key) {
    if (sqlite3_step(use.get()) == SQLITE_DONE) {
      if (!inTransaction_) committed();
      return Result::success();
    }
    faultInside_ = inTransaction_;
    return writeFailed(what, key);
  }

  std::string describeFailure(const char* what, std::string_view key) const {
    return "settings file \"" + path_ + "\": cannot " + what + " \"" + std::string(key) + "\": " + sqlite3_errmsg(db_.get());
  }

  Result writeFailed(const char* what, std::string_view key) const {
    std::string why = describeFailure(what, key);
    warn(why);
    return Result::failure(why);
  }

  Result transactionFailed(const char* what) const {
    std::string why = "settings file \"" + path_ + "\": cannot " + what + " a transaction: " + sqlite3_errmsg(db_.get());
    warn(why);
    return Result::failure(why);
  }

  bool failed(const char* what, std::string_view key) const {
    faultInside_ = inTransaction_;
    warn(describeFailure(what, key));
    return false;
  }

  std::string path_;
  Db db_;
  bool inTransaction_ = false;
  /// A read or write inside the open transaction failed: it must not commit.
  mutable bool faultInside_ = false;
  // Declared after db_ so they are finalized before the connection closes.
  Statement select_;
  Statement upsert_;
  Statement erase_;
};

}  // namespace

std::unique_ptr<Settings> openSqliteSettings(const std::string& path, int busyTimeoutMs) {
  assert(busyTimeoutMs >= 0);
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Db db(raw);
  auto refuse = [&](const std::string& why) -> std::unique_ptr<Settings> {
    warn("settings file \"" + path + "\" refused: " + why);
    return nullptr;
  };
  if (rc != SQLITE_OK) return refuse(std::string("cannot open: ") + (db ? sqlite3_errmsg(db.get()) : "out of memory"));
  sqlite3_busy_timeout(db.get(), busyTimeoutMs);

  Header header;
  if (!readHeader(db.get(), header)) return refuse(sqlite3_errmsg(db.get()));
  if (std::string error = createSchemaIfFresh(db.get(), header); !error.empty()) return refuse(error);
  if (header.applicationId != APPLICATION_ID) return refuse("another program's database");
  if (header.version != SCHEMA_VERSION) return refuse("unknown settings version " + std::to_string(header.version));
  if (std::string check = quickCheck(db.get()); check != "ok") return refuse("damaged: " + check);

  // WAL lets readers in other processes go on while one writes; if the file system cannot share
  // memory the journal stays a rollback journal, which is just as durable with synchronous=FULL.
  // A browser's file system is one page's memory: no other process reads it, and the copy to lasting
  // storage should be one file.
#ifndef __EMSCRIPTEN__
  sqlite3_exec(db.get(), "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
#endif
  if (sqlite3_exec(db.get(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) != SQLITE_OK)
    return refuse(sqlite3_errmsg(db.get()));

  Statement select = prepare(db.get(), "SELECT int_value, text_value FROM settings WHERE key = ?1");
  Statement upsert = prepare(db.get(), "REPLACE INTO settings (key, int_value, text_value) VALUES (?1, ?2, ?3)");
  Statement erase = prepare(db.get(), "DELETE FROM settings WHERE key = ?1");
  if (!select || !upsert || !erase) return refuse(sqlite3_errmsg(db.get()));
  return std::make_unique<SqliteSettings>(path, std::move(db), std::move(select), std::move(upsert), std::move(erase));
}

}  // namespace eng
