// Large writes of lines with the line table's plain indexes set aside and made again.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bulk_indexes.hpp"
#include "fin_db/bulk_indexes.hpp"
#include "fin_db/import.hpp"
#include "lines_fixture.hpp"

namespace fin_db::testing {
namespace {

class BulkIndexesTest : public LinesTest {
 protected:
  // The line table's indexes as the file holds them, with the text that makes each.
  std::string indexes() {
    return q(
        "SELECT name, coalesce(sql, '') FROM sqlite_master WHERE type = 'index' AND "
        "tbl_name = 'txn' ORDER BY name");
  }
  std::string index_count() {
    return q("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'txn'");
  }
  void hold(std::int64_t a, int n) {
    for (int i = 0; i < n; ++i) put(Line(a).key("held-" + std::to_string(i)));
  }
  std::vector<ledger::NewTxn> statement(std::int64_t a, int n) {
    std::vector<ledger::NewTxn> out;
    for (int i = 0; i < n; ++i)
      out.push_back(row(a, i % 2 == 0 ? "2026-03-09" : "2026-03-02", -100 - i, "SHOP"));
    return out;
  }
};

// New lines at least twice as many as the held ones set the plain indexes aside while they are
// written, but the one named kept; fewer leave every index in place. Either way the unique keys
// are refused as always and every index is back, holding every line, when the write is done.
TEST_F(BulkIndexesTest, PlainIndexesStepAsideOnlyForManyNewLines) {
  struct Case {
    int held;
    std::size_t adding;
    bool aside;
    const char* kept = "";
  };
  for (const Case c : {Case{0, 10, true}, Case{5, 10, true}, Case{6, 10, false}, Case{40, 2, false},
                       Case{0, 10, true, "txn_day_lines"}}) {
    SCOPED_TRACE(c.held);
    SCOPED_TRACE(c.kept);
    sql("DELETE FROM txn");
    const auto a = account();
    hold(a, c.held);
    const std::string before = indexes();
    const std::string all = index_count();
    const std::string day_lines =
        "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'txn_day_lines'";
    std::string during;
    std::string day_lines_during;
    std::string again;
    bool told = !c.aside;
    auto r = detail::with_bulk_indexes(
        raw(), c.adding,
        [&](bool aside) -> tl::expected<void, DbError> {
          told = aside;
          during = index_count();
          day_lines_during = q(day_lines);
          put(Line(a).day("2026-02-01").key("new"));
          auto twice =
              detail::run(raw(),
                          "INSERT OR IGNORE INTO txn(account_id, day, week_key, month_key, "
                          "quarter_key, year_key, cents, dedupe_key) SELECT account_id, day, "
                          "week_key, month_key, quarter_key, year_key, cents, dedupe_key FROM "
                          "txn WHERE dedupe_key = 'new'");
          if (!twice) return tl::unexpected(twice.error());
          again = std::to_string(*twice);
          return {};
        },
        {.kept = c.kept});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(during != all, c.aside);
    EXPECT_EQ(day_lines_during, c.aside && *c.kept == '\0' ? "0" : "1");
    EXPECT_EQ(told, c.aside);
    EXPECT_EQ(again, "0");
    EXPECT_EQ(indexes(), before);
    EXPECT_EQ(q("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(q("SELECT count(*) FROM txn INDEXED BY txn_day WHERE day = '2026-02-01'"), "1");
    EXPECT_EQ(
        q("SELECT count(*) FROM txn INDEXED BY txn_day_lines WHERE day = '2026-02-01' AND id > 0"),
        "1");
  }
}

// A failing write, or a rebuild that cannot be made, takes back the lines written and leaves the
// indexes as they were.
TEST_F(BulkIndexesTest, AFailureTakesBackTheLinesAndKeepsTheIndexes) {
  const auto a = account();
  hold(a, 1);
  const std::string before = indexes();
  const std::vector<const char*> failures = {"", "CREATE TABLE txn_day(x)"};
  for (const char* left : failures) {
    SCOPED_TRACE(left);
    auto r = detail::with_bulk_indexes(raw(), 100, [&](bool) -> tl::expected<void, DbError> {
      put(Line(a).key("new"));
      if (*left == '\0') return tl::unexpected(DbError::sqlite("write failed"));
      return detail::exec(raw(), left);
    });
    ASSERT_FALSE(r);
    EXPECT_EQ(count("txn"), "1");
    EXPECT_EQ(indexes(), before);
    EXPECT_EQ(q("SELECT count(*) FROM sqlite_master WHERE name = 'txn_day' AND type = 'table'"),
              "0");
  }
}

// A statement out of day order stores the same lines whether it outweighs the books (written by
// id with the indexes set aside, or by day with one kept when the cache is bounded) or not
// (written by day into them): ids in file order, every index holding every line, one history
// entry each, the kept sums of the new lines' block (and of no other) marked stale within the
// write, and the line table's triggers as they were, the trash guard still keeping a deleted line
// out.
TEST_F(BulkIndexesTest, AStatementStoresTheSameLinesEitherWay) {
  struct Case {
    imports::Cache cache;
    int held;
  };
  for (const Case c : {Case{imports::Cache::Usual, 0}, Case{imports::Cache::Usual, 100},
                       Case{imports::Cache::Bounded, 0}, Case{imports::Cache::Bounded, 100}}) {
    SCOPED_TRACE(c.held);
    SCOPED_TRACE(c.cache == imports::Cache::Bounded);
    sql("DELETE FROM txn");
    const auto a = account();
    hold(a, c.held);
    sql("INSERT OR IGNORE INTO account_block_kept VALUES (0), (5)");
    const std::string before = indexes();
    const std::string triggers =
        q("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name");
    // The ids never given before: the line table's ids are never used again.
    const std::string first =
        q("SELECT coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'txn'), 0)");
    const auto rows = statement(a, 30);
    // Inside a transaction of the test's own, whose commit stores no sums again.
    sql("BEGIN");
    auto r = imports::import_parts(
        *db, [&](const imports::Part& take, bool) { return take(rows); }, c.cache);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(q("SELECT group_concat(block) FROM account_block_kept"), "5");
    sql("COMMIT");
    EXPECT_EQ(r->added, 30u);
    EXPECT_EQ(indexes(), before);
    EXPECT_EQ(q("PRAGMA integrity_check"), "ok");
    const std::string mine = " FROM txn WHERE id > " + first;
    EXPECT_EQ(q("SELECT min(id) - " + first + ", max(id) - " + first + mine), "1|30");
    EXPECT_EQ(
        q("SELECT group_concat(cents, ',') FROM (SELECT cents" + mine + " ORDER BY id LIMIT 4)"),
        "-100,-101,-102,-103");
    EXPECT_EQ(q("SELECT count(*) FROM txn INDEXED BY txn_day_lines WHERE day = '2026-03-02'"),
              "15");
    EXPECT_EQ(q("SELECT count(*) FROM txn INDEXED BY txn_account_cents WHERE account_id = " +
                std::to_string(a) + " AND cents = -129"),
              "1");
    EXPECT_EQ(count("txn_history WHERE field = 'added' AND txn_id > " + first), "30");
    EXPECT_EQ(q("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name"),
              triggers);
    sql("INSERT INTO txn_trash(deleted_at, row_json, dedupe_key) VALUES ('2026-03-10', '{}', "
        "'gone')");
    EXPECT_EQ(detail::run(raw(),
                          "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, "
                          "year_key, cents, dedupe_key) VALUES (?1, '2026-03-10', 'w', 'm', 'q', "
                          "'y', 1, 'gone')",
                          a)
                  .value(),
              0);
  }
}

// A statement that outweighs the books builds the household-id index afresh only when its lines
// can clash on no household id; where a held line has one of theirs, or two of them share one,
// the later line stays out, as one at a time it would, and the index stays whole and unique.
TEST_F(BulkIndexesTest, HouseholdIdsStayUniqueWhenTheStatementOutweighsTheBooks) {
  struct Case {
    const char* name;
    bool held_clash;
    bool rows_clash;
    std::uint64_t added;
  };
  for (const Case c : {Case{"none", false, false, 30}, Case{"held", true, false, 29},
                       Case{"rows", false, true, 31}}) {
    SCOPED_TRACE(c.name);
    sql("DELETE FROM txn; DELETE FROM account");
    const auto a = account();
    const auto b = account("Card");
    sql(("UPDATE account SET gid = 'a:p' WHERE id = " + std::to_string(a) +
         "; UPDATE account SET gid = 'a:p|2026-03-09|-100' WHERE id = " + std::to_string(b))
            .c_str());
    const std::string before = indexes();
    auto file = statement(a, 30);
    if (c.held_clash)
      sql(("UPDATE txn SET gid = 'd:a:p|2026-03-09|-100|SHOP|#0' WHERE id = " +
           std::to_string(put(Line(a).key("other"))))
              .c_str());
    if (c.rows_clash) {
      // "d:a:p|2026-03-09|-100|2026-03-10|-5|Q|#0", from either account.
      file.push_back(row(a, "2026-03-09", -100, "2026-03-10|-5|Q"));
      file.push_back(row(b, "2026-03-10", -5, "Q"));
    }
    auto r = imports::import_batch(*db, file);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r, (ledger::Imported{c.added, file.size() - c.added}));
    EXPECT_EQ(indexes(), before);
    EXPECT_EQ(q("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(count("txn INDEXED BY txn_gid WHERE gid LIKE 'd:a:p|%'"), count("txn"));
  }
}

// Within a bound, a write that sets the indexes aside takes no more cache than the bound; one
// that keeps them takes what it took before, and so does every write once the bound is let go.
TEST_F(BulkIndexesTest, ABoundOnTheAsideWriteCacheHoldsOnlyWithinIt) {
  const std::string usual = std::to_string(-detail::kCacheKiB);
  struct Case {
    int held;
    std::size_t adding;
    std::optional<int> bound;
    std::string cache;
  };
  const Case cases[] = {
      {0, 10, 1024, "-1024"},
      {0, 10, std::nullopt, "-8192"},
      {0, 10, 64 * 1024, "-8192"},
      {20, 10, 1024, usual},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    SCOPED_TRACE(c.bound.value_or(0));
    sql("DELETE FROM txn");
    hold(account(), c.held);
    std::string during;
    const auto write = [&]() -> tl::expected<void, DbError> {
      return detail::with_bulk_indexes(raw(), c.adding, [&](bool) -> tl::expected<void, DbError> {
        during = q("PRAGMA cache_size");
        return {};
      });
    };
    auto r = c.bound ? with_aside_write_cache(*db, *c.bound, write) : write();
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(during, c.cache);
    EXPECT_EQ(q("PRAGMA cache_size"), usual);
  }
}

// A partner's write keeps its transaction's cache through the write and the rebuild, so that what
// follows in the same transaction does not read every line through the rebuild's small cache; a
// statement's write leaves that small cache to the end of its transaction.
TEST_F(BulkIndexesTest, APartnersWriteKeepsTheCacheOfItsTransaction) {
  const std::string usual = std::to_string(-detail::kCacheKiB);
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own);
    sql("DELETE FROM txn");
    std::string during, after;
    auto r = db->in_transaction([&]() -> tl::expected<void, DbError> {
      MARLOW_TRY(detail::with_bulk_indexes(raw(), 10,
                                           [&](bool aside) -> tl::expected<void, DbError> {
                                             EXPECT_TRUE(aside);
                                             during = q("PRAGMA cache_size");
                                             return {};
                                           },
                                           {.own_cache = own}));
      after = q("PRAGMA cache_size");
      return {};
    });
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(during, own ? usual : "-8192");
    EXPECT_EQ(after, own ? usual : "-1024");
    EXPECT_EQ(q("PRAGMA cache_size"), usual);
  }
}

}  // namespace
}  // namespace fin_db::testing
