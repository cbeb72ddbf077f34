// fin_db/marking_reads.hpp: the narrow read that the refund and transfer markers need: each line's
// amount, payee and category with its netted, refund and side flags, for a range of days.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/day.hpp"
#include "fin_db/db.hpp"
#include "fin_db/sides.hpp"

namespace fin_db::marking_reads {

struct MarkLine {
  std::int64_t id = 0;
  std::int64_t account_id = 0;
  fin_core::day::Day day{};
  std::int64_t cents = 0;
  std::string payee;
  std::optional<std::string> category;  // the line's own category
  bool netted = false;
  bool refund = false;
  std::optional<sides::Side> side;  // the line's own side
  bool side_by_mark = false;        // that side set by a rule or a refund, not by a hand
  bool operator==(const MarkLine&) const = default;
};

// Which lines to read: those whose days lie in [first, last]; with `account`, only that
// account's; with `uncategorised_only`, only those without a category.
struct Range {
  fin_core::day::Day first{};
  fin_core::day::Day last{};
  std::optional<std::int64_t> account;
  bool uncategorised_only = false;
};

// Hands each line of `range` to `visit`, by day then id.
[[nodiscard]] tl::expected<void, DbError> each_line(const Db& db, const Range& range,
                                                    const std::function<void(MarkLine&&)>& visit);

// The lines of `range`, by day then id.
[[nodiscard]] tl::expected<std::vector<MarkLine>, DbError> lines_between(const Db& db,
                                                                         const Range& range);

}  // namespace fin_db::marking_reads
