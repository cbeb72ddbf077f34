// budget_plan.cpp: see budget_plan.hpp.
#include "fin_app/budgets/budget_plan.hpp"

#include <algorithm>
#include <map>

#include "budgets/budget_reads.hpp"
#include "fin_app/budgets/budget.hpp"
#include "fin_app/budgets/budget_groups.hpp"
#include "fin_app/budgets/recurring.hpp"
#include "fin_app/business/business.hpp"
#include "fin_app/planning/plans.hpp"
#include "fin_core/money.hpp"
#include "fin_core/quoted.hpp"
#include "fin_core/text.hpp"
#include "fin_db/lines.hpp"

namespace fin_app::budget_plan {

namespace lb = fin_ledger::budget;
namespace lp = fin_ledger::budget_plan;
using fin_core::text::quoted;

// Keeps a side's budget plan of monthly amounts and planned income, and builds the grid that sets
// it against what the ledger shows. The two setters check their input, load the side's whole plan,
// change it in memory and save it whole. budget_grid gathers the plan, budgets, monthly totals,
// recurring charges and category kinds, and hands them to lp::grid_rows, which makes the rows.
// Loads and saves share a settings key that depends on the side and go through the plan being
// viewed, so both must resolve the side the same way.
fin_core::json::OrderedJson to_json(const BudgetGrid& grid) {
  fin_core::json::OrderedJson rows = fin_core::json::OrderedJson::array();
  for (const auto& row : grid.rows) rows.push_back(lp::to_json(row));
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["grain"] = grid.grain;
  out["periods"] = grid.periods;
  out["current"] = grid.current;
  out["rows"] = std::move(rows);
  return out;
}

namespace {

// The error text quotes the trimmed input, while the parser gets it as it came.
Result<Day> month_of(std::string_view text) {
  const auto month = lp::parse_month(text);
  if (!month) return fail("Not a month: " + quoted(fin_core::text::trim_view(text)) + ".");
  return *month;
}

// What a change reads before it writes: the side's key and plan.
struct Loaded {
  std::string key;
  BudgetPlan plan;
};

// The plan of the side as the viewed plan sees it.
Result<Loaded> load(const App& app, std::optional<fin_db::sides::Side> side) {
  const auto resolved = budget_reads::resolve(app, side);
  Loaded out{resolved.key(kSetting), {}};
  MARLOW_ASSIGN_OR_RETURN(auto viewed, plans::active_plan(app));
  MARLOW_ASSIGN_OR_RETURN(auto value, plans::plan_value(app, viewed, out.key));
  // With nothing saved yet the result is an empty plan that still carries its key, so a first
  // change can be saved like a later one.
  if (!value) return out;
  auto plan = lp::read_plan(*value);
  // Falling back to an empty plan here would let the next change overwrite the saved text with
  // little more than that one change.
  if (!plan) return fail("the saved budget plan is unreadable: " + plan.error());
  out.plan = std::move(*plan);
  return out;
}

// Into the viewed plan: the base plan's own setting, or an alternate plan's difference.
Result<void> save(App& app, const Loaded& loaded) {
  // The plan is written whole, so anything absent from `loaded.plan` is gone from the setting
  // after the save.
  const std::string text = fin_core::json::write(lp::to_json(loaded.plan));
  MARLOW_ASSIGN_OR_RETURN(auto viewed, plans::active_plan(app));
  if (viewed)
    return plans::save_plan_setting(app, *viewed, loaded.key, fin_core::json::Json::parse(text));
  return budget_reads::store(app, loaded.key, text);
}

}  // namespace

Result<BudgetPlan> budget_plan(const App& app, std::optional<fin_db::sides::Side> side) {
  MARLOW_ASSIGN_OR_RETURN(auto loaded, load(app, side));
  return std::move(loaded.plan);
}

// Replaces the side's plan without loading the saved one, so the caller's plan must already hold
// everything that is to be kept.
Result<void> save_budget_plan(App& app, const BudgetPlan& plan,
                              std::optional<fin_db::sides::Side> side) {
  const auto resolved = budget_reads::resolve(app, side);
  return save(app, {resolved.key(kSetting), plan});
}

// One amount goes to a category for several months at once. An absent `cents` skips both amount
// checks and is passed to lp::set_months as it is.
Result<void> set_budget_months(App& app, std::string_view category,
                               std::span<const std::string> months,
                               std::optional<std::int64_t> cents,
                               std::optional<std::string_view> side_text) {
  const std::string name = fin_core::text::trim(category);
  if (name.empty()) return fail("Choose a category.");
  if (cents && *cents < 0) return fail("A planned amount can't be negative.");
  if (cents && *cents > lb::kMaxAmount) return fail(std::string(lb::kTooLarge));
  if (months.size() > lp::kMaxMonths) return fail("Too many months at once.");
  MARLOW_ASSIGN_OR_RETURN(const auto side, business::side_filter(side_text));
  MARLOW_ASSIGN_OR_RETURN(auto loaded, load(app, side));
  // Every month is parsed before the plan is touched, so one bad month among several fails the
  // call with nothing changed or saved.
  std::vector<Day> days;
  for (const auto& text : months) {
    MARLOW_ASSIGN_OR_RETURN(auto month, month_of(text));
    days.push_back(month);
  }
  lp::set_months(loaded.plan, name, days, cents);
  return save(app, loaded);
}

// Income is planned as one amount per category with no month given, unlike set_budget_months. Zero
// passes the checks.
Result<void> set_planned_income(App& app, std::string_view category, std::int64_t cents,
                                std::optional<std::string_view> side_text) {
  const std::string name = fin_core::text::trim(category);
  if (name.empty()) return fail("Choose a category.");
  if (cents < 0) return fail("Planned income can't be negative.");
  if (cents > lb::kMaxAmount) return fail(std::string(lb::kTooLarge));
  MARLOW_ASSIGN_OR_RETURN(const auto side, business::side_filter(side_text));
  MARLOW_ASSIGN_OR_RETURN(auto loaded, load(app, side));
  lp::set_income(loaded.plan, name, cents);
  return save(app, loaded);
}

namespace {

constexpr std::string_view kCountMessage = "Show between 1 and 120 months.";

// The length alone picks the reading: four characters are a year, seven a month, and anything else
// goes to parse_day. The text is not trimmed first, so "2025" with a trailing blank has five
// characters and is read as a day.
Result<Day> start_of(std::string_view from) {
  if (from.size() == 4) {
    const auto year = lp::parse_year(from);
    if (!year) return fail("Not a year: " + quoted(from) + ".");
    return *year;
  }
  if (from.size() == 7) return month_of(from);
  return parse_day(from);
}

// Rows that repeat a name are added up: "Food" at 500 and again at 250 cents gives one entry of
// 750.
lb::CategoryTotals totals_of(
    const std::vector<std::pair<std::string, fin_core::money::Money>>& rows) {
  lb::CategoryTotals out;
  for (const auto& [name, cents] : rows) out[name] += cents.cents();
  return out;
}

}  // namespace

// The match is exact, so "Month" is refused. text_of gives back the same two words.
Result<GridGrain> grid_grain_of(std::string_view text) {
  if (text == "month") return GridGrain::Month;
  if (text == "year") return GridGrain::Year;
  return fail("The budget shows months or years, not " + quoted(text) + ".");
}

std::string_view text_of(GridGrain grain) {
  return grain == GridGrain::Month ? "month" : "year";
}

// The checks that need no ledger come first, then the reads, then the rows. A failed read ends the
// call, so a grid is not returned with a part left out.
Result<BudgetGrid> budget_grid(const App& app, std::string_view from, GridGrain g,
                               std::uint64_t count, std::optional<std::string_view> side_text) {
  // `count` is in units of the grain, so the month limit is divided by 12 for years: a limit of
  // 120 months would allow 10 years.
  const std::uint64_t most = g == GridGrain::Month ? lp::kMaxMonths : lp::kMaxMonths / 12;
  // Refusing zero also matters further down, where the first and last periods are taken without a
  // check for an empty list.
  if (count < 1 || count > most) return fail(std::string(kCountMessage));
  MARLOW_ASSIGN_OR_RETURN(auto start, start_of(from));
  MARLOW_ASSIGN_OR_RETURN(const auto side, business::side_filter(side_text));
  const Day today = app.today();
  const Day current = lb::month_start(today);
  const auto resolved = budget_reads::resolve(app, side);
  MARLOW_ASSIGN_OR_RETURN(auto budgets, budget::side_budgets(app, side));
  MARLOW_ASSIGN_OR_RETURN(auto plan, budget_plan(app, side));
  MARLOW_ASSIGN_OR_RETURN(auto first_day, from_store(fin_db::lines::first_txn_day(app.db())));
  // Stays empty for books without lines. There is then no history, no range to read and no actual
  // month, and the rows rest on the plan, budgets, charges and kinds.
  std::optional<Day> first_month;
  if (first_day) first_month = lb::month_start(*first_day);

  const auto periods = lp::periods(start, g, static_cast<std::size_t>(count));
  BudgetGrid grid;
  grid.grain = std::string(text_of(g));
  for (const auto& p : periods) grid.periods.push_back(p.label);
  grid.current = lp::current_index(periods, current);

  // The store is read for every shown month up to this one and for the twelve months of the
  // guessed kinds' history (back to the month of the first line), in one pass where the two
  // ranges meet.
  const std::vector<Day> history_months =
      first_month ? lb::months_back(current, first_month, 12) : std::vector<Day>{};
  std::vector<std::pair<Day, Day>> ranges;
  // Months after the current one are cut off. With June 2025 current, a grid for all of 2025 reads
  // January to June; a grid that starts in July has its first month after its last and adds no
  // range.
  const Day shown_first = periods.front().months.front();
  const Day shown_last = std::min(periods.back().months.back(), current);
  if (first_month && shown_first <= shown_last) ranges.emplace_back(shown_first, shown_last);
  if (!history_months.empty()) {
    const auto [low, high] = std::minmax_element(history_months.begin(), history_months.end());
    const std::pair<Day, Day> wanted{*low, *high};
    // Ranges are pairs of month starts, and the added month lets neighbours count as meeting.
    // Shown January to June 2025 and history June 2024 to May 2025 become one read, June 2024 to
    // June 2025. Shown months of 2020 with that history stay two reads, since June 2024 is later
    // than January 2021.
    if (!ranges.empty() && wanted.first <= fin_core::day::add_months(ranges[0].second, 1) &&
        ranges[0].first <= fin_core::day::add_months(wanted.second, 1))
      ranges[0] = {std::min(ranges[0].first, wanted.first),
                   std::max(ranges[0].second, wanted.second)};
    else
      ranges.push_back(wanted);
  }
  std::map<std::string, fin_db::ledger::MonthCategoryTotals> totals;
  for (const auto& [first, last] : ranges) {
    MARLOW_ASSIGN_OR_RETURN(auto read, from_store(fin_db::lines::side_category_month_totals(
                                           app.db(), first, last, resolved.code)));
    // merge leaves behind months that are already present. Nothing is lost by that, because two
    // ranges that remain separate share no month.
    totals.merge(read);
  }
  // Returns a reference, so a month without totals needs an object that outlives the call; the
  // static empty one serves for that.
  const auto month_totals = [&](Day m) -> const fin_db::ledger::MonthCategoryTotals& {
    static const fin_db::ledger::MonthCategoryTotals kNone;
    const auto it = totals.find(lp::month_key(m));
    return it == totals.end() ? kNone : it->second;
  };

  // Months after the current one or before the first line get no entry at all. A month between
  // them without lines gets an entry with empty totals, so the two cases stay distinct.
  std::map<Day, lp::MonthTotals> actual;
  if (first_month)
    for (const auto& p : periods)
      for (const Day m : p.months) {
        if (m > current || m < *first_month) continue;
        const auto& t = month_totals(m);
        actual[m] = lp::MonthTotals{totals_of(t.income), totals_of(t.spending)};
      }

  MARLOW_ASSIGN_OR_RETURN(
      auto found,
      recurring::recurring(app, fin_core::day::format_day(current - std::chrono::days(1098)),
                           fin_core::day::format_day(today)));
  std::vector<lp::Charge> charges;
  for (const auto& r : found) {
    // A charge without a category has no row to count towards. When no side is resolved, charges
    // of both sides are kept.
    if (!r.category) continue;
    if (resolved.code && r.side != resolved.code->text()) continue;
    charges.push_back({std::string(r.cadence.name), r.last_seen, r.typical, r.yearly, *r.category});
  }

  MARLOW_ASSIGN_OR_RETURN(auto kinds, budget_groups::budget_kinds(app));
  std::vector<lb::CategoryTotals> history;
  for (const Day m : history_months) history.push_back(totals_of(month_totals(m).spending));
  // From here `history` runs in the opposite order to `history_months`, so the two can no longer
  // be matched by index.
  std::reverse(history.begin(), history.end());

  grid.rows = lp::grid_rows({periods, actual, budgets, plan, charges, kinds, history});
  return grid;
}

}  // namespace fin_app::budget_plan
