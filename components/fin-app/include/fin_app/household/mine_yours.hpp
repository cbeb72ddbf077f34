// fin_app/household/mine_yours.hpp: what each partner, and the two together, earned, spent, hold
// and owe over a range of days, against monthly budgets kept per owner in "budgets.owners".
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/days.hpp"
#include "fin_app/reports/workbook.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::mine_yours {

inline constexpr std::string_view kBudgetsSetting = "budgets.owners";

using workbook::OwnerSplit;

struct OwnerBudget {
  std::string category;
  std::int64_t budget_cents = 0;  // the monthly budget times the report's months
  std::int64_t monthly_cents = 0;
  std::int64_t spent_cents = 0;
  bool operator==(const OwnerBudget&) const = default;
};

struct OwnerView {
  OwnerSplit split;
  std::vector<OwnerBudget> budgets;  // by category
  bool operator==(const OwnerView&) const = default;
};

struct MineYoursOurs {
  Day from{};
  Day to{};
  std::int64_t months = 1;  // calendar months the range touches
  std::vector<OwnerView> owners;
  bool operator==(const MineYoursOurs&) const = default;
};

// {"id","label","incomeCents","spendingCents","holdsCents","owesCents","byCategory","budgets"},
// each budget {"category","budgetCents","monthlyCents","spentCents"}.
fin_core::json::OrderedJson to_json(const OwnerView& view);
// {"from","to","months","owners"}.
fin_core::json::OrderedJson to_json(const MineYoursOurs& report);

using BudgetMap = std::map<std::string, std::map<std::string, std::int64_t>>;
// The owners' budgets as their setting holds them, or why the text does not read.
tl::expected<BudgetMap, std::string> read_budget_map(std::string_view text);

Result<MineYoursOurs> report(const App& app, std::string_view from, std::string_view to);
// Absent: none. Unreadable: "saved owner budgets are unreadable: {reason}".
Result<BudgetMap> owner_budget_map(const App& app);
// No budget removes the category's; an owner left with none is dropped.
Result<void> set_owner_budget(App& app, std::string_view owner, std::string_view category,
                              std::optional<std::int64_t> monthly_cents);

}  // namespace fin_app::mine_yours
