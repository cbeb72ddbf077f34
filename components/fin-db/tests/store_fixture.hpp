// store_fixture.hpp: real encrypted stores in temporary folders, and SQL of the tests' own
// through the store's connection.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include "fin_core/testing/temp_folder.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "db_impl.hpp"
#include "fin_db/db.hpp"
#include "migrations.hpp"
#include "statement.hpp"

namespace fin_db::testing {

namespace fs = std::filesystem;

// The kind of key the application passes: 64 lower-case hex digits.
inline constexpr std::string_view kKey =
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

using TempDir = fin_core::testing::TempFolder;

using fin_core::testing::read_file;
using fin_core::testing::write_file;

// Every result row as its cells joined by "|", rows joined by "\n"; NULL shows as "NULL".
// A failure shows as "error: " and the engine's text.
inline std::string rows(sqlite3* db, std::string_view sql) {
  auto st = detail::Statement::prepare(db, sql);
  if (!st) return "error: " + st.error().detail();
  std::string out;
  auto walked = st->each([&](const detail::Statement& s) {
    if (!out.empty()) out += '\n';
    for (int c = 0; c < s.columns(); ++c) {
      if (c > 0) out += '|';
      out += s.is_null(c) ? "NULL" : s.text(c);
    }
  });
  if (!walked) return "error: " + walked.error().detail();
  return out;
}

// Runs fixed test SQL; its error text, or "" on success.
inline std::string exec(sqlite3* db, const char* sql) {
  auto r = detail::exec(db, sql);
  return r ? "" : r.error().detail();
}

// A raw connection to a store file, keyed when a key is given, migrated to `version` when
// one is given.
inline detail::Connection raw_store(const fs::path& path, std::optional<std::string_view> key,
                                    std::optional<int> version) {
  auto conn = detail::open_connection(path);
  EXPECT_TRUE(conn) << conn.error().detail();
  if (!conn) return nullptr;
  if (key) {
    auto keyed = detail::apply_key(conn->get(), *key);
    EXPECT_TRUE(keyed) << keyed.error().detail();
  }
  EXPECT_EQ(exec(conn->get(), "PRAGMA foreign_keys = ON"), "");
  if (version) {
    auto migrated = migrations::run_to(conn->get(), *version);
    EXPECT_TRUE(migrated) << migrated.error().detail();
  }
  return std::move(*conn);
}

// Waits for `done`, however loaded the machine; false only when it never comes.
inline bool eventually(const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A test with one open store at "marlow.db" in its own folder.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Db::open_encrypted(dir / "marlow.db", kKey);
    ASSERT_TRUE(opened) << opened.error().text();
    db.emplace(std::move(*opened));
  }

  sqlite3* raw() { return detail::DbAccess::conn(*db); }
  std::string q(std::string_view sql) { return rows(raw(), sql); }
  void sql(const char* text) { ASSERT_EQ(exec(raw(), text), "") << text; }
  std::int64_t last_id() { return sqlite3_last_insert_rowid(raw()); }

  // An account, answering its id.
  std::int64_t account(std::string_view name = "Checking") {
    auto n = detail::run(raw(), "INSERT INTO account(name, kind) VALUES (?1, 'checking')", name);
    EXPECT_TRUE(n) << n.error().detail();
    return last_id();
  }
  // A line with the given keys; its id, or 0 when no row was inserted.
  std::int64_t line(std::int64_t account_id, std::optional<std::string_view> dedupe_key = {},
                    std::optional<std::string_view> external_id = {}, std::int64_t cents = -450) {
    auto n = detail::run(raw(),
                         "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, "
                         "year_key, cents, payee, dedupe_key, external_id) VALUES (?1, "
                         "'2026-01-05', '2026-W02', '2026-01', '2026-Q1', '2026', ?2, 'CAFE', "
                         "?3, ?4)",
                         account_id, cents, dedupe_key, external_id);
    EXPECT_TRUE(n) << n.error().detail();
    return n && *n == 1 ? last_id() : 0;
  }

  // NOLINTBEGIN(readability-identifier-naming): every store test names these as they are
  TempDir dir;
  std::optional<Db> db;
  // NOLINTEND(readability-identifier-naming)
};

}  // namespace fin_db::testing
