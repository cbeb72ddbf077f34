// fin_db/net_worth_reads.hpp: the narrow reads that net worth over time needs: every line's
// amount with the few facts that decide how it counts, and every account's opening.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/day.hpp"
#include "fin_db/db.hpp"
#include "fin_db/sides.hpp"

namespace fin_db::net_worth_reads {

struct LineAmount {
  std::int64_t id = 0;
  std::int64_t account_id = 0;
  fin_core::day::Day day{};
  std::int64_t cents = 0;
  std::optional<std::string> category;  // the line's own category
  std::optional<sides::Side> side;      // the line's own side
  bool netted = false;
  bool refund = false;
  bool hidden = false;
  bool operator==(const LineAmount&) const = default;
};

// Every line of every account, closed ones included, by day then id.
[[nodiscard]] tl::expected<std::vector<LineAmount>, DbError> all_lines(const Db& db);

// An open account as net worth over time sees it, without adding up its lines.
struct AccountFacts {
  std::int64_t id = 0;
  std::string name;
  std::string kind;
  std::int64_t opening_cents = 0;
  sides::Side side;
  bool operator==(const AccountFacts&) const = default;
};
// The open accounts in id order.
[[nodiscard]] tl::expected<std::vector<AccountFacts>, DbError> open_accounts(const Db& db);

struct Opening {
  std::int64_t cents = 0;
  bool closed = false;
  bool operator==(const Opening&) const = default;
};
// The opening of every account, closed ones included, by id.
[[nodiscard]] tl::expected<std::map<std::int64_t, Opening>, DbError> all_openings(const Db& db);

}  // namespace fin_db::net_worth_reads
