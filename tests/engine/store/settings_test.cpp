/*
 * Checks a key/value store that holds either a 32-bit integer or a string under each key. One
 * parameterised suite runs the same expectations against the in-memory and the SQLite store, each
 * test on a new store in its own scratch directory. The later tests deal with what only a file can
 * show: values outliving the store, several connections or processes sharing it, a writer killed
 * midway, and files that must be refused untouched. Failures are checked both by the returned
 * result and by the log lines caught in a capture.
 */
#include "engine/store/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <variant>
#include <vector>

#include "engine/core/log.h"
#include "support/case_name.h"

namespace eng {
namespace {

using namespace std::string_literals;
using Value = std::variant<std::int32_t, std::string>;

// Owns a unique temporary directory and removes it with all its contents on destruction. If
// creation fails the path stays empty, and the destructor then removes nothing.
class ScratchDir {
 public:
  ScratchDir() {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string;
    // it is kept as the path only once the directory exists.
    std::string pattern = (std::filesystem::temp_directory_path() / "settings_test_XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchDir() {
    // Taking an error code makes a failed removal a silent leftover instead of an exception
    // leaving a destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const char* name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Failures are expected in these tests and asserted through captures; keep them off the console.
class QuietLog : public testing::Test {
 protected:
  void SetUp() override { log::setConsoleLevel(log::Level::Error); }
  // Sets the fixed level Info rather than restoring whatever was in force before SetUp.
  void TearDown() override { log::setConsoleLevel(log::Level::Info); }
};

// The alternative held by the variant decides which setter and getter a case goes through.
struct Case {
  std::string key;
  Value value;
};

// Keys are outside input: quotes, semicolons, SQL, NULs, case and non-ASCII must all be stored verbatim
// and must not collide with each other.
std::vector<Case> storedCases() {
  // The s suffix keeps embedded NULs: code that treated keys as C strings would cut "nul\0key"
  // down to "nul" and merge the two entries. The integer limits check the full 32-bit range, and
  // the two PlayerCoin spellings check that case matters.
  return {
      {"PlayerCoin", 2500},
      {"playercoin", -1},
      {"min", std::numeric_limits<std::int32_t>::min()},
      {"max", std::numeric_limits<std::int32_t>::max()},
      {"", "empty key"},
      {"empty value", ""},
      {"it's; DROP TABLE settings; --", "DONE"},
      {"\"quoted\" 'key'", 7},
      {"line\nbreak", 3},
      {"nul"s, "short"},
      {"nul\0key"s, "with\0nul"s},
      {"имя", "Ærøskøbing — 東京 🥊"},
      {"long", std::string(100000, 'x')},
  };
}

// Reads the key as both kinds: the stored kind must return the value and the other kind the
// fallback. No stored case uses 42 or "fallback" as its value, so a fallback cannot be mistaken
// for a hit.
void expectHolds(const Settings& settings, const Case& c) {
  SCOPED_TRACE("key \"" + c.key + "\"");
  EXPECT_TRUE(settings.has(c.key));
  if (const auto* number = std::get_if<std::int32_t>(&c.value)) {
    EXPECT_EQ(settings.getInt(c.key, 42), *number);
    EXPECT_EQ(settings.getString(c.key, "fallback"), "fallback");
  } else {
    EXPECT_EQ(settings.getString(c.key, "fallback"), std::get<std::string>(c.value));
    EXPECT_EQ(settings.getInt(c.key, 42), 42);
  }
}

// Picks the setter from the kind of value held. A failed write is recorded without ending the
// test, so the remaining cases still run.
void store(Settings& settings, const Case& c) {
  Result written = std::visit(
      [&](const auto& value) {
        // The branch must be chosen at compile time, since the visitor is instantiated for both
        // kinds and each setter call has to compile only for its own.
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::int32_t>)
          return settings.setInt(c.key, value);
        else
          return settings.setString(c.key, value);
      },
      c.value);
  EXPECT_TRUE(written.ok) << c.key << ": " << written.error;
}

// Counts newlines, which the tests use as the number of messages logged.
std::size_t lineCount(const log::Capture& capture) {
  return static_cast<std::size_t>(std::count(capture.text().begin(), capture.text().end(), '\n'));
}

// ---- Semantics shared by both stores ----

struct Backend {
  const char* name;
  // A plain function pointer, so the openers must be lambdas without captures; the directory they
  // need comes in as the argument.
  std::unique_ptr<Settings> (*open)(const ScratchDir&);
};
// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const Backend& backend, std::ostream* out) { *out << backend.name; }

class SettingsTest : public QuietLog, public testing::WithParamInterface<Backend> {
 protected:
  // Declared before the store because members are destroyed in reverse: the store closes its file
  // before the directory is removed.
  ScratchDir dir;
  // Opened while the fixture is constructed, where an assertion could not stop the test, so each
  // test checks for null before using it.
  std::unique_ptr<Settings> settings = GetParam().open(dir);
};

TEST_P(SettingsTest, AbsentKeyReadsAsFallback) {
  ASSERT_NE(settings, nullptr);
  EXPECT_FALSE(settings->has("PlayerCoin"));
  EXPECT_EQ(settings->getInt("PlayerCoin"), 0);
  EXPECT_EQ(settings->getInt("PlayerCoin", 7), 7);
  EXPECT_EQ(settings->getString("PlayerName"), "");
  EXPECT_EQ(settings->getString("PlayerName", "Bob"), "Bob");
}

// Every case is read back twice: right after its write, and again once all are stored. The second
// pass catches a key that a later, similar one overwrote.
TEST_P(SettingsTest, StoresEveryKeyAndValueVerbatim) {
  ASSERT_NE(settings, nullptr);
  for (const Case& c : storedCases()) {
    store(*settings, c);
    expectHolds(*settings, c);
  }
  for (const Case& c : storedCases()) expectHolds(*settings, c);
}

// A default string_view has a null data pointer. It must still count as empty text, not as a
// missing value; SQLite, for one, binds a null text pointer as NULL.
TEST_P(SettingsTest, DefaultViewsAreEmptyStrings) {
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(settings->setString(std::string_view{}, std::string_view{}));
  EXPECT_TRUE(settings->has(""));
  EXPECT_EQ(settings->getString("", "fallback"), "");
}

// A key holds one value of one kind. After the string is written, the integer 6 must not linger
// behind it, and the same holds in the other direction.
TEST_P(SettingsTest, WritingTheOtherKindReplacesTheValue) {
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(settings->setInt("k", 5));
  ASSERT_TRUE(settings->setInt("k", 6));
  EXPECT_EQ(settings->getInt("k"), 6);
  ASSERT_TRUE(settings->setString("k", "six"));
  EXPECT_EQ(settings->getInt("k", -1), -1);
  EXPECT_EQ(settings->getString("k"), "six");
  ASSERT_TRUE(settings->setInt("k", 7));
  EXPECT_EQ(settings->getString("k", "none"), "none");
  EXPECT_EQ(settings->getInt("k"), 7);
}

TEST_P(SettingsTest, RemoveDeletesOnlyThatKey) {
  ASSERT_NE(settings, nullptr);
  // Removing an absent key counts as success, so callers need not check has first.
  EXPECT_TRUE(settings->remove("never set"));
  ASSERT_TRUE(settings->setString("LeftReview", "DONE"));
  ASSERT_TRUE(settings->setInt("PlayerCoin", 300));
  EXPECT_TRUE(settings->remove("LeftReview"));
  EXPECT_FALSE(settings->has("LeftReview"));
  EXPECT_EQ(settings->getString("LeftReview", "gone"), "gone");
  EXPECT_EQ(settings->getInt("PlayerCoin"), 300);
}

TEST_P(SettingsTest, ATransactionKeepsAllOfItsWritesOrNone) {
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(settings->setInt("PlayerCoin", 100));
  ASSERT_TRUE(settings->setString("FaceBook", "old"));
  // Inside the callback only EXPECT macros fit: ASSERT ones return nothing, while the callback has
  // to return a Result. That Result decides between keeping and undoing the writes.
  EXPECT_TRUE(settings->transact([](Settings& s) {
    EXPECT_EQ(s.getInt("PlayerCoin"), 100);
    if (Result r = s.setInt("PlayerCoin", 300); !r) return r;
    EXPECT_EQ(s.getInt("PlayerCoin"), 300) << "a transaction reads its own writes";
    return s.setString("Subscribe", "connected");
  }));
  EXPECT_EQ(settings->getInt("PlayerCoin"), 300);
  EXPECT_EQ(settings->getString("Subscribe"), "connected");

  // An overwrite, a removal and a new key are all tried, so undoing has to bring back an old
  // value, a deleted row and an absence. The callback's own error text reaches the caller
  // unchanged.
  const Result refused = settings->transact([](Settings& s) {
    EXPECT_TRUE(s.setInt("PlayerCoin", 5000));
    EXPECT_TRUE(s.remove("FaceBook"));
    EXPECT_TRUE(s.setString("LeftReview", "DONE"));
    return Result::failure("changed its mind");
  });
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.error, "changed its mind");
  EXPECT_EQ(settings->getInt("PlayerCoin"), 300) << "a failed transaction leaves nothing behind";
  EXPECT_EQ(settings->getString("FaceBook"), "old");
  EXPECT_FALSE(settings->has("LeftReview"));

  // One begun inside another joins it: the outer failure takes the inner writes with it.
  EXPECT_FALSE(settings->transact([](Settings& s) {
    // The inner success must not commit by itself, or the balance would read 1 below.
    EXPECT_TRUE(s.transact([](Settings& inner) { return inner.setInt("PlayerCoin", 1); }));
    return Result::failure("outer");
  }));
  EXPECT_EQ(settings->getInt("PlayerCoin"), 300);
}

// An empty string means nothing is wrong, and a plain memory store reports it too. Only a store
// created with a reason returns that reason, and it otherwise works as usual.
TEST_P(SettingsTest, OnlyAStoreInPlaceOfOneThatCouldNotOpenSaysItIsUnsaved) {
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->unsaved(), "");
  auto fallback = makeMemorySettings("the file cannot be opened");
  EXPECT_EQ(fallback->unsaved(), "the file cannot be opened");
  EXPECT_TRUE(fallback->setInt("PlayerCoin", 20)) << "it still holds values for the run";
  EXPECT_EQ(fallback->getInt("PlayerCoin"), 20);
}

// The last argument names each instance after its backend, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Store, SettingsTest,
    testing::Values(Backend{"Memory", [](const ScratchDir&) { return makeMemorySettings(); }},
                    Backend{"Sqlite", [](const ScratchDir& d) { return openSqliteSettings(d.file("settings.db")); }}),
    [](const testing::TestParamInfo<Backend>& backend) { return std::string(backend.param.name); });

// ---- The SQLite file ----

class SqliteSettingsTest : public QuietLog {
 protected:
  ScratchDir dir;
  // Built from dir, so it must stay declared after it.
  std::string path = dir.file("settings.db");
};

// Runs SQL through a connection of its own, bypassing Settings, to prepare files the store would
// not write itself. sqlite3_open creates the file when it is absent. A failed ASSERT here leaves
// only this helper, not the calling test.
void rawExec(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Reads in binary mode so that files can be compared byte for byte.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST_F(SqliteSettingsTest, ValuesSurviveClosingAndReopening) {
  auto first = openSqliteSettings(path);
  ASSERT_NE(first, nullptr);
  for (const Case& c : storedCases()) store(*first, c);
  ASSERT_TRUE(first->setInt("removed", 1));
  ASSERT_TRUE(first->remove("removed"));
  // Closes the first store before the second opens, so the values can come only from the file.
  first.reset();

  auto again = openSqliteSettings(path);
  ASSERT_NE(again, nullptr);
  for (const Case& c : storedCases()) expectHolds(*again, c);
  EXPECT_FALSE(again->has("removed"));
}

TEST_F(SqliteSettingsTest, TwoStoresOnOneFileSeeEachOthersWrites) {
  auto a = openSqliteSettings(path);
  auto b = openSqliteSettings(path);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Reading the absent key first matters: a store that remembered the miss would fail the next
  // read.
  EXPECT_EQ(b->getInt("PlayerCoin", -1), -1);
  ASSERT_TRUE(a->setInt("PlayerCoin", 300));
  EXPECT_EQ(b->getInt("PlayerCoin"), 300);
  ASSERT_TRUE(b->setString("PlayerCoin", "three hundred"));
  EXPECT_EQ(a->getInt("PlayerCoin", -1), -1);
  EXPECT_EQ(a->getString("PlayerCoin"), "three hundred");
  ASSERT_TRUE(b->remove("PlayerCoin"));
  EXPECT_FALSE(a->has("PlayerCoin"));
}

// Spans several pages, so a half-written value would show as a mixed or short string.
std::string blobFor(std::int32_t i) { return std::string(12000, static_cast<char>('a' + i % 26)) + std::to_string(i); }

// The child reports each round only after both writes have returned, so any number the parent
// receives must be found in the file after the kill.
TEST_F(SqliteSettingsTest, AcknowledgedWritesSurviveSigkill) {
  constexpr std::int32_t ACKS = 20;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Writes until killed; each number sent on the pipe has been returned as written.
    close(fds[0]);
    // Opened after the fork, because an SQLite connection must not be carried from one process
    // into another.
    auto store = openSqliteSettings(path);
    for (std::int32_t i = 1; store; ++i) {
      if (!store->setInt("counter", i) || !store->setString("blob", blobFor(i))) break;
      if (write(fds[1], &i, sizeof i) != sizeof i) break;
    }
    // Leaves without running destructors, so the child's copy of the fixture does not delete the
    // directory the parent is still using.
    _exit(1);
  }
  // With the parent's write end closed, read returns 0 if the child dies early; left open, it
  // would block forever.
  close(fds[1]);
  std::int32_t acked = 0;
  while (acked < ACKS && read(fds[0], &acked, sizeof acked) == sizeof acked) {
  }
  kill(child, SIGKILL);
  int status = 0;
  // Waits until the writer is gone before the file is reopened, and yields the status that tells a
  // kill from an exit of its own.
  waitpid(child, &status, 0);
  close(fds[0]);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own";
  ASSERT_EQ(acked, ACKS);

  auto after = openSqliteSettings(path);
  ASSERT_NE(after, nullptr);
  std::int32_t counter = after->getInt("counter", -1);
  // The child keeps writing while the parent reads the pipe, so the counter may be ahead of the
  // last number received, but never behind it.
  EXPECT_GE(counter, acked);
  // The kill may fall between the two writes of one round.
  std::string blob = after->getString("blob");
  // For example, a kill after counter 21 but before its blob leaves 21 beside the blob of 20; both
  // are whole values.
  EXPECT_TRUE(blob == blobFor(counter) || blob == blobFor(counter - 1)) << "counter " << counter;
}

// Two programs adding to one value through transactions never lose each other's additions: each reads
// the value under the write lock it commits with.
TEST_F(SqliteSettingsTest, TransactionsOfTwoProcessesOnOneFileLoseNoUpdate) {
  constexpr int ROUNDS = 150;
  // Creates the file before the fork, so the two processes do not compete to set it up. The
  // temporary store closes at once, and no connection crosses the fork.
  ASSERT_NE(openSqliteSettings(path), nullptr);
  auto addAll = [&](std::int32_t step) {
    auto store = openSqliteSettings(path);
    int done = 0;
    // The read and the write share one transaction; done counts those that committed, so a refused
    // one shows up as a shortfall instead of a wrong sum.
    for (int i = 0; store && i < ROUNDS; ++i)
      done += store->transact([&](Settings& s) { return s.setInt("PlayerCoin", s.getInt("PlayerCoin") + step); }).ok;
    return done;
  };
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child's expectations would not reach the parent's test run, so it reports through its exit
  // code.
  if (child == 0) _exit(addAll(1000) == ROUNDS ? 0 : 1);
  const int mine = addAll(1);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process's transactions failed";
  ASSERT_EQ(mine, ROUNDS);
  // The differing steps show whose additions are missing: 150 * 1000 + 150 = 150150, and a result
  // of 149150 would mean one lost by the child.
  EXPECT_EQ(openSqliteSettings(path)->getInt("PlayerCoin"), ROUNDS * 1000 + ROUNDS);
}

TEST_F(SqliteSettingsTest, ATransactionThatCannotBeginRunsNothing) {
  // The second argument shortens the wait for a lock, so the refusal comes quickly.
  auto settings = openSqliteSettings(path, 10);
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(settings->setInt("PlayerCoin", 300));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // Takes the write lock without writing anything. The transaction therefore has to fail when it
  // begins, before its callback is called, which ran then confirms.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  bool ran = false;
  {
    log::Capture capture;
    const Result r = settings->transact([&](Settings&) {
      ran = true;
      return Result::success();
    });
    EXPECT_FALSE(r);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(capture.contains(path)) << capture.text();
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

// A file written before transactions existed (the schema and values as the first version wrote them)
// opens and takes a change of its balance.
TEST_F(SqliteSettingsTest, AFileWrittenTheOldWayKeepsWorking) {
  // The CHECK lets a row hold exactly one of the two values, so a string row has a NULL integer
  // and the reverse.
  rawExec(path,
          "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, int_value INTEGER, text_value TEXT,"
          " CHECK ((int_value IS NULL) <> (text_value IS NULL))) WITHOUT ROWID;"
          "PRAGMA application_id = 1181504340; PRAGMA user_version = 1;"
          "INSERT INTO settings VALUES ('PlayerCoin', 3000, NULL), ('PlayerMode', 1, NULL),"
          " ('PlayerName', NULL, 'Biscuit-Pudding-451'), ('FaceBook', NULL, 'connected');");
  auto settings = openSqliteSettings(path);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->getInt("PlayerMode"), 1);
  EXPECT_EQ(settings->getString("PlayerName"), "Biscuit-Pudding-451");
  EXPECT_TRUE(settings->has("FaceBook"));
  EXPECT_TRUE(settings->transact([](Settings& s) { return s.setInt("PlayerCoin", s.getInt("PlayerCoin") - 500); }));
  EXPECT_EQ(settings->getInt("PlayerCoin"), 2500);
}

struct RefusedFile {
  // Serves as both the trace label and the name of the file created.
  const char* name;
  void (*make)(const std::string& path);
};

TEST_F(SqliteSettingsTest, RefusesFilesThatAreNotSettingsStores) {
  const RefusedFile cases[] = {
      {"text file", [](const std::string& p) { std::ofstream(p) << "PlayerCoin=5000\n"
                                                                << std::string(5000, '#'); }},
      {"other database", [](const std::string& p) { rawExec(p, "CREATE TABLE scores (name TEXT, points INTEGER)"); }},
      {"same table name, other schema",
       [](const std::string& p) { rawExec(p, "CREATE TABLE settings (key TEXT PRIMARY KEY, value BLOB)"); }},
      {"newer version",
       [](const std::string& p) {
         // Creates a valid store and closes it at once, so the raised version number is the only
         // reason left to refuse the file.
         openSqliteSettings(p);
         rawExec(p, "PRAGMA user_version = 2");
       }},
      {"damaged store",
       [](const std::string& p) {
         auto s = openSqliteSettings(p);
         for (std::int32_t i = 0; i < 50; ++i) EXPECT_TRUE(s->setInt("key" + std::to_string(i), i));
         // Closing first puts the pages in the file and leaves no open connection over the bytes
         // about to change.
         s.reset();
         // The table's pages follow the schema page; scribble over them.
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         // With 4096-byte pages this is the start of the second page. The header in the first
         // stays intact, so looking at the header alone would not reveal the damage.
         f.seekp(4096);
         f << std::string(4096, '\x5a');
       }},
  };
  for (const RefusedFile& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir.file(c.name);
    c.make(file);
    // Taken after the file is made and before it is opened, so any write during the refused open
    // shows as a difference.
    std::string before = readFile(file);
    // A new capture for each case, so the single line expected belongs to this file alone.
    log::Capture capture;
    EXPECT_EQ(openSqliteSettings(file), nullptr);
    EXPECT_EQ(lineCount(capture), 1u) << capture.text();
    EXPECT_TRUE(capture.contains(file)) << capture.text();
    EXPECT_EQ(readFile(file), before) << "a refused file was changed";
  }
}

// SQLite creates a missing file but not a missing parent directory.
TEST_F(SqliteSettingsTest, RefusesAPathThatCannotBeCreated) {
  std::string file = dir.file("missing/settings.db");
  log::Capture capture;
  EXPECT_EQ(openSqliteSettings(file), nullptr);
  EXPECT_EQ(lineCount(capture), 1u) << capture.text();
  EXPECT_TRUE(capture.contains(file)) << capture.text();
}

TEST_F(SqliteSettingsTest, FailedWriteLogsAndKeepsTheStoredValue) {
  auto settings = openSqliteSettings(path, 10);
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(settings->setInt("PlayerCoin", 300));

  // Another connection holding the write lock past the busy timeout makes every write fail.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    log::Capture capture;
    EXPECT_FALSE(settings->setInt("PlayerCoin", 5000));
    EXPECT_FALSE(settings->setString("PlayerCoin", "rich"));
    EXPECT_FALSE(settings->remove("PlayerCoin"));
    // One line for each of the three refused writes; a retry that logged again would raise the
    // count.
    EXPECT_EQ(lineCount(capture), 3u) << capture.text();
    EXPECT_TRUE(capture.contains(path)) << capture.text();
    EXPECT_TRUE(capture.contains("\"PlayerCoin\"")) << capture.text();
    // Reading still works here, because BEGIN IMMEDIATE keeps out other writers but not readers.
    EXPECT_EQ(settings->getInt("PlayerCoin"), 300);
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // The same store must write again once the lock is released, without being reopened.
  EXPECT_TRUE(settings->setInt("PlayerCoin", 5000));
  EXPECT_EQ(settings->getInt("PlayerCoin"), 5000);
}

}  // namespace
}  // namespace eng
