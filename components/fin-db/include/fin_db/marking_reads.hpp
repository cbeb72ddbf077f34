// fin_db/marking_reads.hpp: the narrow read that the refund and transfer markers need: each line's
// amount, payee and category with its netted, refund and side flags, for a range of days.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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
// account's.
struct Range {
  fin_core::day::Day first{};
  fin_core::day::Day last{};
  std::optional<std::int64_t> account;
};

// Hands each line of `range` to `visit`, by day then id.
[[nodiscard]] tl::expected<void, DbError> each_line(const Db& db, const Range& range,
                                                    const std::function<void(MarkLine&&)>& visit);

// The lines of `ids` that are there, in the order given (an id named twice comes twice).
[[nodiscard]] tl::expected<std::vector<MarkLine>, DbError> lines_of(
    const Db& db, std::span<const std::int64_t> ids);

// The lines of `account` of exactly `cents`, every day, by day then id: through the account's
// amounts, so that an amount with few lines costs few.
[[nodiscard]] tl::expected<std::vector<MarkLine>, DbError> lines_of_amount(const Db& db,
                                                                           std::int64_t account,
                                                                           std::int64_t cents);

struct AccountKind {
  std::int64_t id = 0;
  std::string kind;
  bool operator==(const AccountKind&) const = default;
};

// The open accounts' kinds, in id order, without their balances.
[[nodiscard]] tl::expected<std::vector<AccountKind>, DbError> open_account_kinds(const Db& db);

// The ids of every account, closed ones too, in id order.
[[nodiscard]] tl::expected<std::vector<std::int64_t>, DbError> account_ids(const Db& db);

// The lines of `range`, by day then id.
[[nodiscard]] tl::expected<std::vector<MarkLine>, DbError> lines_between(const Db& db,
                                                                         const Range& range);

// An uncategorised line as the transfer pass reads it; `payee` is valid during the visit only.
struct TransferLine {
  std::int64_t id = 0;
  std::int64_t account_id = 0;
  fin_core::day::Day day{};
  std::int64_t cents = 0;
  std::string_view payee;
  bool netted = false;
  bool refund = false;
};

using TransferVisit = std::function<void(const TransferLine&)>;

// Hands each uncategorised line of [first, last] to `visit`, by day then id, from the day index
// alone.
[[nodiscard]] tl::expected<void, DbError> each_uncategorised(const Db& db, fin_core::day::Day first,
                                                             fin_core::day::Day last,
                                                             const TransferVisit& visit);

// Hands each uncategorised line with an id above `newest_before` to `visit`, by id.
[[nodiscard]] tl::expected<void, DbError> each_uncategorised_after(const Db& db,
                                                                   std::int64_t newest_before,
                                                                   const TransferVisit& visit);

// Hands each uncategorised line of [first, last] whose amount is one of `amounts` to `visit`,
// amount by amount in the order given, each by day: a look-up per amount, so that a few
// amounts cost a few lines and not the lines of the range.
[[nodiscard]] tl::expected<void, DbError> each_uncategorised_of(
    const Db& db, fin_core::day::Day first, fin_core::day::Day last,
    std::span<const std::int64_t> amounts, const TransferVisit& visit);

// The days of `account`'s lines of [first, last] that brought money in (a positive amount), by
// day: through the account's amounts, so that an account with few of them costs few lines.
[[nodiscard]] tl::expected<std::vector<fin_core::day::Day>, DbError> money_in_days(
    const Db& db, std::int64_t account, fin_core::day::Day first, fin_core::day::Day last);

// The days of one account's lines added after an id.
struct AddedSpan {
  std::int64_t account_id = 0;
  fin_core::day::Day first{};
  fin_core::day::Day last{};
  bool operator==(const AddedSpan&) const = default;
};

// The first and last day of the lines with an id above `newest_before`, by account.
[[nodiscard]] tl::expected<std::vector<AddedSpan>, DbError> added_spans(const Db& db,
                                                                        std::int64_t newest_before);

}  // namespace fin_db::marking_reads
