// budget.cpp: see budget.hpp.
#include "fin_app/budgets/budget.hpp"

#include <string>

#include "budgets/budget_reads.hpp"
#include "fin_core/text.hpp"
#include "fin_db/lines.hpp"

namespace fin_app::budget {

namespace {

using budget_reads::SideOf;
namespace lb = fin_ledger::budget;

// Stores one side's monthly budgets as a single JSON setting and reports spending against them.
// The side is resolved first, and its key picks the setting to use. Both setters read the whole
// set, change one category and write the whole set back, returning what was stored.
// side_budget_status adds the amounts carried over from earlier months before the ledger builds
// the rows.
Result<Budgets> read(const App& app, const SideOf& side) {
  return budget_reads::for_change<Budgets>(app, side.key(kSetting), "saved budgets are unreadable",
                                           lb::read_budgets);
}

Result<Budgets> write(App& app, const SideOf& side, Budgets budgets) {
  MARLOW_TRY(
      budget_reads::store(app, side.key(kSetting), fin_core::json::write(lb::to_json(budgets))));
  return budgets;
}

}  // namespace

Result<Budgets> side_budgets(const App& app, std::optional<fin_db::sides::Side> side) {
  const auto resolved = budget_reads::resolve(app, side);
  return read(app, resolved);
}

Result<Budgets> set_side_budget(App& app, std::string_view category, std::int64_t monthly,
                                std::optional<fin_db::sides::Side> side) {
  const auto resolved = budget_reads::resolve(app, side);
  const std::string name(fin_core::text::trim(category));
  if (name.empty()) return fail("choose a category for the budget");
  if (monthly < 0) return fail("a budget can't be negative");
  // An amount of exactly kMaxAmount is still accepted.
  if (monthly > lb::kMaxAmount) return fail(std::string(lb::kTooLarge));
  MARLOW_ASSIGN_OR_RETURN(auto budgets, read(app, resolved));
  // Zero means no budget: the entry is erased, not stored as 0. That lets set_side_rollover and
  // has_monthly_budget go by whether an entry exists.
  if (monthly > 0)
    budgets.monthly[name] = monthly;
  else
    budgets.monthly.erase(name);
  return write(app, resolved, std::move(budgets));
}

Result<Budgets> set_side_rollover(App& app, std::string_view category, bool on,
                                  std::optional<fin_db::sides::Side> side) {
  const auto resolved = budget_reads::resolve(app, side);
  const std::string name(fin_core::text::trim(category));
  MARLOW_ASSIGN_OR_RETURN(auto budgets, read(app, resolved));
  // Rollover can be switched on or off only for a category that has a monthly budget, since the
  // budget is what there is to carry over.
  if (name.empty() || !budgets.monthly.contains(name))
    return fail("Set a budget for that category first.");
  if (on)
    budgets.rollover.insert(name);
  else
    budgets.rollover.erase(name);
  return write(app, resolved, std::move(budgets));
}

Result<std::vector<BudgetRow>> side_budget_status(const App& app, Day day, Grain grain,
                                                  std::optional<fin_db::sides::Side> side) {
  const auto period = fin_core::grain::PeriodKey::containing(grain, day);
  const auto resolved = budget_reads::resolve(app, side);
  MARLOW_ASSIGN_OR_RETURN(auto spent, budget_reads::totals(app, period, false, resolved.code));
  MARLOW_ASSIGN_OR_RETURN(auto budgets, read(app, resolved));

  std::map<std::string, std::int64_t, std::less<>> carried;
  // Amounts carry over only when looking at a month. For other grains, or when no category rolls
  // over, carried stays empty and the earlier months are not read.
  if (!budgets.rollover.empty() && grain == Grain::Month) {
    MARLOW_ASSIGN_OR_RETURN(auto first, from_store(fin_db::lines::first_txn_day(app.db())));
    std::vector<lb::CategoryTotals> past;
    if (first) {
      // The first line's month is the floor, so months before the user had data can't build up
      // unspent budget. A ledger with no lines leaves past empty.
      for (const Day month : lb::months_back(period.start(), lb::month_start(*first), 12)) {
        MARLOW_ASSIGN_OR_RETURN(auto totals,
                                budget_reads::month_spending(app, month, resolved.code));
        past.push_back(std::move(totals));
      }
    }
    carried = lb::rollover_into(budgets, past);
  }
  return lb::status_rows(budgets, grain, spent, carried);
}

// A budget set on the overall category counts too, because it is kept in the same map as the
// others.
Result<bool> has_monthly_budget(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto budgets, budget::side_budgets(app, std::nullopt));
  return !budgets.monthly.empty();
}

}  // namespace fin_app::budget
