// fin_db/summary_reads.hpp: the narrow reads of the month-close check and of net worth over time,
// answered from the day-range index without reading any line's own page.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/day.hpp"
#include "fin_db/db.hpp"

namespace fin_db::summary_reads {

using fin_core::day::Day;

// The accounts with at least one line, of any day or of [first, last] (both included).
struct Days {
  Day first;
  Day last;
};
[[nodiscard]] tl::expected<std::set<std::int64_t>, DbError> accounts_with_lines(
    const Db& db, std::optional<Days> days = std::nullopt);

struct MonthLine {
  std::int64_t account_id = 0;
  Day day{};
  std::int64_t cents = 0;
  std::string payee;
  bool categorized = false;
};
// The lines of [first, last], by day then id.
[[nodiscard]] tl::expected<std::vector<MonthLine>, DbError> lines_between(const Db& db, Day first,
                                                                          Day last);

// Each line of [first, last] handed to `visit` as its account, day, payee and amount, in no set
// order; the payee's text lasts only for the call.
[[nodiscard]] tl::expected<void, DbError> each_amount(
    const Db& db, Day first, Day last,
    const std::function<void(std::int64_t account_id, Day day, std::string_view payee,
                             std::int64_t cents)>& visit);

// The amounts of every line before `first`, and of the lines of [first, last] month by month
// (the months from the one holding `first` to the one holding `last`, oldest first), added in
// 128 bits.
struct MonthSums {
  __int128 before = 0;
  std::vector<__int128> months;
};
[[nodiscard]] tl::expected<MonthSums, DbError> month_sums(const Db& db, Day first, Day last);

}  // namespace fin_db::summary_reads
