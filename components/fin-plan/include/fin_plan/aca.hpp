// fin_plan/aca.hpp: the marketplace premium credit: the benchmark premium of the people who need
// cover, rated by age, the household's expected contribution under the 2026 bands, the credit
// and the net cost. Pure.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"

namespace fin_plan::aca {

// The poverty line of the premium credit for `people` (1 to 20 here), in cents a year.
inline constexpr std::int64_t poverty_line(std::int64_t people) {
  return 1'015'000 + 550'000 * people;
}

// The largest household the estimate takes.
inline constexpr std::int64_t kMostPeople = 20;

struct AcaEstimate {
  std::int64_t benchmark_cents = 0;  // a year, for everyone who needs cover
  double fpl_percent = 0;            // rounded to one decimal
  std::int64_t expected_cents = 0;   // at most the benchmark
  std::int64_t credit_cents = 0;
  std::int64_t net_cents = 0;
  std::int64_t net_per_person_cents = 0;
  std::int64_t cliff_cents = 0;  // 400% of the poverty line
  bool medicaid_likely = false;  // below 138% before rounding
  bool operator==(const AcaEstimate&) const = default;
};

// {"benchmarkCents","fplPercent","expectedCents","creditCents","netCents","netPerPersonCents",
// "cliffCents","medicaidLikely"}.
fin_core::json::OrderedJson to_json(const AcaEstimate& estimate);

// `benchmark_monthly_cents` is the premium quoted for a 40-year-old. The poverty line counts the
// larger of the number of ages and `household_size`. Fails, testing in this order, with "Add at
// least one person who needs cover.", "Income and premium must be positive." (a negative income
// or a benchmark below 1 cent), "Add at most 20 people who need cover." (more than 20 ages),
// "Household size should be between 1 and 20." and "That amount is too large." (a benchmark
// total beyond 64 bits).
[[nodiscard]] tl::expected<AcaEstimate, std::string> estimate(std::span<const std::int32_t> ages,
                                                              std::int64_t household_size,
                                                              std::int64_t income_cents,
                                                              std::int64_t benchmark_monthly_cents);

}  // namespace fin_plan::aca
