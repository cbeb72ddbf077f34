// fin_db/ledger.hpp: the records of accounts, categories, lines, totals and split parts as the
// store takes and hands them out. Flags, notes, sides and owners of a line are not in `Txn`:
// they come from the per-line maps of their areas (flags.hpp, sides.hpp, owners.hpp, ...), joined
// by line id.
#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fin_core/day.hpp"
#include "fin_core/grain.hpp"
#include "fin_core/money.hpp"
#include "fin_db/sides.hpp"

namespace fin_db::ledger {

using fin_core::day::Day;
using fin_core::grain::Grain;
using fin_core::grain::PeriodKey;
using fin_core::money::Money;

// An account's row id, kept apart from other ids. Maps keyed by account use the plain integer.
struct AccountId {
  std::int64_t value = 0;
  auto operator<=>(const AccountId&) const = default;
};

// An open account with its balance: opening cents plus every line of it, flags regardless.
struct Account {
  AccountId id;
  std::string name;
  std::string kind;
  Money balance;
  bool operator==(const Account&) const = default;
};

// A category with the number of lines and split parts filed under it.
struct CategoryUse {
  std::string name;
  std::string kind;  // "income", "expense" or "transfer"
  std::int64_t uses = 0;
  bool operator==(const CategoryUse&) const = default;
};

// One ledger line.
struct Txn {
  std::int64_t id = 0;
  std::int64_t account_id = 0;
  Day day{};
  Money cents;  // negative is money out
  std::string payee;
  std::string memo;
  std::optional<std::string> category;  // the line's own category; none when uncategorised
  std::optional<std::string> stream;    // income-stream label
  bool operator==(const Txn&) const = default;
};

// One line to store, as the statement import, the restore of a backup and manual entry give it.
struct NewTxn {
  AccountId account_id;
  Day day{};
  std::int64_t cents = 0;  // negative is money out, in the store's sign convention already
  std::string payee;
  std::string memo;
  std::optional<std::string> category;
  std::optional<std::string> stream;
  bool operator==(const NewTxn&) const = default;
};

// The four period texts stored beside every line's day ("2026-W41", "2026-10", "2026-Q4",
// "2026"). Whoever writes a line's day writes all four in the same statement.
struct PeriodKeys {
  std::string week;  // of the ISO week's year, which can differ from the others
  std::string month;
  std::string quarter;
  std::string year;

  static PeriodKeys of(Day day);
  bool operator==(const PeriodKeys&) const = default;
};

// The totals of one period.
struct PeriodTotal {
  std::string period;      // the period's key text
  Money income;            // money in
  Money spending;          // money out as a positive amount, refunds taken off
  Money net;               // income minus spending
  std::int64_t count = 0;  // distinct lines that contributed; a split line once
  bool operator==(const PeriodTotal&) const = default;
};

// One month's per-category totals in both directions, as side_category_totals gives each.
struct MonthCategoryTotals {
  std::vector<std::pair<std::string, Money>> income;
  std::vector<std::pair<std::string, Money>> spending;
  bool operator==(const MonthCategoryTotals&) const = default;
};

// The netted and refund flags of a line.
struct TxnFlags {
  bool netted = false;
  bool refund = false;
  bool operator==(const TxnFlags&) const = default;
};

// The user's note and tags text of a line, as stored.
struct NoteTags {
  std::string note;
  std::string tags;
  bool operator==(const NoteTags&) const = default;
};

// One split part of a line.
struct Split {
  std::string category;
  Money cents;
  bool operator==(const Split&) const = default;
};

// One split part with its own side; none means the line's side applies.
struct SidedSplit {
  std::string category;
  Money cents;
  std::optional<sides::Side> side;
  bool operator==(const SidedSplit&) const = default;
};

}  // namespace fin_db::ledger
