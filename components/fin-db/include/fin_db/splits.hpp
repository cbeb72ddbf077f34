// fin_db/splits.hpp: the split parts of a line and their owners.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"
#include "fin_db/ledger.hpp"
#include "fin_db/owners.hpp"

namespace fin_db {
class Db;
}  // namespace fin_db

namespace fin_db::splits {

// Parts are read in the order they were written. A line with parts counts in totals only
// through them.

// The line's parts; empty for an unsplit or missing line.
[[nodiscard]] tl::expected<std::vector<ledger::Split>, DbError> splits_of(const Db& db,
                                                                          std::int64_t txn_id);
// Every split line's parts.
[[nodiscard]] tl::expected<std::map<std::int64_t, std::vector<ledger::Split>>, DbError> all_splits(
    const Db& db);
[[nodiscard]] tl::expected<std::map<std::int64_t, std::vector<ledger::SidedSplit>>, DbError>
all_sided_splits(const Db& db);
// Replaces the line's parts, all or nothing, finding each trimmed category or making it an
// "expense". Nothing is checked (the caller's task); an empty list unsplits the line. The new
// parts have no owners.
[[nodiscard]] tl::expected<void, DbError> set_sided_splits(
    Db& db, std::int64_t txn_id, std::span<const ledger::SidedSplit> parts);
// The owner of each part, for the lines with at least one owned part.
[[nodiscard]] tl::expected<std::map<std::int64_t, std::vector<std::optional<owners::Owner>>>,
                           DbError>
split_owners(const Db& db);
// One owner (or none) per part in part order. Invalid "transaction {} has {} split parts, not
// {}" when the counts differ; nothing is written then.
[[nodiscard]] tl::expected<void, DbError> set_split_owners(
    Db& db, std::int64_t txn_id, std::span<const std::optional<owners::Owner>> owners);

}  // namespace fin_db::splits
