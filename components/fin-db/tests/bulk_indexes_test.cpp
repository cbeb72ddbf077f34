// Loading lines with txn's secondary indexes set aside: the same indexes afterwards, holding
// every loaded line, and nothing of a failed load left behind.
#include <gtest/gtest.h>

#include <string>

#include "fin_db/bulk_indexes.hpp"
#include "store_fixture.hpp"

namespace fin_db::testing {
namespace {

class BulkIndexesTest : public StoreTest {
 protected:
  std::string indexes() {
    return q(
        "SELECT name || ' ' || sql FROM sqlite_schema WHERE type = 'index' AND "
        "tbl_name = 'txn' AND sql IS NOT NULL ORDER BY name");
  }
};

TEST_F(BulkIndexesTest, TheIndexesComeBackHoldingTheLoadedLines) {
  const auto a = account();
  line(a, "k|0");
  const std::string before = indexes();
  std::string during;
  auto loaded = db->in_transaction([&]() -> tl::expected<void, DbError> {
    return bulk_indexes::with_txn_indexes_rebuilt(*db, [&]() -> tl::expected<void, DbError> {
      during = indexes();
      for (int i = 1; i <= 300; ++i) line(a, "k|" + std::to_string(i), std::nullopt, -i);
      return {};
    });
  });
  ASSERT_TRUE(loaded) << loaded.error().text();
  // Only the unique ones stay while loading.
  EXPECT_EQ(during, q("SELECT name || ' ' || sql FROM sqlite_schema WHERE type = 'index' AND "
                      "tbl_name = 'txn' AND sql LIKE 'CREATE UNIQUE%' ORDER BY name"));
  EXPECT_NE(during, before);
  EXPECT_EQ(indexes(), before);
  EXPECT_EQ(q("PRAGMA integrity_check"), "ok");
  auto held = bulk_indexes::line_count(*db);
  ASSERT_TRUE(held);
  EXPECT_EQ(*held, 301);
  // Found through an index: the amount and day one.
  EXPECT_EQ(q("SELECT count(*) FROM txn INDEXED BY txn_cents_day WHERE cents BETWEEN -300 AND -1"),
            "300");
}

TEST_F(BulkIndexesTest, AFailedLoadLeavesTheBooksAsTheyWere) {
  const auto a = account();
  line(a, "k|0");
  const std::string before = indexes();
  auto loaded = db->in_transaction([&]() -> tl::expected<void, DbError> {
    MARLOW_TRY(bulk_indexes::with_txn_indexes_rebuilt(*db, [&]() -> tl::expected<void, DbError> {
      line(a, "k|1");
      return tl::unexpected(DbError::invalid("stopped"));
    }));
    return {};
  });
  EXPECT_FALSE(loaded);
  EXPECT_EQ(indexes(), before);
  EXPECT_EQ(q("SELECT count(*) FROM txn"), "1");
}

}  // namespace
}  // namespace fin_db::testing
