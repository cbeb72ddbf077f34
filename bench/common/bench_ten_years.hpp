// bench_ten_years.hpp: the large books of the command benchmarks: lines spread evenly over ten
// years in six accounts, 300 payees under 40 categories, one line in twenty uncategorised and
// one in fifty entered by hand.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include <fmt/format.h>
#include <tl/expected.hpp>

#include "bench_lines.hpp"
#include "fin_core/day.hpp"
#include "fin_db/db.hpp"

namespace bench_ten_years {

inline const fin_core::day::Day kFirst = *fin_core::day::parse_day("2017-01-01");
constexpr int kDays = 3652;
constexpr int kAccounts = 6;
constexpr int kPayees = 300;
constexpr int kCategories = 40;

// The day after the last line: the books' "today".
inline fin_core::day::Day today() {
  return kFirst + std::chrono::days(kDays);
}

// Fills the store with `lines` lines.
inline tl::expected<void, fin_db::DbError> fill_lines(fin_db::Db& db, int lines) {
  MARLOW_TRY(bench_lines::grow_cache(db));
  MARLOW_ASSIGN_OR_RETURN(auto writer, bench_lines::Writer::begin(db));
  for (int a = 1; a <= kAccounts; ++a)
    MARLOW_TRY(writer.account(a, "Account " + std::to_string(a)));
  for (int c = 1; c <= kCategories; ++c)
    MARLOW_TRY(writer.category(c, "Category " + std::to_string(c)));
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> payee(0, kPayees - 1);
  std::uniform_int_distribution<int> account_of(1, kAccounts);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<std::int64_t> cents(100, 40000);
  for (int i = 0; i < lines; ++i) {
    const int p = payee(rng);
    std::optional<std::int64_t> category_id;
    if (percent(rng) >= 5) category_id = p % kCategories + 1;
    const std::int64_t amount = percent(rng) < 10 ? cents(rng) * 5 : -cents(rng);
    MARLOW_TRY(writer.line(
        {account_of(rng), kFirst + std::chrono::days(static_cast<long long>(i) * kDays / lines),
         amount, "Merchant " + std::to_string(p) + " store", category_id,
         (i % 50 == 0 ? "manual|0|" : "bench|") + std::to_string(i), fmt::format("d:bench{}", i)}));
  }
  return writer.commit();
}

// Fills the store with bench_lines::line_count() lines.
inline tl::expected<void, fin_db::DbError> fill(fin_db::Db& db) {
  return fill_lines(db, bench_lines::line_count());
}

}  // namespace bench_ten_years
