// fin_db/listing.hpp: reading the lines for the transaction list and the smart rules.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"
#include "fin_db/ledger.hpp"
#include "fin_db/owners.hpp"
#include "fin_db/sides.hpp"

namespace fin_db::ledger {
// What the per-line readers of the transaction list answer (all_sided_splits, txn_extras,
// netted_ids, refund_ids, txn_sides, txn_side_by, txn_owners, txn_merchants, hidden_ids,
// manual_ids, private_txn_ids, split_owners), for some lines only.
struct LineFacts {
  std::map<std::int64_t, std::vector<SidedSplit>> splits;
  // One entry per part in part order, for the lines with at least one part owned.
  std::map<std::int64_t, std::vector<std::optional<owners::Owner>>> part_owners;
  std::map<std::int64_t, NoteTags> extras;
  std::set<std::int64_t> netted;
  std::set<std::int64_t> refunds;
  std::map<std::int64_t, sides::Side> sides;
  std::map<std::int64_t, sides::SideBy> side_by;
  std::map<std::int64_t, owners::Owner> owners;
  std::map<std::int64_t, std::string> merchants;
  std::set<std::int64_t> hidden;
  std::set<std::int64_t> manual;
  std::set<std::int64_t> private_lines;
};
}  // namespace fin_db::ledger

namespace fin_db {
class Db;
}  // namespace fin_db

namespace fin_db::listing {

// The lines of [first, last], newest first (day, then id, descending), each handed to `visit`
// until it answers false; nothing more is read after that. A failed read stops the walk.
// `only_uncategorized` skips lines with a category in the query, so they are never built.
[[nodiscard]] tl::expected<void, DbError> each_txn_newest_first(
    const Db& db, ledger::Day first, ledger::Day last,
    const std::function<bool(ledger::Txn&&)>& visit, bool only_uncategorized = false);
// The open accounts' names by id, as `accounts` has them, without adding up their lines.
[[nodiscard]] tl::expected<std::map<std::int64_t, std::string>, DbError> account_names(
    const Db& db);
// The lines of [first, last] whose id is above `after_id`, by day then id, as `txns_between`
// gives them; the lines a smart-rule run counts as new.
[[nodiscard]] tl::expected<std::vector<ledger::Txn>, DbError> txns_after(const Db& db,
                                                                         std::int64_t after_id,
                                                                         ledger::Day first,
                                                                         ledger::Day last);
// The account's opening cents plus its lines up to and including `day`, held in 64 bits as the
// balance is.
[[nodiscard]] tl::expected<std::int64_t, DbError> balance_through(const Db& db,
                                                                  ledger::AccountId account,
                                                                  ledger::Day day);
// The highest id of the lines of [first, last]; 0 when there are none.
[[nodiscard]] tl::expected<std::int64_t, DbError> highest_txn_id(const Db& db, ledger::Day first,
                                                                 ledger::Day last);
// The per-line facts of the lines `ids` (absent ids have none), each as its own reader gives
// it; a stored text of one of these lines that does not read fails the whole call (Invalid).
[[nodiscard]] tl::expected<ledger::LineFacts, DbError> line_facts(
    const Db& db, std::span<const std::int64_t> ids);

}  // namespace fin_db::listing
