// fin_db/household_owners.hpp: what changing an account's owner asks of the books.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <tl/expected.hpp>

#include "fin_core/day.hpp"
#include "fin_db/db.hpp"

namespace fin_db::household_owners {

// The day of the account's first line (by day, then id) that has no owner of its own and lies
// in one of `months` ("%Y-%m"); none when there is no such line.
[[nodiscard]] tl::expected<std::optional<fin_core::day::Day>, DbError> first_unowned_in_months(
    const Db& db, std::int64_t account_id, std::span<const std::string> months);

}  // namespace fin_db::household_owners
