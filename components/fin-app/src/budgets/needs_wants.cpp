// needs_wants.cpp: see needs_wants.hpp.
#include "fin_app/budgets/needs_wants.hpp"

#include <string>
#include <vector>

#include "budgets/budget_reads.hpp"
#include "fin_core/text.hpp"
#include "fin_db/sides.hpp"
#include "stored_setting.hpp"

namespace fin_app::needs_wants {

namespace lb = fin_ledger::budget;
namespace ln = fin_ledger::needs_wants;

// Splits recent personal spending into needs and wants by the choice saved for each category. Up
// to twelve months of totals, going back no further than the first complete month, are read and
// passed with the choices to ln::split; set_category_need changes one choice and rewrites the
// saved set.
Result<NeedsWants> needs_wants(const App& app, Day day) {
  const auto resolved = budget_reads::resolve(app, fin_db::sides::Side::Personal);
  MARLOW_ASSIGN_OR_RETURN(auto choices, need_choices(app));
  MARLOW_ASSIGN_OR_RETURN(auto floor, budget_reads::first_complete_month(app));
  std::vector<lb::CategoryTotals> months;
  for (const Day month : lb::months_back(lb::month_start(day), floor, 12)) {
    MARLOW_ASSIGN_OR_RETURN(auto spent, budget_reads::month_spending(app, month, resolved.code));
    months.push_back(std::move(spent));
  }
  return ln::split(months, choices);
}

// Unreadable choices count as none here, which is harmless for a read.
Result<NeedChoices> need_choices(const App& app) {
  return budget_reads::or_empty<NeedChoices>(app, kSetting, ln::read_choices);
}

Result<void> set_category_need(App& app, std::string_view category, std::optional<bool> need) {
  const std::string name = fin_core::text::trim(category);
  if (name.empty()) return fail("Choose a category.");
  // Avoids need_choices, whose empty result for unreadable text would be written back over the
  // saved choices.
  MARLOW_ASSIGN_OR_RETURN(auto choices, stored::replacing(stored::read<NeedChoices>(
                                                              app.db(), kSetting, ln::read_choices),
                                                          "saved needs and wants are unreadable"));
  // No value removes the entry, which is not the same as storing false.
  if (need)
    (choices)[name] = *need;
  else
    choices.erase(name);
  return budget_reads::store(app, kSetting, ln::write_choices(choices));
}

}  // namespace fin_app::needs_wants
