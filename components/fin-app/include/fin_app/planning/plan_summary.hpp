// fin_app/planning/plan_summary.hpp: one plan result in one sentence with a tone. Pure.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "fin_app/app_error.hpp"
#include "fin_app/household/household.hpp"
#include "fin_core/day.hpp"
#include "fin_plan/quickplan.hpp"

namespace fin_app::plan_summary {

struct PlanSummary {
  std::string sentence;
  std::string tone;  // "good", "ok" or "bad"
  double success_rate = 0;
  std::int32_t horizon_age = 0;
  std::int64_t monthly_spending_cents = 0;
  std::optional<std::int32_t> retire_age;  // while the first person still works
  bool example = false;
};
fin_core::json::OrderedJson to_json(const PlanSummary& s);

// The monthly amount as the sentence writes it: whole dollars below $999.50, else to the
// nearest hundred; no sign.
std::string monthly_money(std::int64_t monthly_cents);
// "a" or "an" before the percent.
std::string_view article(std::int64_t percent);

Result<PlanSummary> summarize(const household::Household& household,
                              const fin_plan::quickplan::QuickPlanResult& result,
                              fin_core::day::Day today, bool example);

}  // namespace fin_app::plan_summary
