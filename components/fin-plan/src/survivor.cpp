// survivor.cpp: the survivor benefit.
#include "fin_plan/survivor.hpp"

#include <algorithm>

#include "cents.hpp"
#include "fin_plan/projection.hpp"

namespace fin_plan::survivor {

namespace {

// Full retirement age in months of a survivor's own benefit, by birth year.
std::int64_t survivor_full_months(std::int64_t birth_year) {
  // The three branches meet without a gap: 1956 gives 792 months, 1957 gives 2 * 1957 - 3120 =
  // 794, 1961 gives 802 and 1962 gives 804.
  if (birth_year < 1957) return 792;
  if (birth_year <= 1961) return 2 * birth_year - 3120;
  return 804;
}

}  // namespace

// Works in two stages: first the amount the deceased's record supports, then a reduction for the
// survivor's own claiming age. Ages come in years and are compared in months.
std::int64_t survivor_benefit(std::int64_t benefit, std::int32_t deceased_birth,
                              std::int32_t deceased_claim, std::int32_t death_age,
                              std::int32_t survivor_birth, std::int32_t survivor_claim) {
  const std::int64_t full = projection::full_retirement_months(deceased_birth);
  std::int64_t base = 0;
  // Death before claiming: up to full retirement age the benefit stands unreduced, after it the
  // claim factor at the death age applies, counted to 70 at most.
  if (death_age < deceased_claim) {
    base = 12 * static_cast<std::int64_t>(death_age) <= full
               ? benefit
               : cents::round(projection::claim_factor(deceased_birth, std::min(death_age, 70)) *
                              static_cast<double>(benefit));
  } else {
    const std::int64_t own = cents::round(projection::claim_factor(deceased_birth, deceased_claim) *
                                          static_cast<double>(benefit));
    // Where early claiming cut the deceased's amount, it is floored at 82.5% of the benefit: with
    // 200000 and an own amount of 140000 the base is 165000.
    base = own >= benefit ? own : std::max(own, cents::round(0.825 * static_cast<double>(benefit)));
  }
  const std::int64_t survivor_full = survivor_full_months(survivor_birth);
  const std::int64_t claim_months = 12 * static_cast<std::int64_t>(std::max(survivor_claim, 60));
  // Rises in a straight line from 0.715 at 720 months to 1 at the survivor's full age, and the min
  // stops it there. With a full age of 804, claiming at 62 gives 24 * 0.285 / 84 + 0.715, about
  // 0.796. The divisor is at least 72, so it cannot be zero.
  const double factor = static_cast<double>(std::min(claim_months, survivor_full) - 720) * 0.285 /
                            static_cast<double>(survivor_full - 720) +
                        0.715;
  return cents::round(factor * static_cast<double>(base));
}

}  // namespace fin_plan::survivor
