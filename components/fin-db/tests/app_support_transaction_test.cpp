// The store's support of the transaction features: several writes as one transaction, and the
// transaction list's reads.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "fin_core/day.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/db.hpp"
#include "fin_db/history.hpp"
#include "fin_db/import.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/listing.hpp"

namespace {

namespace fs = std::filesystem;

// Exercises in_transaction and the listing reads on an encrypted store in a temporary directory
// made for each test. The tests write through the public calls, then compare what the reads
// answer. Where order matters, the imported rows get amounts that step down from -100, so the
// cents in a result tell which row it is without knowing its id.
class AppSupport : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "fin-db-app-support-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern must be writable and names the real directory
    // only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    auto db = fin_db::Db::open_encrypted(dir_ / "marlow.db", "app-support-key");
    ASSERT_TRUE(db) << db.error().text();
    db_.emplace(std::move(*db));
  }
  void TearDown() override {
    // The store is closed before its directory is removed; the error_code overload keeps a failed
    // removal from throwing out of the teardown.
    db_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // Needs the store that SetUp puts in place; when an ASSERT there fails, GoogleTest skips the
  // test body, so the empty optional is not dereferenced.
  fin_db::Db& db() { return *db_; }

 private:
  fs::path dir_;
  std::optional<fin_db::Db> db_;
};

TEST_F(AppSupport, InTransactionCommitsEveryWriteOrNone) {
  auto kept = db().in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
    if (auto r = db().set_setting("a", "1"); !r) return r;
    return fin_db::history::add_history(db(), 7, "split", "not split", "Food 1.00");
  });
  ASSERT_TRUE(kept) << kept.error().text();
  EXPECT_EQ(db().get_setting("a").value(), "1");
  EXPECT_EQ(fin_db::history::txn_history(db(), 7)->size(), 1u);

  // Both writes succeed before the body answers its error, so the checks below show that finished
  // writes are undone, and that the body's own error comes back unchanged.
  auto failed = db().in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
    if (auto r = db().set_setting("b", "2"); !r) return r;
    if (auto r = fin_db::history::add_history(db(), 8, "split", std::nullopt, "x"); !r) return r;
    return tl::unexpected(fin_db::DbError::invalid("stop"));
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "invalid: stop");
  EXPECT_EQ(db().get_setting("b").value(), std::nullopt);
  EXPECT_TRUE(fin_db::history::txn_history(db(), 8)->empty());
  // The connection is usable afterwards, and operations inside nest.
  auto nested = db().in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
    return db().in_transaction([&] { return db().set_setting("c", "3"); });
  });
  EXPECT_TRUE(nested);
  EXPECT_EQ(db().get_setting("c").value(), "3");
}

TEST_F(AppSupport, LinesNewestFirstUntilTheVisitorStops) {
  const auto a =
      fin_db::accounts::add_account(db(), "Main", "checking", std::nullopt, std::nullopt);
  ASSERT_TRUE(a);
  const auto day = [](std::string_view t) { return *fin_core::day::parse_day(t); };
  // The size is read before the push, so the amounts run from -100 to -104 by position; the two
  // rows of 2026-05-02 are -100 and -102.
  std::vector<fin_db::ledger::NewTxn> rows;
  for (const auto* d : {"2026-05-02", "2026-05-01", "2026-05-02", "2026-06-01", "2026-04-30"})
    rows.push_back({*a, day(d), -100 - static_cast<std::int64_t>(rows.size()), "Shop", "",
                    std::nullopt, std::nullopt});
  ASSERT_TRUE(fin_db::imports::import_batch(db(), rows));
  std::vector<std::string> seen;
  // The range keeps its first day, 2026-05-01, and leaves out the rows of 2026-06-01 (-103) and
  // 2026-04-30 (-104).
  auto walked = fin_db::listing::each_txn_newest_first(
      db(), day("2026-05-01"), day("2026-05-31"), [&](fin_db::ledger::Txn&& t) {
        seen.push_back(fin_core::day::format_day(t.day) + "/" + std::to_string(t.cents.cents()));
        return true;
      });
  ASSERT_TRUE(walked) << walked.error().text();
  // Same day: the later id (the later row) first.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"2026-05-02/-102", "2026-05-02/-100", "2026-05-01/-101"}));
  seen.clear();
  ASSERT_TRUE(fin_db::listing::each_txn_newest_first(
      db(), day("1900-01-01"), day("2200-01-01"), [&](fin_db::ledger::Txn&& t) {
        seen.push_back(std::to_string(t.cents.cents()));
        // False on the second call ends the walk, but that row has been seen already: the June row
        // -103, then -102.
        return seen.size() < 2;
      }));
  EXPECT_EQ(seen, (std::vector<std::string>{"-103", "-102"}));
  // Only the uncategorised: a line given a category is skipped by the query itself.
  std::vector<fin_db::ledger::NewTxn> filed = {
      {*a, day("2026-05-03"), -7, "Cafe", "", std::string("Dining"), std::nullopt}};
  ASSERT_TRUE(fin_db::imports::import_batch(db(), filed));
  seen.clear();
  ASSERT_TRUE(fin_db::listing::each_txn_newest_first(
      db(), day("2026-05-01"), day("2026-05-31"),
      [&](fin_db::ledger::Txn&& t) {
        seen.push_back(std::to_string(t.cents.cents()));
        return true;
      },
      true));
  EXPECT_EQ(seen, (std::vector<std::string>{"-102", "-100", "-101"}));
  // The statement is done with: the connection still writes.
  EXPECT_TRUE(db().set_setting("after", "walk"));
}

