// app_fixture.hpp: an application over a real encrypted store in a temporary folder, with a
// fixed clock, and SQL of the tests' own through the store's connection for faults the
// operations cannot cause themselves.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db_impl.hpp"
#include "fin_app/app.hpp"
#include "fin_core/clock.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/db.hpp"
#include "fin_db/ledger.hpp"
#include "fin_db/manual.hpp"
#include "statement.hpp"
#include "temp_dir.hpp"

namespace fin_app::testing {

inline constexpr std::string_view kKey =
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

inline Day day(std::string_view text) {
  return *fin_core::day::parse_day(text);
}

// A result as one string: its error text, or `shown` of its value.
template <class T, class Show>
std::string outcome(const Result<T>& r, Show shown) {
  return r ? shown(*r) : r.error().text();
}
inline std::string outcome(const Result<void>& r) {
  return r ? "ok" : r.error().text();
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override { open(); }

  void open() {
    auto db = fin_db::Db::open_encrypted(dir / "marlow.db", kKey);
    ASSERT_TRUE(db) << db.error().text();
    app.emplace(std::move(*db), clock);
  }
  void reopen() {
    app.reset();
    open();
  }

  fin_db::Db& db() { return app->db(); }

  void set(std::string_view key, std::string_view value) {
    ASSERT_TRUE(db().set_setting(key, value)) << key;
  }
  std::string setting(std::string_view key) {
    const auto v = db().get_setting(key);
    if (!v) return "error: " + v.error().text();
    return *v ? **v : "(absent)";
  }

  std::int64_t account(std::string_view name, std::string_view kind = "checking") {
    const auto id = fin_db::accounts::add_account(db(), name, kind, std::nullopt, std::nullopt);
    EXPECT_TRUE(id) << id.error().text();
    return id ? id->value : 0;
  }

  // A line entered by hand; its id.
  std::int64_t line(std::int64_t account_id, std::string_view on, std::int64_t cents,
                    std::string_view payee, std::optional<std::string> category = std::nullopt) {
    fin_db::ledger::NewTxn row{fin_db::ledger::AccountId{account_id},
                               day(on),
                               cents,
                               std::string(payee),
                               "",
                               std::move(category),
                               std::nullopt};
    const auto id = fin_db::manual::add_manual_txn(db(), row);
    EXPECT_TRUE(id) << id.error().text();
    return id ? *id : 0;
  }

  // Runs fixed test SQL on the store's connection; its error text, or "".
  std::string sql(const char* text) {
    const auto r = fin_db::detail::exec(fin_db::detail::DbAccess::conn(db()), text);
    return r ? "" : r.error().detail();
  }

  // Reading the setting `key` fails ("database error: integer overflow") while writes still go
  // through, until `read_settings_again`.
  void fail_reading(std::string_view key) {
    const std::string text =
        "ALTER TABLE setting RENAME TO setting_kept;"
        "CREATE VIEW setting AS SELECT key, CASE WHEN key = '" +
        std::string(key) +
        "' THEN abs(-9223372036854775807 - 1) ELSE value END AS value FROM setting_kept;"
        "CREATE TRIGGER setting_put INSTEAD OF INSERT ON setting BEGIN "
        "INSERT OR REPLACE INTO setting_kept(key, value) VALUES (NEW.key, NEW.value); END;"
        "CREATE TRIGGER setting_change INSTEAD OF UPDATE ON setting BEGIN "
        "UPDATE setting_kept SET value = NEW.value WHERE key = OLD.key; END;";
    ASSERT_EQ(sql(text.c_str()), "");
  }
  void read_settings_again() {
    ASSERT_EQ(sql("DROP VIEW setting; ALTER TABLE setting_kept RENAME TO setting;"), "");
  }

  // NOLINTBEGIN(readability-identifier-naming): every application test names these as they are
  TempDir dir;
  std::shared_ptr<fin_core::FixedClock> clock =
      std::make_shared<fin_core::FixedClock>(day("2026-03-15"));
  std::optional<App> app;
  // NOLINTEND(readability-identifier-naming)
};

}  // namespace fin_app::testing
