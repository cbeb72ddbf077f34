// fin_app/goals/survivor.hpp: the survivor outlook: the viewed plan run with both partners living
// and with each of the first two dying at the survivor settings' age, with the survivor's year
// after the death and the life insurance that would keep the money lasting.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_app/household/household.hpp"
#include "fin_core/day.hpp"
#include "fin_core/json.hpp"
#include "fin_plan/params.hpp"
#include "fin_plan/projection.hpp"

namespace fin_app {
class App;
}

namespace fin_app::survivor {

using household::SurvivorRow;

inline constexpr std::uint64_t kRuns = 300;

struct SurvivorYear {
  std::int32_t year = 0;
  std::int32_t age = 0;
  std::int64_t social_security_cents = 0;
  std::int64_t spending_cents = 0;
  std::int64_t taxes_cents = 0;
  std::int64_t balance_cents = 0;  // the runs' median
};

struct SurvivorCase {
  std::string key;  // "both", "dies-0", "dies-1"
  std::string label;
  std::optional<std::uint64_t> dies;
  std::optional<std::int32_t> death_year;
  std::optional<std::int32_t> death_age;
  std::optional<std::string> survivor;
  double success_rate = 0;
  std::optional<std::int32_t> depleted_year;
  std::int64_t final_cents = 0;
  std::int64_t social_security_after_cents = 0;
  std::int64_t spending_after_cents = 0;
  std::int64_t taxes_after_cents = 0;
  std::string filing_after;
  std::int64_t insurance_needed_cents = 0;
  std::vector<SurvivorYear> years;
};

struct SurvivorOutlook {
  SurvivorRow settings;  // effective: the four optional members set
  std::vector<std::string> assumed;
  bool assumed_partner = false;
  std::vector<std::string> partners;
  bool in_plan = false;
  std::vector<SurvivorCase> cases;
};

fin_core::json::OrderedJson to_json(const SurvivorYear& year);
fin_core::json::OrderedJson to_json(const SurvivorCase& one);
fin_core::json::OrderedJson to_json(const SurvivorOutlook& outlook);

struct Effective {
  SurvivorRow row;
  std::vector<std::string> assumed;  // keys whose default was taken, in member order
};
// The settings with each unset optional member at its default.
Effective effective(const std::optional<SurvivorRow>& settings);

// The money-lasts test of the insurance search: true when `input` projected at `real_return`,
// its survivor payout raised by `extra_dollars`, never runs out of money.
bool insurance_needed(const fin_plan::projection::PlanInput& input, std::int64_t extra_dollars,
                      double real_return);

// Pure: works on a copy of `household`.
Result<SurvivorOutlook> outlook(const household::Household& household,
                                const fin_plan::params::Picks& picks, fin_core::day::Day today);

// The viewed plan's outlook, today being the application clock's.
Result<SurvivorOutlook> survivor_outlook(const App& app);
// Stores the settings (none removes them) in the viewed plan's household, then its outlook.
Result<SurvivorOutlook> save_survivor(App& app, std::optional<SurvivorRow> row);

}  // namespace fin_app::survivor
