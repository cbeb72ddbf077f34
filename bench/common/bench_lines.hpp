// bench_lines.hpp: how the large benchmark stores are written: accounts, categories and lines
// by prepared statements of the store's own schema in one transaction (a million lines entered
// one by one through the store's operations would take far longer; its triggers still run for
// every line).
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "db_impl.hpp"
#include "fin_core/day.hpp"
#include "fin_core/result.hpp"
#include "fin_db/db.hpp"
#include "fin_db/ledger.hpp"
#include "statement.hpp"

namespace bench_lines {

// The store's size: MARLOW_BENCH_LINES (at least `least`) for a quick run, else a million.
inline int line_count(int least = 1) {
  if (const char* text = std::getenv("MARLOW_BENCH_LINES")) return std::max(least, std::atoi(text));
  return 1'000'000;
}

struct Line {
  std::int64_t account = 0;
  fin_core::day::Day day;
  std::int64_t cents = 0;
  std::string payee;
  std::optional<std::int64_t> category;  // none: uncategorised
  std::string dedupe_key;
  std::optional<std::string> gid;  // none: the store's trigger makes it from the line
};

// A page cache that holds the indexes of a million lines while they grow. It stays for the
// connection's later reads too, so a benchmark's figures depend on whether its fill asked for it.
inline tl::expected<void, fin_db::DbError> grow_cache(fin_db::Db& db) {
  return fin_db::detail::exec(fin_db::detail::DbAccess::conn(db), "PRAGMA cache_size = -524288");
}

class Writer {
 public:
  // Begins the transaction.
  static tl::expected<Writer, fin_db::DbError> begin(fin_db::Db& db) {
    using fin_db::detail::Statement;
    sqlite3* conn = fin_db::detail::DbAccess::conn(db);
    MARLOW_ASSIGN_OR_RETURN(auto tx, fin_db::detail::Transaction::begin(conn));
    MARLOW_ASSIGN_OR_RETURN(
        auto account,
        Statement::prepare(conn, "INSERT INTO account(id, name, kind) VALUES (?1, ?2, ?3)"));
    MARLOW_ASSIGN_OR_RETURN(
        auto category,
        Statement::prepare(conn, "INSERT INTO category(id, name, kind) VALUES (?1, ?2, ?3)"));
    MARLOW_ASSIGN_OR_RETURN(
        auto line,
        Statement::prepare(conn,
                           "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, "
                           "year_key, cents, payee, category_id, dedupe_key, gid) VALUES "
                           "(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)"));
    return Writer(std::move(tx), std::move(account), std::move(category), std::move(line));
  }

  tl::expected<void, fin_db::DbError> account(std::int64_t id, std::string_view name,
                                              std::string_view kind = "checking") {
    MARLOW_TRY(account_.bind(id, name, kind).run());
    return {};
  }
  tl::expected<void, fin_db::DbError> category(std::int64_t id, std::string_view name,
                                               std::string_view kind = "expense") {
    MARLOW_TRY(category_.bind(id, name, kind).run());
    return {};
  }
  tl::expected<void, fin_db::DbError> line(const Line& l) {
    const auto keys = fin_db::ledger::PeriodKeys::of(l.day);
    MARLOW_TRY(line_
                   .bind(l.account, fin_core::day::format_day(l.day), keys.week, keys.month,
                         keys.quarter, keys.year, l.cents, l.payee, l.category, l.dedupe_key, l.gid)
                   .run());
    return {};
  }
  tl::expected<void, fin_db::DbError> commit() { return tx_.commit(); }

 private:
  Writer(fin_db::detail::Transaction tx, fin_db::detail::Statement account,
         fin_db::detail::Statement category, fin_db::detail::Statement line)
      : tx_(std::move(tx)),
        account_(std::move(account)),
        category_(std::move(category)),
        line_(std::move(line)) {}

  fin_db::detail::Transaction tx_;
  fin_db::detail::Statement account_;
  fin_db::detail::Statement category_;
  fin_db::detail::Statement line_;
};

}  // namespace bench_lines
