// fin_ledger/budget_json.hpp: the JSON forms of the budget, plan, group, needs and recurring
// records: the settings they are kept in and the answers the page reads.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"
#include "fin_ledger/budget.hpp"
#include "fin_ledger/budget_fill.hpp"
#include "fin_ledger/budget_groups.hpp"
#include "fin_ledger/budget_plan.hpp"
#include "fin_ledger/needs_wants.hpp"
#include "fin_ledger/recurring.hpp"

namespace fin_ledger {

using fin_core::json::Json;
using fin_core::json::OrderedJson;

// Each reader of stored text gives the JSON reader's message when the text is not the record.

namespace budget {
// {"monthly":{...},"rollover":[...]}; `monthly` required, an array of the fields accepted.
OrderedJson to_json(const Budgets& budgets);
tl::expected<Budgets, std::string> read_budgets(std::string_view text);
// {"category","budgetCents","spentCents","remainingCents","rolloverCents","rolls"}.
OrderedJson to_json(const BudgetRow& row);
}  // namespace budget

namespace budget_fill {
// {"category","averageCents","lastMonthCents","monthsWithSpending","currentCents"}.
OrderedJson to_json(const FillRow& row);
// {"months","fromMonth","toMonth","rows","totalAverageCents"}.
OrderedJson to_json(const Fill& fill);
// {"category","monthlyCents"}, both required; or an array of the two.
tl::expected<Pick, std::string> pick_from_json(const Json& value);
}  // namespace budget_fill

namespace budget_groups {
// {"category","kind","guessed","budgetCents","spentCents","remainingCents","yearBudgetCents",
// "yearSpentCents"}.
OrderedJson to_json(const GroupRow& row);
// {"kind","label","budgetCents","spentCents","remainingCents","rows"}.
OrderedJson to_json(const BudgetGroup& group);
// An object of category to "fixed", "flexible" or "nonMonthly".
tl::expected<ChosenKinds, std::string> read_kinds(std::string_view text);
std::string write_kinds(const ChosenKinds& kinds);
}  // namespace budget_groups

namespace needs_wants {
OrderedJson to_json(const NeedRow& row);       // {"category","annualCents","need","guessed"}
OrderedJson to_json(const NeedsWants& split);  // {"months","needsCents","wantsCents","rows"}
// An object of category to true (need) or false (want).
tl::expected<NeedChoices, std::string> read_choices(std::string_view text);
std::string write_choices(const NeedChoices& choices);
}  // namespace needs_wants

namespace budget_plan {
// {"months":{category:{month:cents}},"income":{category:cents}}; both optional, an array of
// the two accepted.
OrderedJson to_json(const BudgetPlan& plan);
tl::expected<BudgetPlan, std::string> read_plan(const Json& value);
OrderedJson to_json(const GridCell& cell);  // {"actualCents","plannedCents","source"}
// {"category","group","dueDay","budgeted","cells"}.
OrderedJson to_json(const GridRow& row);
}  // namespace budget_plan

namespace recurring {
// {"payee","cadence","typicalCents","timesSeen","lastSeen","nextExpected","yearlyCents","side",
// "category"}, the last left out without a category.
OrderedJson to_json(const Recurring& found);
// A JSON array of texts.
tl::expected<std::vector<std::string>, std::string> read_marks(std::string_view text);
std::string write_marks(const std::vector<std::string>& marks);
}  // namespace recurring

}  // namespace fin_ledger
