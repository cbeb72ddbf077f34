// needs_wants.cpp: needs against wants.
#include "fin_ledger/needs_wants.hpp"

#include <algorithm>
#include <array>

#include "fin_core/money.hpp"
#include "fin_core/text.hpp"

namespace fin_ledger::needs_wants {

using fin_core::money::held;

// Scales monthly category totals to a year and divides them into needs and wants. split follows
// the choice stored for a category and otherwise asks guess_need, which looks for word parts
// anywhere in the lower-cased name, so "utilit" finds "Utilities".
bool guess_need(std::string_view category) {
  static constexpr std::array<std::string_view, 25> kNeedWords = {
      "housing", "rent",      "mortgage",   "utilit",     "electric",  "water",  "internet",
      "phone",   "grocer",    "insurance",  "health",     "medical",   "doctor", "dental",
      "pharmac", "childcare", "child care", "daycare",    "transport", "fuel",   "gas",
      "loan",    "debt",      "property",   "car payment"};
  const std::string lower = fin_core::text::to_lower(category);
  return std::any_of(kNeedWords.begin(), kNeedWords.end(),
                     [&](std::string_view w) { return lower.find(w) != std::string::npos; });
}

NeedsWants split(std::span<const CategoryTotals> months, const NeedChoices& choices) {
  NeedsWants out;
  out.months = months.size();
  // No months means no rows, and returning here avoids dividing by zero below.
  if (months.empty()) return out;
  std::map<std::string, __int128, std::less<>> sums;
  for (const auto& month : months)
    for (const auto& [name, cents] : month)
      if (name != budget::kUncategorized && cents > 0) sums[name] += cents;
  const auto n = static_cast<__int128>(months.size());
  __int128 needs = 0;
  __int128 wants = 0;
  for (const auto& [name, sum] : sums) {
    NeedRow row;
    row.category = name;
    // n counts all months, also those without this category. Adding n / 2 rounds to the nearest
    // cent: 200 cents over 7 months is (2400 + 3) / 7 = 343.
    row.annual = held((sum * 12 + n / 2) / n);
    if (const auto it = choices.find(name); it != choices.end()) {
      row.need = it->second;
    } else {
      row.need = guess_need(name);
      row.guessed = true;
    }
    (row.need ? needs : wants) += row.annual;
    out.rows.push_back(std::move(row));
  }
  // The rows arrive in name order from the map, and the stable sort keeps that order among equal
  // amounts.
  std::stable_sort(out.rows.begin(), out.rows.end(),
                   [](const NeedRow& a, const NeedRow& b) { return a.annual > b.annual; });
  out.needs = held(needs);
  out.wants = held(wants);
  return out;
}

}  // namespace fin_ledger::needs_wants
