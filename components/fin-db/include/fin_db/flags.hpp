// fin_db/flags.hpp: a line's flags (hidden, netted, refund) and the fields set by hand: category,
// merchant name, note and tags.
#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"
#include "fin_db/ledger.hpp"

namespace fin_db {
class Db;
}  // namespace fin_db

namespace fin_db::flags {

// Single-line writers fail with NotFound "transaction {}" when the line is missing.

[[nodiscard]] tl::expected<std::set<std::int64_t>, DbError> hidden_ids(const Db& db);
[[nodiscard]] tl::expected<std::vector<std::int64_t>, DbError> netted_ids(const Db& db);
[[nodiscard]] tl::expected<std::vector<std::int64_t>, DbError> refund_ids(const Db& db);
// Set the flag on every listed line, all or none; ids without a line are skipped.
[[nodiscard]] tl::expected<void, DbError> set_netted(Db& db, std::span<const std::int64_t> txn_ids,
                                                     bool netted);
[[nodiscard]] tl::expected<void, DbError> set_refund(Db& db, std::span<const std::int64_t> txn_ids,
                                                     bool refund);
[[nodiscard]] tl::expected<void, DbError> set_txn_hidden(Db& db, std::int64_t txn_id, bool hidden);
// Files the line under the trimmed name (made as an "expense" when missing, and kept even when
// the line is missing); none or a blank name clears it.
[[nodiscard]] tl::expected<void, DbError> set_txn_category(Db& db, std::int64_t txn_id,
                                                           std::optional<std::string_view> name);
// The trimmed override; none or blank clears it.
[[nodiscard]] tl::expected<void, DbError> set_txn_merchant(
    Db& db, std::int64_t txn_id, std::optional<std::string_view> merchant);
// Both texts stored exactly as given.
[[nodiscard]] tl::expected<void, DbError> set_txn_note_tags(Db& db, std::int64_t txn_id,
                                                            std::string_view note,
                                                            std::string_view tags);

}  // namespace fin_db::flags
