// setup.cpp: the getting-started check list, and the plain read of one setting's text.
#include "fin_app/books/setup.hpp"

#include <algorithm>

#include "fin_app/app.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_app/budgets/budget.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_db/lines.hpp"

namespace fin_app {

namespace setup {

// Works out the getting-started list afresh from the books on each call, storing no progress of
// its own. Accounts, uncategorized lines, household, budget and goals are each asked in turn, and
// the first read that fails fails the whole call. The answers become fixed steps, from which the
// totals are counted before everything is turned into JSON.
fin_core::json::OrderedJson to_json(const SetupStep& step) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["key"] = step.key;
  out["title"] = step.title;
  out["done"] = step.done;
  out["page"] = step.page;
  return out;
}

fin_core::json::OrderedJson to_json(const Setup& setup) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["steps"] = fin_core::json::OrderedJson::array();
  for (const auto& step : setup.steps) out["steps"].push_back(to_json(step));
  out["done"] = setup.done;
  out["complete"] = setup.complete;
  return out;
}

Result<setup::Setup> setup_progress(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto accounts, accounts::list(app));
  const bool imported = !accounts.empty();
  bool categorised = false;
  // Without accounts there are no lines to categorize, and an empty result would tick this step
  // before anything was imported.
  if (imported) {
    MARLOW_ASSIGN_OR_RETURN(auto uncategorized,
                            from_store(fin_db::lines::uncategorized_txns(app.db())));
    categorised = uncategorized.empty();
  }
  MARLOW_ASSIGN_OR_RETURN(auto household, household::is_saved(app));
  MARLOW_ASSIGN_OR_RETURN(auto budget, budget::has_monthly_budget(app));
  MARLOW_ASSIGN_OR_RETURN(auto goals, savings_goal_count(app));

  setup::Setup out;
  out.steps = {
      {"import", "Import a bank or card statement", imported, "Documents"},
      {"categories", "Give every transaction a category", categorised, "Transactions"},
      {"household", "Tell Marlow about your household for the retirement plan", household,
       "Retirement"},
      {"budget", "Set a monthly budget for a category", budget, "Overview"},
      {"goal", "Add a savings goal", goals > 0, "Overview"},
  };
  // Counted from the steps themselves, so a step added above is included. With accounts, no
  // uncategorized lines and nothing else, `done` is 2 of 5 and `complete` is false.
  out.done = static_cast<std::size_t>(
      std::count_if(out.steps.begin(), out.steps.end(), [](const auto& s) { return s.done; }));
  out.complete = out.done == out.steps.size();
  return out;
}

// A setting never stored reads as empty text, so callers cannot tell it from one stored empty.
Result<std::string> setting(const App& app, std::string_view key) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(key)));
  return text.value_or("");
}

}  // namespace setup

}  // namespace fin_app
