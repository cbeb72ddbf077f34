// safespend.cpp: the safe-spending search.
#include "fin_plan/safespend.hpp"

#include "cents.hpp"
#include "fin_plan/scenario.hpp"
#include "json_numbers.hpp"

namespace fin_plan::safespend {

namespace {

// Searches for the highest spending whose simulated success rate still meets a target. safe_spend
// tests zero, then a ceiling, and only if the answer lies between them bisects in steps of kStep
// cents ($100). Each test is a full scenario run with the same seed, so only the spending changes,
// and the bisection relies on success not rising as spending does.
constexpr std::int64_t kStep = 10000;
// In cents, the ceiling for a plan with neither savings nor spending to derive one from.
constexpr std::int64_t kEmptyCeiling = 10000000;

}  // namespace

fin_core::json::OrderedJson to_json(const SafeSpendResult& r) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["target"] = finite_or_null(r.target);
  out["spendingCents"] = r.spending_cents;
  out["currentCents"] = r.current_cents;
  out["nothingSafe"] = r.nothing_safe;
  out["capped"] = r.capped;
  return out;
}

tl::expected<SafeSpendResult, params::ParamError> safe_spend(const projection::PlanInput& input,
                                                             const params::Assumptions& assumptions,
                                                             const params::Picks& picks,
                                                             std::uint64_t runs, std::uint64_t seed,
                                                             double target, compute::Pool& pool) {
  projection::PlanInput plan = input;
  const auto safe = [&](std::int64_t spending) -> tl::expected<bool, params::ParamError> {
    plan.spending = spending;
    const auto run = scenario::run_inner(plan, assumptions, picks, runs, seed, true, pool);
    if (!run) return tl::unexpected(run.error());
    return run->monte_carlo.success_rate >= target;
  };
  SafeSpendResult out;
  out.target = target;
  out.current_cents = input.spending;
  const auto at_zero = safe(0);
  if (!at_zero) return tl::unexpected(at_zero.error());
  if (!*at_zero) {
    out.nothing_safe = true;
    return out;
  }
  const std::int64_t savings =
      cents::add(cents::add(input.cash, input.taxable), cents::add(input.traditional, input.roth));
  // Savings of $1,000,000 and spending of $40,000 give the larger of $100,000 and $120,000.
  std::int64_t ceiling = std::max(savings / 10, cents::mul(3, input.spending));
  if (ceiling < 1) ceiling = kEmptyCeiling;
  const auto at_ceiling = safe(ceiling);
  if (!at_ceiling) return tl::unexpected(at_ceiling.error());
  if (*at_ceiling) {
    out.spending_cents = ceiling;
    // The ceiling itself passed, so the true limit may be higher.
    out.capped = true;
    return out;
  }
  std::int64_t low = 0;
  if (ceiling >= kStep) {
    // low has passed and high is taken to fail, since it is the first step above a ceiling that
    // failed. A ceiling of 12,000,000 cents gives high = 1201 and a first test at step 600.
    std::int64_t high = ceiling / kStep + 1;
    while (high - low > 1) {
      const std::int64_t mid = low + (high - low) / 2;
      const auto passes = safe(mid * kStep);
      if (!passes) return tl::unexpected(passes.error());
      if (*passes) {
        low = mid;
      } else {
        high = mid;
      }
    }
  }
  out.spending_cents = low * kStep;
  // Zero passed but no whole step did, so this too is reported as nothing safe.
  out.nothing_safe = low == 0;
  return out;
}

}  // namespace fin_plan::safespend
