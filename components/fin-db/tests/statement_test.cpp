// The statement layer every store operation is built on.
#include <gtest/gtest.h>

#include "store_fixture.hpp"

namespace fin_db::testing {
namespace {

class StatementTest : public StoreTest {};

TEST_F(StatementTest, StatementLayerErrors) {
  using detail::Statement;
  auto error_of = [&](std::string_view sql, auto&&... args) -> std::string {
    auto st = Statement::prepare(raw(), sql);
    if (!st) return st.error().text();
    auto r = st->bind(args...).run();
    return r ? "ok" : r.error().text();
  };
  EXPECT_EQ(error_of("SELECT ?1, ?2", 1),
            "database error: wrong number of parameters: 1 given, 2 needed");
  EXPECT_EQ(error_of("SELECT 1"),
            "database error: statement returned rows where none were expected");
  EXPECT_EQ(error_of("DELETE FROM setting; DELETE FROM person"),
            "database error: multiple statements provided");
  EXPECT_EQ(error_of("SELEC 1"), "database error: near \"SELEC\": syntax error");
  EXPECT_EQ(error_of("INSERT INTO setting(key, value) VALUES (?1, ?2)", "k", std::nullopt),
            "database error: NOT NULL constraint failed: setting.value");

  auto st = Statement::prepare(raw(), "SELECT value FROM setting WHERE key = ?1");
  auto none = st->bind("absent").one([](const Statement& s) { return s.text(0); });
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "database error: Query returned no rows");
}

TEST_F(StatementTest, ValuesKeepTheirTypes) {
  using detail::Statement;
  auto st = Statement::prepare(raw(),
                               "SELECT typeof(?1), typeof(?2), typeof(?3), typeof(?4), "
                               "typeof(?5), typeof(?6), ?3 = ''");
  ASSERT_TRUE(st);
  const std::optional<std::int64_t> absent;
  auto row = st->bind(std::int64_t{7}, true, std::string_view(), detail::Blob{"\x01"}, absent, 1.5)
                 .one([](const Statement& s) {
                   std::string out;
                   for (int c = 0; c < s.columns(); ++c) out += s.text(c) + " ";
                   return out;
                 });
  ASSERT_TRUE(row) << row.error().text();
  EXPECT_EQ(*row, "integer integer text blob null real 1 ");
}

TEST_F(StatementTest, NestedTransactionsRollBackOnlyTheirOwnPart) {
  {
    auto outer = detail::Transaction::begin(raw());
    ASSERT_TRUE(outer);
    ASSERT_TRUE(db->set_setting("outer", "1"));  // its own transaction nests as a savepoint
    {
      auto inner = detail::Transaction::begin(raw());
      ASSERT_TRUE(inner);
      sql("INSERT INTO setting VALUES ('inner', '1')");
    }  // not committed: rolled back
    ASSERT_TRUE(outer->commit());
  }
  EXPECT_EQ(q("SELECT group_concat(key) FROM setting"), "outer");
  {
    auto dropped = detail::Transaction::begin(raw());
    sql("INSERT INTO setting VALUES ('dropped', '1')");
  }
  EXPECT_EQ(q("SELECT group_concat(key) FROM setting"), "outer");
}

// A joined transaction takes no savepoint inside a begun one; when it ends uncommitted, the
// innermost begun transaction around it refuses to commit (rolling itself back), and a rollback
// of that one clears the refusal.
TEST_F(StatementTest, JoinedTransactionThatFailsTakesItsHolderBack) {
  struct Case {
    const char* name;
    bool outer;      // a begun transaction holds everything
    bool savepoint;  // a nested one holds the joined one
    bool joined_commits;
    bool savepoint_commits;  // else it is dropped
    bool savepoint_committed;
    bool outer_committed;
    const char* kept;
  };
  const Case cases[] = {
      {"alone, committed", false, false, true, false, false, false, "joined"},
      {"alone, dropped", false, false, false, false, false, false, ""},
      {"in a transaction, committed", true, false, true, false, false, true, "joined,outer"},
      {"in a transaction, dropped", true, false, false, false, false, false, ""},
      {"in a savepoint rolled back", true, true, false, false, false, true, "outer"},
      {"in a savepoint that commits", true, true, false, true, false, true, "outer"},
      {"in a savepoint, all committed", true, true, true, true, true, true, "joined,nested,outer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sql("DELETE FROM setting");
    // Begins a transaction into `into` that writes the setting `key`.
    auto begin_writing = [&](std::optional<detail::Transaction>& into, const char* key) {
      auto begun = detail::Transaction::begin(raw());
      ASSERT_TRUE(begun);
      into.emplace(std::move(*begun));
      sql(("INSERT INTO setting VALUES ('" + std::string(key) + "', '1')").c_str());
    };
    std::optional<detail::Transaction> outer;
    if (c.outer) begin_writing(outer, "outer");
    std::optional<detail::Transaction> nested;
    if (c.savepoint) begin_writing(nested, "nested");
    {
      auto joined = detail::Transaction::join(raw());
      ASSERT_TRUE(joined);
      sql("INSERT INTO setting VALUES ('joined', '1')");
      if (c.joined_commits) {
        ASSERT_TRUE(joined->commit());
      }
    }
    if (nested && c.savepoint_commits) {
      EXPECT_EQ(bool(nested->commit()), c.savepoint_committed);
    }
    nested.reset();
    if (outer) {
      auto committed = outer->commit();
      EXPECT_EQ(bool(committed), c.outer_committed);
      if (!committed) {
        EXPECT_EQ(committed.error().text(),
                  "database error: the change was taken back: one of its steps failed part-way");
      }
    }
    outer.reset();
    EXPECT_EQ(
        q("SELECT coalesce(group_concat(key), '') FROM (SELECT key FROM setting ORDER BY key)"),
        c.kept);
    // Whatever happened, the connection takes a new transaction normally.
    auto next = detail::Transaction::begin(raw());
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->commit());
  }
}

// A bulk write's larger page cache lasts until the outermost transaction ends, committed or
// rolled back, and is then given back; outside a transaction nothing changes.
TEST_F(StatementTest, BulkCacheIsGivenBackWhenTheOuterTransactionEnds) {
  const std::string usual = "-" + std::to_string(detail::kCacheKiB);
  const std::string bulk = "-" + std::to_string(detail::kBulkCacheKiB);
  for (const bool commits : {true, false}) {
    SCOPED_TRACE(commits ? "committed" : "rolled back");
    detail::Transaction::raise_cache(raw());
    EXPECT_EQ(q("PRAGMA cache_size"), usual);
    {
      auto outer = detail::Transaction::begin(raw());
      ASSERT_TRUE(outer);
      {
        auto nested = detail::Transaction::begin(raw());
        ASSERT_TRUE(nested);
        detail::Transaction::raise_cache(raw());
        sql("INSERT INTO setting VALUES ('k', '1')");
        ASSERT_TRUE(nested->commit());
      }
      EXPECT_EQ(q("PRAGMA cache_size"), bulk);
      if (commits) {
        ASSERT_TRUE(outer->commit());
      }
    }
    EXPECT_EQ(q("PRAGMA cache_size"), usual);
    EXPECT_EQ(q("SELECT count(*) FROM setting WHERE key = 'k'"), commits ? "1" : "0");
    sql("DELETE FROM setting");
  }
}

// A bulk write of so many lines takes a cache the size of the books and a quarter KiB a line,
// within its bounds; a smaller one asked for later leaves the larger, a full raise grows it.
TEST_F(StatementTest, BulkCacheFollowsTheWork) {
  const long books = std::stol(q("PRAGMA page_count")) * std::stol(q("PRAGMA page_size")) / 1024;
  ASSERT_LT(books, 8 * 1024);
  constexpr std::size_t kFull = 0;  // raise_cache without a count
  struct Case {
    std::vector<std::size_t> rows;
    long kib;
  };
  const Case cases[] = {
      {{1}, 8 * 1024},
      {{400'000}, books + 100'000},
      {{400'000, 4}, books + 100'000},
      {{4, 400'000}, books + 100'000},
      {{400'000, kFull}, detail::kBulkCacheKiB},
      {{kFull, 4}, detail::kBulkCacheKiB},
      {{100'000'000}, detail::kBulkCacheKiB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows.front());
    auto tx = detail::Transaction::begin(raw());
    ASSERT_TRUE(tx);
    for (const std::size_t rows : c.rows) {
      if (rows == kFull)
        detail::Transaction::raise_cache(raw());
      else
        detail::Transaction::raise_cache(raw(), rows);
    }
    EXPECT_EQ(q("PRAGMA cache_size"), std::to_string(-c.kib));
    ASSERT_TRUE(tx->commit());
    EXPECT_EQ(q("PRAGMA cache_size"), std::to_string(-detail::kCacheKiB));
  }
}

// A limit lowers the cache for the rest of the transaction, never raises it, and the usual size
// comes back when the transaction ends; outside one it changes nothing.
TEST_F(StatementTest, CacheLimitLowersUntilTheTransactionEnds) {
  const long books = std::stol(q("PRAGMA page_count")) * std::stol(q("PRAGMA page_size")) / 1024;
  const std::string usual = std::to_string(-detail::kCacheKiB);
  detail::Transaction::limit_cache(raw(), 1024);
  EXPECT_EQ(q("PRAGMA cache_size"), usual);
  struct Case {
    std::size_t raised_rows;  // 0: no raise first
    int limit;
    long kib;
  };
  const Case cases[] = {
      {400'000, 20'000, 20'000},
      {400'000, 200'000, books + 100'000},
      {0, 8 * 1024, 8 * 1024},
      {0, detail::kCacheKiB + 1, detail::kCacheKiB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    for (const bool commits : {true, false}) {
      {
        auto tx = detail::Transaction::begin(raw());
        ASSERT_TRUE(tx);
        if (c.raised_rows != 0) detail::Transaction::raise_cache(raw(), c.raised_rows);
        detail::Transaction::limit_cache(raw(), c.limit);
        EXPECT_EQ(q("PRAGMA cache_size"), std::to_string(-c.kib));
        if (commits) {
          ASSERT_TRUE(tx->commit());
        }
      }
      EXPECT_EQ(q("PRAGMA cache_size"), usual);
    }
  }
}

TEST_F(StatementTest, KeptStatementsComeBackClean) {
  using detail::Statement;
  sql("INSERT INTO setting VALUES ('a', '1'), ('b', '2')");
  const std::string_view text = "SELECT key FROM setting WHERE value >= ?1 ORDER BY key";
  sqlite3_stmt* first = nullptr;
  {
    auto st = Statement::prepare(raw(), text);
    ASSERT_TRUE(st);
    first = st->get();
    // Left in the middle of a walk, with a binding.
    ASSERT_TRUE(st->bind("1").step().value());
  }
  auto again = Statement::prepare(raw(), text);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get(), first);  // prepared once
  EXPECT_EQ(sqlite3_stmt_busy(again->get()), 0);
  EXPECT_EQ(sqlite3_bind_parameter_count(again->get()), 1);
  EXPECT_EQ(sqlite3_sql(again->get()), std::string(text));

  // The same text while it is in use: a statement of its own, and both walks see every row.
  std::string seen;
  auto walked = again->bind("1").each([&](const Statement& outer) {
    auto inner = Statement::prepare(raw(), text);
    EXPECT_NE(inner->get(), first);
    auto count = inner->bind("2").each([&](const Statement& s) { seen += s.text(0); });
    EXPECT_TRUE(count);
    seen += outer.text(0) + " ";
  });
  ASSERT_TRUE(walked);
  EXPECT_EQ(seen, "ba bb ");
}

TEST_F(StatementTest, KeptStatementsFollowTheSchemaAndManyTexts) {
  using detail::Statement;
  auto read = [&](std::string_view text) {
    auto st = Statement::prepare(raw(), text);
    if (!st) return st.error().text();
    auto v = st->one([](const Statement& s) { return s.text(0); });
    return v ? *v : v.error().text();
  };
  sql("CREATE TABLE t(a)");
  sql("INSERT INTO t VALUES ('x')");
  EXPECT_EQ(read("SELECT * FROM t"), "x");
  sql("ALTER TABLE t ADD COLUMN b DEFAULT 'y'");
  EXPECT_EQ(read("SELECT group_concat(a || b) FROM (SELECT * FROM t)"), "xy");
  sql("DROP TABLE t");
  EXPECT_EQ(read("SELECT * FROM t"), "database error: no such table: t");
  // More distinct texts than are kept: the oldest give way, every answer stays right.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 600; ++i) {
      ASSERT_EQ(read("SELECT " + std::to_string(i)), std::to_string(i));
    }
  }
}

TEST_F(StatementTest, ClosingWithKeptStatementsClosesTheFile) {
  {
    auto conn = raw_store(dir / "other.db", kKey, std::nullopt);
    ASSERT_EQ(
        exec(conn.get(), "PRAGMA journal_mode = WAL; CREATE TABLE t(a); INSERT INTO t VALUES (1)"),
        "");
    EXPECT_EQ(rows(conn.get(), "SELECT a FROM t"), "1");
    EXPECT_NE(sqlite3_next_stmt(conn.get(), nullptr), nullptr);
  }
  // A connection left open by its kept statements would keep its write-ahead log.
  EXPECT_FALSE(fs::exists(dir / "other.db-wal"));
  auto reopened = raw_store(dir / "other.db", kKey, std::nullopt);
  EXPECT_EQ(rows(reopened.get(), "SELECT a FROM t"), "1");
}

}  // namespace
}  // namespace fin_db::testing
