// fin_app/household/household_app.hpp: the stored household and the application's operations on it.
//
// The base plan owns the one household, kept as compact JSON in the setting "household"; an
// alternate plan keeps only its difference from it (fin_app/planning/plans.hpp).
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "fin_app/household/household.hpp"
#include "fin_app/planning/allocate.hpp"
#include "fin_plan/projection.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::household {

inline constexpr std::string_view kSetting = "household";

// An optional alternate plan id; none is the base plan.
using PlanRef = std::optional<std::uint32_t>;

// The base household: the example when nothing is stored, else the stored text read with
// from_json. Rows given ids on the way are written back before the record is answered.
Result<Household> stored(App& app);
// The same without the write-back, for readers that may not write: ids given on the way are
// not kept.
Result<Household> peek(const App& app);
// Writes back the ids the stored household lacks, so that every read after it, on any
// connection, answers the same ids: when the writer opens the books, and after a household came
// from elsewhere (a restored backup, a partner's sync). See fin_app::keep_ids.
Result<void> keep_ids(App& app);
// Upper-cases the state, checks, keeps the stored household's person ids, stores, and renews
// the names the cloud assistant masks. The caller's record is not changed.
Result<void> save(App& app, Household household);
// The setting holds a value, whatever its text.
Result<bool> is_saved(const App& app);
// The base household (as peek reads it) or an alternate plan's.
Result<Household> of_plan(const App& app, PlanRef plan);
Result<Household> viewed(const App& app);
Result<void> save_in(App& app, PlanRef plan, Household household);
Result<void> save_viewed(App& app, Household household);

// A household that is not saved, checked and turned into the engine's input with its picks;
// nothing is stored.
struct Preview {
  fin_plan::projection::PlanInput input;
  std::map<std::string, std::string> picks;
};
Result<Preview> preview(const App& app, Household household);

// Replaces the masked names with the trimmed names of the people of the base and of every
// alternate plan, each once, in order; an unreadable household leaves none. Never fails.
void refresh_ai_names(const App& app);

// The household's people's ids, for the owner lookup; none (logged) when it does not read.
std::vector<std::string> people_ids(const App& app);

// The viewed plan's household as the savings suggestion reads it.
Result<allocate::HouseholdFacts> plan_household(const App& app);

}  // namespace fin_app::household
