// fin_plan/scenario.hpp: a plan under the user's assumption picks. The picks are resolved on a
// copy of the plan (horizon, claiming age, the spending change folded into the spending, the
// glide path's returns), the copy is projected at the picked real return and simulated around
// it. Pure; the input is never changed.
#pragma once
#include <cstdint>

#include <tl/expected.hpp>

#include "fin_plan/compute.hpp"
#include "fin_plan/montecarlo.hpp"
#include "fin_plan/params.hpp"
#include "fin_plan/projection.hpp"

namespace fin_plan::scenario {

using params::Assumptions;
using params::ParamError;
using params::Picks;
using projection::PlanInput;

struct Resolved {
  PlanInput input;
  double real_return = 0;
  double volatility = 0;
  double spending_change = 0;
  std::int32_t horizon_age = 0;
  std::int32_t claim_age = 0;
};

struct ScenarioResult {
  projection::Projection projection;  // at the real return
  montecarlo::MonteCarloResult monte_carlo;
  double real_return = 0;
  double volatility = 0;
  double spending_change = 0;
  std::int32_t horizon_age = 0;
  std::int32_t claim_age = 0;
};

// Reads real_return, return_volatility, horizon_age, ss_claim_age and spending_change in that
// order (the first error is the answer), and applies them to a copy: the horizon, the claim age
// of every Social Security record when `apply_claim_age`, the glide path's return and
// volatility, and the spending moved to the middle of the remaining years by the change.
[[nodiscard]] tl::expected<Resolved, ParamError> resolve_with(const PlanInput& input,
                                                              const Assumptions& assumptions,
                                                              const Picks& picks,
                                                              bool apply_claim_age);
[[nodiscard]] tl::expected<Resolved, ParamError> resolve(const PlanInput& input,
                                                         const Assumptions& assumptions,
                                                         const Picks& picks);

// The resolved plan projected at the real return and simulated with `runs` trials from `seed`.
[[nodiscard]] tl::expected<ScenarioResult, ParamError> run_inner(
    const PlanInput& input, const Assumptions& assumptions, const Picks& picks, std::uint64_t runs,
    std::uint64_t seed, bool apply_claim_age, compute::Pool& pool = compute::Pool::shared());
[[nodiscard]] tl::expected<ScenarioResult, ParamError> run(
    const PlanInput& input, const Assumptions& assumptions, const Picks& picks, std::uint64_t runs,
    std::uint64_t seed, compute::Pool& pool = compute::Pool::shared());

}  // namespace fin_plan::scenario
