// fin_db/export_reads.hpp: the lines of a range handed over one at a time, so that an export of
// every line never holds them all as store rows as well as export rows.
#pragma once
#include <functional>

#include <tl/expected.hpp>

#include "fin_core/day.hpp"
#include "fin_db/db.hpp"
#include "fin_db/ledger.hpp"

namespace fin_db::export_reads {

// Hands each line whose day lies in [first, last] to `take`, by day then id: the lines of
// `lines::txns_between`, in its order.
[[nodiscard]] tl::expected<void, DbError> each_line_between(
    const Db& db, fin_core::day::Day first, fin_core::day::Day last,
    const std::function<void(ledger::Txn&&)>& take);

// How many lines `each_line_between` hands over for the same days (read from the day index, so
// that an export can make room for its rows at once).
[[nodiscard]] tl::expected<std::size_t, DbError> count_lines_between(const Db& db,
                                                                     fin_core::day::Day first,
                                                                     fin_core::day::Day last);

}  // namespace fin_db::export_reads
