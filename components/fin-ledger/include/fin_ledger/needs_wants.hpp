// fin_ledger/needs_wants.hpp: recent spending split into needs and wants, by the person's
// choices or a keyword guess. Pure values.
#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fin_ledger/budget.hpp"

namespace fin_ledger::needs_wants {

using budget::CategoryTotals;

// Category name to true for a need, false for a want.
using NeedChoices = std::map<std::string, bool, std::less<>>;

// True when the lower-cased name holds one of the need words ("rent", "grocer", "gas", ...): a
// plain substring test, so "Vegas trip" is a need.
bool guess_need(std::string_view category);

struct NeedRow {
  std::string category;
  std::int64_t annual = 0;  // the months' spending scaled to twelve months
  bool need = false;
  bool guessed = false;
  bool operator==(const NeedRow&) const = default;
};

struct NeedsWants {
  std::uint64_t months = 0;
  std::int64_t needs = 0;
  std::int64_t wants = 0;
  std::vector<NeedRow> rows;  // largest yearly amount first, ties by name
  bool operator==(const NeedsWants&) const = default;
};

// The split over `months` (each month's spending, any order). "Uncategorized" and totals of
// zero or less count for nothing.
NeedsWants split(std::span<const CategoryTotals> months, const NeedChoices& choices);

}  // namespace fin_ledger::needs_wants
