// fin_db/debt_reads.hpp: the one read the debt pages need beyond the ledger's own: what went to
// mortgage payments in a range of days.
#pragma once
#include <cstdint>

#include <tl/expected.hpp>

#include "fin_core/day.hpp"
#include "fin_db/db.hpp"

namespace fin_db::debt_reads {

// The money out of [first, last], neither netted nor hidden, whose category is "mortgage" or whose
// payee holds "mortgage" (ASCII case ignored both times), as a positive amount; past 64 bits it
// stays at the largest.
[[nodiscard]] tl::expected<std::int64_t, DbError> mortgage_paid(const Db& db,
                                                                fin_core::day::Day first,
                                                                fin_core::day::Day last);

}  // namespace fin_db::debt_reads
