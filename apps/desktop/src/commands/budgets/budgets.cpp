// commands/budgets/budgets.cpp: the budget, bills and subscriptions pages: the budgets and their
// grid, the fill from past spending, needs and wants, the bills found among the documents, the
// cancel list and the recurring payments. The reads run on readers of the last commit, beside the
// writer; each change holds the books' lock for its one operation.
#include "commands/registry.hpp"
#include "fin_app/app_error.hpp"
#include "fin_app/budgets/bills.hpp"
#include "fin_app/budgets/budget.hpp"
#include "fin_app/budgets/budget_fill.hpp"
#include "fin_app/budgets/budget_groups.hpp"
#include "fin_app/budgets/budget_plan.hpp"
#include "fin_app/budgets/needs_wants.hpp"
#include "fin_app/budgets/recurring.hpp"

namespace marlow_desktop_lib {

template <>
struct ArgReader<fin_app::budget_fill::BudgetPick>
    : RecordReader<fin_app::budget_fill::BudgetPick, &fin_ledger::budget_fill::pick_from_json> {};
// The grid's "month" or "year".
template <>
struct ArgReader<fin_app::budget_plan::GridGrain> {
  static ArgRead<fin_app::budget_plan::GridGrain> from_text(std::string_view text) {
    return fin_app::budget_plan::grid_grain_of(text).map_error(
        [](const fin_app::AppError& e) { return e.text(); });
  }
};

namespace commands {

namespace {

using fin_app::App;
namespace budget = fin_app::budget;
namespace budget_fill = fin_app::budget_fill;

// The answer of a change whose new budgets the page reads back with `budget_status`.
Reply<void> dropped(fin_app::Result<budget::Budgets> result) {
  if (!result) return tl::unexpected(result.error().text());
  return {};
}

Reply<void> set_budget(App& app, std::string_view category, std::int64_t monthly_cents,
                       std::optional<fin_db::sides::Side> side) {
  return dropped(budget::set_side_budget(app, category, monthly_cents, side));
}

Reply<void> set_budget_rollover(App& app, std::string_view category, bool on,
                                std::optional<fin_db::sides::Side> side) {
  return dropped(budget::set_side_rollover(app, category, on, side));
}

Reply<void> apply_budget_fill(App& app, std::span<const budget_fill::BudgetPick> picks, bool total,
                              std::optional<std::string_view> side) {
  return dropped(budget_fill::apply_budget_fill(app, picks, total, side));
}

}  // namespace

Table budgets() {
  static constexpr Command kRows[] = {
      kept_read<&budget::side_budget_status>("budget_status", "day", "grain", "side"),
      quick<&set_budget>("set_budget", "category", "monthlyCents", "side"),
      quick<&set_budget_rollover>("set_budget_rollover", "category", "on", "side"),
      quick_read<&budget_fill::budget_fill>("budget_fill", "day", "months", "side"),
      quick<&apply_budget_fill>("apply_budget_fill", "picks", "total", "side"),
      quick_read<&fin_app::budget_groups::budget_groups>("budget_groups", "day", "side"),
      quick<&fin_app::budget_groups::set_budget_kind>("set_budget_kind", "category", "kind"),
      quick_read<&fin_app::budget_plan::budget_grid>("budget_grid", "from", "grain", "count",
                                                     "side"),
      quick<&fin_app::budget_plan::set_budget_months>("set_budget_months", "category", "months",
                                                      "cents", "side"),
      quick<&fin_app::budget_plan::set_planned_income>("set_planned_income", "category",
                                                       "monthlyCents", "side"),
      quick_read<&fin_app::needs_wants::needs_wants>("needs_wants", "day"),
      quick<&fin_app::needs_wants::set_category_need>("set_category_need", "category", "need"),
      // Bills, cancel marks and recurring payments.
      quick<&fin_app::bills::match_bills>("match_bills"),
      quick<&fin_app::bills::rename_biller>("rename_biller", "documentId", "name"),
      quick<&fin_app::bills::link_bill>("link_bill", "documentId", "txnId"),
      quick<&fin_app::bills::unlink_bill>("unlink_bill", "documentId"),
      quick_read<&fin_app::recurring::cancel_marks>("cancel_marks"),
      quick<&fin_app::recurring::set_cancel_mark>("set_cancel_mark", "payee", "on"),
      quick_read<&fin_app::recurring::recurring>("recurring", "from", "to"),
  };
  return kRows;
}

}  // namespace commands
}  // namespace marlow_desktop_lib
