// fin_app/planning/plan_link.hpp: the books' yearly spending and business profit over the last
// twelve whole months beside the base plan's own figures, and writing them into the base plan.
#pragma once
#include <cstdint>
#include <optional>
#include <utility>

#include "fin_app/app_error.hpp"
#include "fin_core/day.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::plan_link {

using fin_core::day::Day;

struct PlanFromBooks {
  Day from{};
  Day to{};
  std::int64_t months_with_data = 0;
  std::optional<std::int64_t> spending_cents;
  std::int64_t plan_spending_cents = 0;
  std::optional<std::int64_t> business_profit_cents;
  std::optional<std::int64_t> plan_business_cents;
  bool business = false;
};
// {"from","to","monthsWithData","spendingCents","planSpendingCents","businessProfitCents",
// "planBusinessCents","business"}; the optional ones as null.
fin_core::json::OrderedJson to_json(const PlanFromBooks& books);

// The twelve whole calendar months before today's month.
std::pair<Day, Day> window(Day today);

Result<PlanFromBooks> plan_from_books(const App& app);
// The books' yearly spending (0 when negative) written into the base plan; the cents written.
Result<std::int64_t> use_books_spending(App& app);
// The books' yearly business profit (0 when negative) into the base plan's business income.
Result<std::int64_t> use_books_business(App& app);

}  // namespace fin_app::plan_link
