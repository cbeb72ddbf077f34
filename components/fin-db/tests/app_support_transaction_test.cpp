// Several writes as one transaction.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "fin_core/day.hpp"
#include "fin_db/db.hpp"

namespace {

namespace fs = std::filesystem;

class InTransaction : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "fin-db-in-tx-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    auto db = fin_db::Db::open_encrypted(dir_ / "marlow.db", "in-transaction-key");
    ASSERT_TRUE(db) << db.error().text();
    db_.emplace(std::move(*db));
  }
  void TearDown() override {
    db_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fin_db::Db& db() { return *db_; }

 private:
  fs::path dir_;
  std::optional<fin_db::Db> db_;
};

TEST_F(InTransaction, CommitsEveryWriteOrNone) {
  auto kept = db().in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
    if (auto r = db().set_setting("a", "1"); !r) return r;
    return db().add_history(7, "split", "not split", "Food 1.00");
  });
  ASSERT_TRUE(kept) << kept.error().text();
  EXPECT_EQ(db().get_setting("a").value(), "1");
  EXPECT_EQ(db().txn_history(7)->size(), 1u);

  auto failed = db().in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
    if (auto r = db().set_setting("b", "2"); !r) return r;
    if (auto r = db().add_history(8, "split", std::nullopt, "x"); !r) return r;
    return tl::unexpected(fin_db::DbError::invalid("stop"));
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "invalid: stop");
  EXPECT_EQ(db().get_setting("b").value(), std::nullopt);
  EXPECT_TRUE(db().txn_history(8)->empty());
  // The connection is usable afterwards, and operations inside nest.
  auto nested = db().in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
    return db().in_transaction([&] { return db().set_setting("c", "3"); });
  });
  EXPECT_TRUE(nested);
  EXPECT_EQ(db().get_setting("c").value(), "3");
}

}  // namespace
