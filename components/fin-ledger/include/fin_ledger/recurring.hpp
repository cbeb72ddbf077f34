// fin_ledger/recurring.hpp: payments and paychecks that repeat at a regular cadence, and the
// list of payments marked to cancel. Pure values.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fin_core/day.hpp"

namespace fin_ledger::recurring {

using fin_core::day::Day;

struct Cadence {
  std::string_view name;  // "weekly", "every two weeks", "monthly", "quarterly", "yearly"
  std::int64_t days = 0;
  std::int64_t times_a_year = 0;
  bool operator==(const Cadence&) const = default;
};

// The grouping text of a payee: its lower-cased pieces between characters that are neither
// letters nor digits (of any script), without pieces holding a digit 0 to 9, the first three
// joined by single spaces. May be empty.
std::string key_of(std::string_view payee);

// The value at position count / 2 of the sorted values. REQUIRES: values not empty.
std::int64_t median(std::vector<std::int64_t> values);

// The cadence of occurrences sorted by day (at least two), from the upper median of the gaps
// between them: the nearest cadence (the shorter on ties) within max(3, days / 8) of it, and
// three quarters of the gaps within that of the median. None otherwise.
std::optional<Cadence> classify(std::span<const std::pair<Day, std::int64_t>> occurrences);

// One ledger line offered to the search. Views stay valid for the call.
struct Occurrence {
  Day day{};
  std::int64_t cents = 0;
  std::string_view payee;
  std::string_view side;  // "personal" or "business": the line's own, else its account's
  std::optional<std::string_view> category;
  bool left_out = false;  // netted, a refund or hidden
};

struct Recurring {
  std::string payee;  // of the latest occurrence
  Cadence cadence;
  std::int64_t typical = 0;  // the upper median of the amounts
  std::uint64_t times_seen = 0;
  Day last_seen{};
  Day next_expected{};  // last_seen + the cadence's days
  std::int64_t yearly = 0;
  std::string side;
  std::optional<std::string> category;
  bool operator==(const Recurring&) const = default;
};

// The repeating groups among `lines` (in day, then id order), grouped by key_of and by money in
// against money out, largest yearly amount (by magnitude) first, ties by payee. Lines left out,
// of no amount, without a grouping text or in "Transfer" never count; a group needs 3 lines, a
// cadence, and three quarters of its amounts within 30% of the typical one.
std::vector<Recurring> find(std::span<const Occurrence> lines);

// The pieces of `find`, for a caller that keeps groups between calls. A line counts when it is
// not left out, has an amount and is not in "Transfer"; it then belongs to the group
// {key_of(payee), cents > 0} when that key is not empty. `of_group` judges one group's lines in
// day order; `put_in_order` orders the found groups as `find` does (stable: groups in key order
// before).
using GroupKey = std::pair<std::string, bool>;
bool counts(const Occurrence& line);
std::optional<Recurring> of_group(std::span<const Occurrence> members);
void put_in_order(std::vector<Recurring>& found);

// The cancel list after marking (`on`) or unmarking `payee`: every equal entry removed, the
// payee appended once when on, sorted by bytes.
std::vector<std::string> with_mark(std::vector<std::string> marks, std::string_view payee, bool on);

}  // namespace fin_ledger::recurring
