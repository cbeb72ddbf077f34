// mine_yours.cpp: the mine, yours and ours report and the per-owner budgets.
#include "fin_app/household/mine_yours.hpp"

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/household/owners.hpp"
#include "fin_app/reports/workbook.hpp"
#include "fin_core/money.hpp"
#include "fin_core/text.hpp"
#include "fin_ledger/budget.hpp"
#include "fin_log/log.hpp"

namespace fin_app::mine_yours {

namespace {

// Builds a household report that pairs each owner's split of the period with that owner's budgets,
// and saves changes to those budgets. The budgets live in one setting as JSON, owner id to
// category to monthly cents, which read_budget_map turns into a BudgetMap for both paths. The
// report takes its splits from workbook::prepare and scales the monthly figures to the months
// covered. Saving reads the whole map, changes one entry and writes the whole map back.
constexpr std::string_view kLogTarget = "mine_yours";

}  // namespace

// Stops at the first value of the wrong shape, so a caller gets the whole map or an error, never
// half the budgets.
tl::expected<BudgetMap, std::string> read_budget_map(std::string_view text) {
  MARLOW_ASSIGN_OR_RETURN(auto value, fin_core::json::parse(text));
  if (!value.is_object()) return tl::unexpected(fin_core::json::invalid_type(value, "a map"));
  BudgetMap out;
  for (const auto& [owner, categories] : value.items()) {
    if (!categories.is_object())
      return tl::unexpected(fin_core::json::invalid_type(categories, "a map"));
    for (const auto& [category, cents] : categories.items()) {
      // The parser keeps large positive integers as unsigned. Without the second test
      // 9223372036854775808, one past the int64 maximum, would pass as an integer and wrap to a
      // negative budget.
      if (!cents.is_number_integer() ||
          (cents.is_number_unsigned() && cents.get<std::uint64_t>() > INT64_MAX))
        return tl::unexpected(fin_core::json::invalid_type(cents, "i64"));
      out[owner][category] = cents.get<std::int64_t>();
    }
  }
  return out;
}

namespace {

// Counts the calendar months touched, both ends included, whatever the day of the month. From 30
// November 2024 to 1 January 2025 is 12 + (1 - 11) = 2, plus 1, so 3 months. A reversed range
// still gives 1.
std::int64_t months_between(Day from, Day to) {
  const std::int64_t span =
      (std::int64_t{fin_core::day::year_of(to)} - fin_core::day::year_of(from)) * 12 +
      (std::int64_t{fin_core::day::month_of(to)} - fin_core::day::month_of(from));
  return std::max<std::int64_t>(span, 0) + 1;
}

}  // namespace

// A setting that was never saved is an empty map, but an unreadable one is an error here, where
// the report only logs it. set_owner_budget depends on that: it stops before it could overwrite
// the saved text.
Result<BudgetMap> owner_budget_map(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(kBudgetsSetting)));
  if (!text) return BudgetMap{};
  auto map = read_budget_map(*text);
  if (!map) return fail(fmt::format("saved owner budgets are unreadable: {}", map.error()));
  return std::move(*map);
}

Result<MineYoursOurs> report(const App& app, std::string_view from, std::string_view to) {
  MARLOW_ASSIGN_OR_RETURN(auto prep, workbook::prepare(app, from, to));
  MineYoursOurs out;
  out.from = prep.from;
  out.to = prep.to;
  out.months = months_between(prep.from, prep.to);
  BudgetMap budgets;
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(kBudgetsSetting)));
  if (text) {
    // Unreadable budgets show as none; the setting stays as it is until it is repaired.
    if (auto map = read_budget_map(*text))
      budgets = std::move(*map);
    else
      fin_log::warn(kLogTarget, "saved owner budgets are unreadable: {}", map.error());
  }
  // Every choice gets a view, with or without budgets, in the order of prep.choices. Budgets saved
  // under an id that is not among the choices don't show.
  for (std::size_t i = 0; i < prep.choices.size(); ++i) {
    OwnerView view{prep.owner_split(i), {}};
    if (const auto it = budgets.find(view.split.id); it != budgets.end()) {
      for (const auto& [category, monthly] : it->second) {
        const auto spent = view.split.by_category.find(category);
        // A monthly 40000 over 3 months becomes a budget of 120000 cents. The product is taken in
        // 128 bits so the multiplication can't overflow before held takes it. A category with a
        // budget but no spending shows 0 spent.
        view.budgets.push_back(
            OwnerBudget{category, fin_core::money::held(__int128{monthly} * out.months), monthly,
                        spent == view.split.by_category.end() ? 0 : spent->second});
      }
    }
    out.owners.push_back(std::move(view));
  }
  return out;
}