TEST_F(AppSupport, AccountNamesOfOpenAccounts) {
  const auto a =
      fin_db::accounts::add_account(db(), "Main", "checking", std::nullopt, std::nullopt);
  const auto b = fin_db::accounts::add_account(db(), "Card", "credit", std::nullopt, std::nullopt);
  ASSERT_TRUE(a && b);
  const auto names = fin_db::listing::account_names(db());
  ASSERT_TRUE(names) << names.error().text();
  EXPECT_EQ(*names, (std::map<std::int64_t, std::string>{{a->value, "Main"}, {b->value, "Card"}}));
}

TEST_F(AppSupport, LinesAfterAnIdAndTheHighestId) {
  const auto a =
      fin_db::accounts::add_account(db(), "Main", "checking", std::nullopt, std::nullopt);
  ASSERT_TRUE(a);
  const auto day = [](std::string_view t) { return *fin_core::day::parse_day(t); };
  const auto far_past = day("1900-01-01");
  const auto far_future = day("2200-01-01");
  // With no line in the range the answer is 0, not an error.
  EXPECT_EQ(fin_db::listing::highest_txn_id(db(), far_past, far_future).value(), 0);
  std::vector<fin_db::ledger::NewTxn> rows;
  for (const auto* d : {"2026-05-03", "2026-05-01", "2026-05-02", "2026-04-01"})
    rows.push_back({*a, day(d), -100 - static_cast<std::int64_t>(rows.size()), "Shop", "",
                    std::nullopt, std::nullopt});
  ASSERT_TRUE(fin_db::imports::import_batch(db(), rows));
  const auto all = fin_db::lines::txns_between(db(), far_past, far_future).value();
  ASSERT_EQ(all.size(), 4u);
  // The lowest id has to be searched for: txns_between orders by day, so its first line is the
  // April row, which was imported last.
  const std::int64_t first_id =
      std::min_element(all.begin(), all.end(), [](const auto& x, const auto& y) {
        return x.id < y.id;
      })->id;  // ids follow the rows
  EXPECT_EQ(fin_db::listing::highest_txn_id(db(), far_past, far_future).value(), first_id + 3);
  // The range holds the second and third rows, so the answer is the third row's id; the fourth has
  // a higher id but its day is in April.
  EXPECT_EQ(fin_db::listing::highest_txn_id(db(), day("2026-05-01"), day("2026-05-02")).value(),
            first_id + 2);
  // As txns_between orders them: by day, then id.
  const auto after = fin_db::listing::txns_after(db(), first_id, far_past, far_future).value();
  std::vector<std::int64_t> cents;
  for (const auto& t : after) cents.push_back(t.cents.cents());
  EXPECT_EQ(cents, (std::vector<std::int64_t>{-103, -101, -102}));
  EXPECT_TRUE(
      fin_db::listing::txns_after(db(), first_id + 3, far_past, far_future).value().empty());
}

}  // namespace
