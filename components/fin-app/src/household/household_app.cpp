// household_app.cpp: reading, saving and previewing the stored household.
#include "fin_app/household/household_app.hpp"

#include <algorithm>

#include "fin_app/app.hpp"
#include "fin_app/planning/allocate.hpp"
#include "fin_app/planning/plans.hpp"
#include "fin_app/planning/scenarios.hpp"
#include "fin_core/text.hpp"
#include "fin_log/log.hpp"

namespace fin_app::household {

namespace {

constexpr std::string_view kLogTarget = "household";

// Falls back to new_item_id when the app carries no id maker of its own, so both readers and save
// get ids the same way.
IdMaker maker(const App& app) {
  return app.id_maker() ? app.id_maker() : IdMaker(new_item_id);
}

// The stored record with its ids given, and whether any was given.
Result<std::pair<Household, bool>> read_stored(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(kSetting)));
  // With nothing stored, the sample household is answered with false, so stored() does not write
  // it back and is_saved() still answers false.
  if (!text) return std::pair{Household::sample(), false};
  auto h = Household::from_json(*text);
  if (!h) return fail(h.error());
  // The new ids exist only in this copy. The flag tells stored() that the record must be written
  // back; peek() ignores it.
  const bool given = give_ids(*h, nullptr, maker(app));
  return std::pair{std::move(*h), given};
}

// Changes ASCII a to z only, and only the home state. The state of a planned move is put in
// capitals later, in plan_input.
void upper_state(Household& h) {
  for (char& c : h.state)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

}  // namespace

Result<Household> stored(App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto read, read_stored(app));
  if (read.second) {
    MARLOW_TRY(from_store(app.db().set_setting(kSetting, read.first.serialize())));
  }
  return std::move(read.first);
}

// Reads without writing: ids given to rows that lacked them are dropped with the result, so run
// keep_ids first where ids must match a later read.
Result<Household> peek(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto read, read_stored(app));
  return std::move(read.first);
}

Result<void> keep_ids(App& app) {
  MARLOW_TRY(stored(app));
  return {};
}

Result<bool> is_saved(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(kSetting)));
  return text.has_value();
}

// The order matters: a household that fails validate returns before anything is written, and the
// ids must be in place before the record is serialized.
Result<void> save(App& app, Household household) {
  upper_state(household);
  if (auto problem = household.validate(app.today())) return fail(*problem);
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(kSetting)));
  std::optional<Household> previous;
  // A stored text that does not parse counts as no earlier household, so it does not block the
  // save that replaces it.
  if (text)
    if (auto before = Household::from_json(*text)) previous = std::move(*before);
  give_ids(household, previous ? &*previous : nullptr, maker(app));
  MARLOW_TRY(from_store(app.db().set_setting(kSetting, household.serialize())));
  // Comes after the write because the names are gathered by reading the setting back through peek.
  refresh_ai_names(app);
  return {};
}

Result<Household> of_plan(const App& app, PlanRef plan) {
  auto base = peek(app);
  if (!base || !plan) return base;
  MARLOW_ASSIGN_OR_RETURN(auto entry, scenarios::scenario(app, *plan));
  return scenarios::alt_household(*base, entry);
}

Result<Household> viewed(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto plan, plans::active_plan(app));
  return of_plan(app, plan);
}

Result<void> save_in(App& app, PlanRef plan, Household household) {
  if (!plan) return save(app, std::move(household));
  return plans::save_plan_setting(app, *plan, kSetting, household.to_value());
}

Result<void> save_viewed(App& app, Household household) {
  MARLOW_ASSIGN_OR_RETURN(auto plan, plans::active_plan(app));
  return save_in(app, plan, std::move(household));
}

// Works on its own copy and stores nothing. It applies the same capitals and the same check as
// save, and plan_input can then refuse more, such as an unknown filing status.
Result<Preview> preview(const App& app, Household household) {
  const Day today = app.today();
  upper_state(household);
  if (auto problem = household.validate(today)) return fail(*problem);
  auto input = household.plan_input(today);
  if (!input) return fail(input.error());
  return Preview{std::move(*input), household.picks};
}

void refresh_ai_names(const App& app) {
  std::vector<std::string> names;
  const auto add = [&](const Household& h) {
    for (const PersonRow& p : h.people) {
      std::string name = fin_core::text::trim(p.name);
      // Trimmed names are compared exactly, so "Ann" and " Ann " share one entry while "ann" gets
      // a second.
      if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(std::move(name));
    }
  };
  if (auto h = peek(app)) {
    add(*h);
    // Every plan's people, so that a name met only in an alternate plan is masked too.
    if (auto entries = scenarios::list(app)) {
      for (const scenarios::SavedScenario& e : *entries)
        if (auto mine = scenarios::alt_household(*h, e)) add(*mine);
    }
  } else {
    fin_log::warn(kLogTarget, "no names to mask: {}", h.error().text());
  }
  app.router().set_names(std::move(names));
}

// A failed read gives a warning and an empty list instead of an error.
std::vector<std::string> people_ids(const App& app) {
  auto h = peek(app);
  if (!h) {
    fin_log::warn(kLogTarget, "owners show as Joint: {}", h.error().text());
    return {};
  }
  std::vector<std::string> ids;
  for (const PersonRow& p : h->people) ids.push_back(p.id);
  return ids;
}

Result<allocate::HouseholdFacts> plan_household(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto h, household::peek(app));
  allocate::HouseholdFacts facts;
  facts.people = h.people.size();
  // A negative contribution counts as 0, so it cannot reduce the others: 500000 and -200000 add up
  // to 500000.
  for (const household::StreamRow& s : h.streams)
    facts.workplace_contributions_cents += std::max<std::int64_t>(s.contributionCents, 0);
  facts.spending_cents = h.spendingCents;
  facts.cash_cents = h.cashCents;
  return facts;
}

}  // namespace fin_app::household