// No amount removes the budget, while 0 is stored as a budget of zero. The checks all come before
// the setting is read or written, so a refused call changes nothing.
Result<void> set_owner_budget(App& app, std::string_view owner, std::string_view category,
                              std::optional<std::int64_t> monthly_cents) {
  const std::string name = fin_core::text::trim(category);
  if (name.empty()) return fail("Choose a category.");
  MARLOW_ASSIGN_OR_RETURN(auto choices, owners::choices(app));
  // The choices include "joint", so a joint budget passes this check like a person's.
  bool known = false;
  for (const owners::OwnerChoice& c : choices) known = known || c.id == owner;
  if (!known) return fail("Choose someone in the household.");
  if (monthly_cents && *monthly_cents < 0) return fail("A budget can't be negative.");
  if (monthly_cents && *monthly_cents > fin_ledger::budget::kMaxAmount)
    return fail(std::string(fin_ledger::budget::kTooLarge));
  MARLOW_ASSIGN_OR_RETURN(auto budgets, owner_budget_map(app));
  // Adds an empty entry for an owner who had none, even when the call only clears a category. The
  // erase_if below drops it again, along with an owner whose last budget was just removed.
  auto& mine = (budgets)[std::string(owner)];
  if (monthly_cents)
    mine[name] = *monthly_cents;
  else
    mine.erase(name);
  std::erase_if(budgets, [](const auto& entry) { return entry.second.empty(); });
  // Starts as an object so that clearing the last budget writes {} and not null, which
  // read_budget_map would refuse next time.
  fin_core::json::Json value = fin_core::json::Json::object();
  for (const auto& [who, categories] : budgets)
    for (const auto& [c, cents] : categories) value[who][c] = cents;
  return from_store(app.db().set_setting(kBudgetsSetting, fin_core::json::write(value)));
}

fin_core::json::OrderedJson to_json(const OwnerView& view) {
  const OwnerSplit& s = view.split;
  fin_core::json::OrderedJson by_category = fin_core::json::OrderedJson::object();
  for (const auto& [category, cents] : s.by_category) by_category[category] = cents;
  // Made an array up front so an owner without budgets gives [] and not null.
  fin_core::json::OrderedJson budgets = fin_core::json::OrderedJson::array();
  for (const OwnerBudget& b : view.budgets)
    budgets.push_back({{"category", b.category},
                       {"budgetCents", b.budget_cents},
                       {"monthlyCents", b.monthly_cents},
                       {"spentCents", b.spent_cents}});
  return {{"id", s.id},
          {"label", s.label},
          {"incomeCents", s.income_cents},
          {"spendingCents", s.spending_cents},
          {"holdsCents", s.holds_cents},
          {"owesCents", s.owes_cents},
          {"byCategory", std::move(by_category)},
          {"budgets", std::move(budgets)}};
}

fin_core::json::OrderedJson to_json(const MineYoursOurs& report) {
  fin_core::json::OrderedJson owners = fin_core::json::OrderedJson::array();
  for (const OwnerView& v : report.owners) owners.push_back(to_json(v));
  return {{"from", fin_core::day::format_day(report.from)},
          {"to", fin_core::day::format_day(report.to)},
          {"months", report.months},
          {"owners", std::move(owners)}};
}

}  // namespace fin_app::mine_yours
