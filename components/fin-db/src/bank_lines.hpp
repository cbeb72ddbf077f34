// bank_lines.hpp: merging one line into another, for the bank feed and reconciliation.
#pragma once
#include <cstdint>

#include <tl/expected.hpp>

#include "statement.hpp"

namespace fin_db::bank {

// Gives the line `stays` what it lacks of the line `goes`: category, side (with what set it),
// owner, note, tags, refund and netted flags; then the splits of `goes` unless `stays` has its
// own (the largest part absorbing any difference in amount), and its receipt links. `goes` keeps
// its row; the caller deletes it.
[[nodiscard]] tl::expected<void, DbError> carry_over(sqlite3* db, std::int64_t stays,
                                                     std::int64_t goes);

}  // namespace fin_db::bank
