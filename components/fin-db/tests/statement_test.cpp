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

}  // namespace
}  // namespace fin_db::testing
