// fin_db/lines.hpp: reading lines, and the totals of periods, categories and days.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"
#include "fin_db/ledger.hpp"
#include "fin_db/sides.hpp"

namespace fin_db {
class Db;
}  // namespace fin_db

namespace fin_db::lines {

// Queries hand out every line whatever its flags; only the totals leave lines out (see
// ledger_totals.cpp for the counting rules). A stored day that is not a date is Sqlite.

// Lines with first <= day <= last, by day then id.
[[nodiscard]] tl::expected<std::vector<ledger::Txn>, DbError> txns_between(const Db& db,
                                                                           ledger::Day first,
                                                                           ledger::Day last);
// NotFound "transaction {}" when there is no such line.
[[nodiscard]] tl::expected<ledger::Txn, DbError> get_txn(const Db& db, std::int64_t txn_id);
// Lines without a category of their own (split ones too), by day then id.
[[nodiscard]] tl::expected<std::vector<ledger::Txn>, DbError> uncategorized_txns(const Db& db);
// None for an empty ledger.
[[nodiscard]] tl::expected<std::optional<ledger::Day>, DbError> first_txn_day(const Db& db);
// The lines with a netted or refund flag set.
[[nodiscard]] tl::expected<std::map<std::int64_t, ledger::TxnFlags>, DbError> txn_flags(
    const Db& db);
// The lines with a note or tags.
[[nodiscard]] tl::expected<std::map<std::int64_t, ledger::NoteTags>, DbError> txn_extras(
    const Db& db);
// The lines with a merchant-name override.
[[nodiscard]] tl::expected<std::map<std::int64_t, std::string>, DbError> txn_merchants(
    const Db& db);
// One total per period of `grain` from the one holding `first` to the one holding `last`,
// oldest first, periods without lines as zeros. No side counts both sides.
[[nodiscard]] tl::expected<std::vector<ledger::PeriodTotal>, DbError> side_totals(
    const Db& db, ledger::Day first, ledger::Day last, ledger::Grain grain,
    std::optional<sides::Side> side);
[[nodiscard]] tl::expected<std::vector<ledger::PeriodTotal>, DbError> totals(const Db& db,
                                                                             ledger::Day first,
                                                                             ledger::Day last,
                                                                             ledger::Grain grain);
// (category, amount) of one period in one direction, largest first, ties by name; money out
// comes as positive amounts, a category whose refunds outweigh it as negative. Lines without a
// category come as "Uncategorized".
[[nodiscard]] tl::expected<std::vector<std::pair<std::string, ledger::Money>>, DbError>
side_category_totals(const Db& db, const ledger::PeriodKey& period, bool money_in,
                     std::optional<sides::Side> side);
// The same totals, both directions in one pass, for every month from the one holding `first`
// to the one holding `last`, by month key ("2026-05"); months without counted lines are left
// out.
[[nodiscard]] tl::expected<std::map<std::string, ledger::MonthCategoryTotals>, DbError>
side_category_month_totals(const Db& db, ledger::Day first, ledger::Day last,
                           std::optional<sides::Side> side);
[[nodiscard]] tl::expected<std::vector<std::pair<std::string, ledger::Money>>, DbError>
category_totals(const Db& db, const ledger::PeriodKey& period, bool money_in);
// ("%Y-%m-%d", spending) of each day in the range with counted lines, in day order.
[[nodiscard]] tl::expected<std::vector<std::pair<std::string, ledger::Money>>, DbError>
daily_spending(const Db& db, ledger::Day first, ledger::Day last);

}  // namespace fin_db::lines
