// fin_app/ask/insights.hpp: short observations about the latest month with lines (last month, else
// this one): money kept, a category that rose, overspent budgets, lines without a category.
// No model; only reads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_app/days.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}

namespace fin_app::insights {

struct Insight {
  std::string kind;  // "savings", "category_up", "overspent" or "needs_category"
  std::string text;
  bool operator==(const Insight&) const = default;
};
// {"kind","text"}.
fin_core::json::OrderedJson to_json(const Insight& insight);

// "January" .. "December".
std::string month_name(Day day);

// The share of `income` (above 0) that `net` (0 or more) is, in whole percent, the fraction
// dropped; wide enough for any two amounts.
std::int64_t kept_percent(std::int64_t net, std::int64_t income);

// Savings, then the one category up, the overspent budgets, the lines needing a category.
// Empty when neither last month nor this one has a line.
Result<std::vector<Insight>> insights(const App& app);

}  // namespace fin_app::insights
