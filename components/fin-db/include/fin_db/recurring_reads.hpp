// fin_db/recurring_reads.hpp: the narrow read that the search for repeating payments needs:
// each line's day, amount, payee, category and side, and whether it is left out.
#pragma once
#include <deque>
#include <span>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/day.hpp"
#include "fin_db/db.hpp"
#include "fin_ledger/recurring.hpp"

namespace fin_db::recurring_reads {

struct Lines {
  // Side: the line's own, else its account's; left out: netted, a refund or hidden. Payees and
  // categories are views into `texts`.
  std::vector<fin_ledger::recurring::Occurrence> lines;
  std::deque<std::string> texts;  // each distinct payee and category once
  std::vector<std::int64_t> ids;  // each line's id, beside it
};

using fin_ledger::recurring::Recurring;

// The lines from `first` to `last` (both included), by day then id.
[[nodiscard]] tl::expected<Lines, DbError> lines_between(const Db& db, fin_core::day::Day first,
                                                         fin_core::day::Day last);
// The lines of `ids` that exist, in the order asked.
[[nodiscard]] tl::expected<Lines, DbError> lines_of(const Db& db,
                                                    std::span<const std::int64_t> ids);

// fin_ledger::recurring::find over `lines_between(first, last)`. The connection keeps the groups
// of the last few ranges asked and, on the next ask, judges again only the groups that lines
// written since then left or joined; inside a transaction it keeps nothing.
[[nodiscard]] tl::expected<std::vector<Recurring>, DbError> found_between(const Db& db,
                                                                          fin_core::day::Day first,
                                                                          fin_core::day::Day last);

}  // namespace fin_db::recurring_reads
