// import_books.hpp: the books the statement-import benchmarks import into and the statements they
// import. The stored lines span ten years of ten accounts with one import span each, filled with
// SQL of their own (household sync capture off, as on a computer without a household; the
// change-history trigger of every line still runs, so a large store takes a while). A statement
// covers the last two years of the first account; as a CSV file it gives each line's payee a
// number of its own.
#pragma once
#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "db_impl.hpp"
#include "fin_core/day.hpp"
#include "fin_db/db.hpp"
#include "fin_db/ledger.hpp"
#include "statement.hpp"

namespace import_books {

using fin_core::day::Day;

inline constexpr int kAccounts = 10;
inline constexpr int kYears = 10;
inline const Day kFirst = *fin_core::day::parse_day("2016-01-01");
inline const Day kStatementFirst = *fin_core::day::parse_day("2024-01-01");
inline const Day kToday = *fin_core::day::parse_day("2026-01-15");

// Payees of distinct first words, so that only lines of one counterparty look alike; with
// `known`, four more that the starter rules know.
inline std::vector<std::string> payees(bool known = true) {
  static const char* const kStart[] = {"KOR", "BEL", "MAR", "TIS", "VON", "DRU", "PAL",
                                       "QUE", "SAN", "HOL", "FEN", "GAR", "LUM", "NOR",
                                       "ORB", "RIV", "WEX", "YAR", "ZEN", "CAL"};
  static const char* const kEnd[] = {"ANO",  "ETTI", "IKUS", "OLA",  "UMBRA",
                                     "ESTA", "INGO", "AVIA", "ORTH", "ELLE",
                                     "AMBO", "IDES", "USTE", "ONNA", "ERRA"};
  static const char* const kKind[] = {"MARKET", "CAFE",     "FUEL", "PHARMACY",
                                      "BOOKS",  "HARDWARE", "DINER"};
  std::vector<std::string> out;
  for (int i = 0; i < 300; ++i)
    out.push_back(fmt::format("{}{} {}", kStart[i % 20], kEnd[(i / 20) % 15], kKind[i % 7]));
  if (known)
    for (const char* name :
         {"STARBUCKS #1234", "SHELL OIL 5521", "NETFLIX.COM", "PAYROLL ACME INC"})
      out.emplace_back(name);
  return out;
}

// Which keys the stored lines carry: all a statement's, or a bank-feed id on every 50th line and
// a hand-entered key on every 100th (the one after it) among them, over payees of `known` ones or
// not.
struct Kinds {
  bool fed_and_by_hand = false;
  bool known = true;
};

// The ten accounts and `stored` lines over ten years, in one transaction.
inline tl::expected<void, fin_db::DbError> fill(fin_db::Db& db, int stored, Kinds kinds = {}) {
  using fin_db::detail::Statement;
  sqlite3* conn = fin_db::detail::DbAccess::conn(db);
  auto tx = fin_db::detail::Transaction::begin(conn);
  if (!tx) return tl::unexpected(tx.error());
  auto account =
      Statement::prepare(conn, "INSERT INTO account(id, name, kind) VALUES (?1, ?2, 'checking')");
  auto line = Statement::prepare(
      conn,
      "INSERT INTO txn(account_id, day, week_key, month_key, quarter_key, year_key, "
      "cents, payee, memo, dedupe_key, external_id) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)");
  auto span = Statement::prepare(
      conn, "INSERT INTO import_span(account_id, first_day, last_day) VALUES (?1,?2,?3)");
  if (!account || !line || !span) return tl::unexpected(fin_db::DbError::sqlite("prepare failed"));
  for (int a = 1; a <= kAccounts; ++a) {
    if (auto r = account->bind(a, fmt::format("Account {}", a)).run(); !r)
      return tl::unexpected(r.error());
  }
  const auto names = payees(kinds.known);
  std::mt19937_64 rng(7);
  const int days =
      static_cast<int>((fin_core::day::add_months(kFirst, 12 * kYears) - kFirst).count());
  for (int i = 0; i < stored; ++i) {
    const int a = 1 + i % kAccounts;
    const Day day =
        kFirst + std::chrono::days(static_cast<int>(rng() % static_cast<unsigned>(days)));
    const auto keys = fin_db::ledger::PeriodKeys::of(day);
    const std::int64_t cents = -static_cast<std::int64_t>(100 + rng() % 50'000);
    const std::string& payee = names[rng() % names.size()];
    const std::string text_day = fin_core::day::format_day(day);
    const std::string memo = fmt::format("ref {}", i);
    std::optional<std::string> external;
    std::string key;
    if (kinds.fed_and_by_hand && i % 50 == 0) {
      external = fmt::format("X{}", i);
      key = fmt::format("bank|item|X{}", i);
    } else if (kinds.fed_and_by_hand && i % 100 == 1) {
      key = fmt::format("manual|{}|0", i);
    } else {
      key = fmt::format("{}|{}|{}|{}|{}#0", a, text_day, cents, payee, memo);
    }
    auto r = line->bind(a, text_day, keys.week, keys.month, keys.quarter, keys.year, cents, payee,
                        memo, key, external)
                 .run();
    if (!r) return tl::unexpected(r.error());
  }
  if (stored > 0) {
    const std::string last = fin_core::day::format_day(kFirst + std::chrono::days(days - 1));
    for (int a = 1; a <= kAccounts; ++a) {
      if (auto r = span->bind(a, fin_core::day::format_day(kFirst), last).run(); !r)
        return tl::unexpected(r.error());
    }
  }
  return tx->commit();
}

// The lines of a statement over two years, in no order of days.
struct StatementLine {
  Day day;
  std::int64_t cents;
  const std::string* payee;  // one of the given payees
};
inline std::vector<StatementLine> statement_lines(int lines,
                                                  const std::vector<std::string>& names) {
  std::mt19937_64 rng(11);
  std::vector<StatementLine> out;
  out.reserve(static_cast<std::size_t>(lines));
  for (int i = 0; i < lines; ++i) {
    const Day day = kStatementFirst + std::chrono::days(static_cast<int>(rng() % 731));
    const std::int64_t cents = -static_cast<std::int64_t>(100 + rng() % 50'000);
    out.push_back({day, cents, &names[rng() % names.size()]});
  }
  return out;
}

// A CSV statement of `lines` lines, "Date,Description,Amount".
inline std::string statement(int lines) {
  const auto names = payees();
  std::string csv = "Date,Description,Amount\n";
  int i = 0;
  for (const auto& [day, cents, payee] : statement_lines(lines, names))
    csv += fmt::format("{},{} {},-{}.{:02}\n", fin_core::day::format_day(day), *payee, i++,
                       -cents / 100, -cents % 100);
  return csv;
}

}  // namespace import_books
