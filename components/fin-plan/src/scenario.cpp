// scenario.cpp: resolving the picks and the scenario run.
#include "fin_plan/scenario.hpp"

#include <cmath>

#include "cents.hpp"

namespace fin_plan::scenario {

namespace {

// Resolves the picked assumptions into a concrete plan, then runs that plan as a constant-return
// projection and as a Monte Carlo simulation. resolve_with does the lookups and edits a copy of
// the input; run_inner gives that one copy to both engines, so they agree on ages and spending.
// resolve and run are the same steps with the picked claiming age always applied. Picked ages
// arrive as doubles and are rounded here to whole years.
std::int32_t whole(double value) {
  return cents::year32(cents::round(value));
}

}  // namespace

tl::expected<Resolved, ParamError> resolve_with(const PlanInput& input,
                                                const Assumptions& assumptions, const Picks& picks,
                                                bool apply_claim_age) {
  // All five values are looked up before anything is built, and the first that fails is the error
  // returned.
  const auto real_return = assumptions.value("real_return", picks);
  if (!real_return) return tl::unexpected(real_return.error());
  const auto volatility = assumptions.value("return_volatility", picks);
  if (!volatility) return tl::unexpected(volatility.error());
  const auto horizon = assumptions.value("horizon_age", picks);
  if (!horizon) return tl::unexpected(horizon.error());
  const auto claim = assumptions.value("ss_claim_age", picks);
  if (!claim) return tl::unexpected(claim.error());
  const auto change = assumptions.value("spending_change", picks);
  if (!change) return tl::unexpected(change.error());

  Resolved out;
  out.input = input;
  out.real_return = *real_return;
  out.volatility = *volatility;
  out.spending_change = *change;
  out.horizon_age = whole(*horizon);
  out.claim_age = whole(*claim);
  PlanInput& plan = out.input;
  plan.horizon_age = out.horizon_age;
  // The glide path holds its own return and volatility, which must match the picked ones.
  if (plan.glide) {
    plan.glide->plan_return = out.real_return;
    plan.glide->plan_volatility = out.volatility;
  }
  // When this is skipped, the records keep their own claiming ages although out.claim_age still
  // reports the pick. ss::explore needs that to test one age after another.
  if (apply_claim_age) {
    for (auto& record : plan.social_security) record.claim_age = out.claim_age;
  }
  const std::int64_t age =
      plan.people.empty() ? 50 : projection::age_at_year_end(plan.people[0], plan.start_year);
  const double left = static_cast<double>(static_cast<std::int64_t>(out.horizon_age) - age);
  // A yearly spending change is folded into one flat amount, taken at the midpoint of the years
  // left. At 65 with a horizon of 95 and a change of -1%, the factor is 0.99^15, about 0.86. With
  // less than two years left, or a horizon already passed, the exponent is held at 0.5.
  const double exponent = left < 2 ? 0.5 : 0.5 * left;
  plan.spending = cents::round(std::pow(1 + out.spending_change, exponent) *
                               static_cast<double>(plan.spending));
  return out;
}

tl::expected<Resolved, ParamError> resolve(const PlanInput& input, const Assumptions& assumptions,
                                           const Picks& picks) {
  return resolve_with(input, assumptions, picks, true);
}

tl::expected<ScenarioResult, ParamError> run_inner(const PlanInput& input,
                                                   const Assumptions& assumptions,
                                                   const Picks& picks, std::uint64_t runs,
                                                   std::uint64_t seed, bool apply_claim_age,
                                                   compute::Pool& pool) {
  auto resolved = resolve_with(input, assumptions, picks, apply_claim_age);
  // Resolving is the only step here that returns an error.
  if (!resolved) return tl::unexpected(resolved.error());
  ScenarioResult out;
  out.projection = projection::project_constant(resolved->input, resolved->real_return);
  out.monte_carlo = montecarlo::run(resolved->input, runs, seed, resolved->real_return,
                                    resolved->volatility, pool);
  out.real_return = resolved->real_return;
  out.volatility = resolved->volatility;
  out.spending_change = resolved->spending_change;
  out.horizon_age = resolved->horizon_age;
  out.claim_age = resolved->claim_age;
  return out;
}

tl::expected<ScenarioResult, ParamError> run(const PlanInput& input, const Assumptions& assumptions,
                                             const Picks& picks, std::uint64_t runs,
                                             std::uint64_t seed, compute::Pool& pool) {
  return run_inner(input, assumptions, picks, runs, seed, true, pool);
}

}  // namespace fin_plan::scenario
