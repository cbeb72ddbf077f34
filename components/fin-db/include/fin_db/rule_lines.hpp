// fin_db/rule_lines.hpp: ledger lines with everything the smart rules read of them, in one pass
// over the lines asked for, so that a run over a few lines reads only those.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"
#include "fin_db/ledger.hpp"
#include "fin_db/owners.hpp"
#include "fin_db/sides.hpp"

namespace fin_db {
class Db;
}  // namespace fin_db

namespace fin_db::rule_lines {

struct RuleLine {
  ledger::Txn line;
  std::string note;
  std::string tags;                     // as stored
  std::optional<std::string> merchant;  // the shown name set on the line
  std::optional<sides::Side> side;      // the line's own
  std::optional<owners::Owner> owner;   // the line's own
  bool hidden = false;
  bool netted = false;
  bool split = false;  // has split parts
};

// The lines with first <= day <= last, by day then id.
struct Days {
  ledger::Day first;
  ledger::Day last;
};
// Every line of id above `after_id` (0: every line).
[[nodiscard]] tl::expected<std::vector<RuleLine>, DbError> after(const Db& db, const Days& days,
                                                                 std::int64_t after_id);
// The lines of these ids that are in the books.
[[nodiscard]] tl::expected<std::vector<RuleLine>, DbError> of(const Db& db, const Days& days,
                                                              std::span<const std::int64_t> ids);
// The ids of the lines whose payee `passes` accepts, ascending. The lines of each payee are kept
// on the connection from one ask to the next, against the lines written since.
[[nodiscard]] tl::expected<std::vector<std::int64_t>, DbError> payee_lines(
    const Db& db, const std::function<bool(std::string_view)>& passes);

// The ids of the lines that can pass a rule's conditions on the line's account and amount:
// `accounts` (none: any), money in or out only (`direction` 1 or -1; 0 either), and sizes from
// `min_size` to `max_size`. In no set order.
struct Filter {
  std::vector<std::int64_t> accounts;
  int direction = 0;
  std::optional<std::int64_t> min_size;
  std::optional<std::int64_t> max_size;
};
[[nodiscard]] tl::expected<std::vector<std::int64_t>, DbError> within(const Db& db,
                                                                      const Filter& filter);

}  // namespace fin_db::rule_lines
