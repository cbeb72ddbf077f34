// fin_plan/futures.hpp: the simulated futures of a plan shown one by one: all of them ranked
// from worst to best and grouped by final balance, and any one told year by year with a short
// story of what happened in it. The same plan, picks, runs and seed always give the same
// futures, so a future's number names the same trial in the list and in its detail. Pure.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"
#include "fin_plan/compute.hpp"
#include "fin_plan/montecarlo.hpp"
#include "fin_plan/params.hpp"
#include "fin_plan/projection.hpp"

namespace fin_plan::futures {

struct Simulation {
  projection::PlanInput input;  // resolved
  montecarlo::MonteCarloResult monte_carlo;
  double real_return = 0;
  double volatility = 0;
  std::int32_t horizon_age = 0;
};

struct FutureSummary {
  std::uint64_t trial = 0;  // 1-based, in simulation order
  double percentile = 0;    // 0 to 100
  std::int64_t final_cents = 0;
  std::optional<std::int32_t> depleted_year;
  std::optional<std::int32_t> depleted_age;
  std::vector<std::int64_t> balances;
  double average_return = 0;
  double early_return = 0;  // of the first ten years
  double worst_return = 0;
  std::int32_t worst_year = 0;
  bool operator==(const FutureSummary&) const = default;
};

struct FutureGroup {
  std::string label;
  bool ran_out = false;
  std::int64_t from_cents = 0;
  std::int64_t to_cents = 0;
  std::vector<std::uint64_t> members;  // positions in the ranked list
  bool operator==(const FutureGroup&) const = default;
};

struct FuturesView {
  std::uint64_t runs = 0;
  std::uint64_t seed = 0;
  double success_rate = 0;
  double real_return = 0;
  double volatility = 0;
  std::int32_t horizon_age = 0;
  std::int32_t start_year = 0;
  std::int32_t start_age = 0;
  std::vector<FutureGroup> groups;
  std::vector<FutureSummary> futures;  // worst first
  std::uint64_t best = 0;
  std::uint64_t median = 0;
  std::uint64_t worst = 0;
  std::vector<montecarlo::AgeBin> depletion_ages;
  std::optional<std::int32_t> median_depletion_age;
  double typical_early_return = 0;
  bool operator==(const FuturesView&) const = default;
};

struct FutureYear {
  std::int32_t year = 0;
  std::int32_t age = 0;
  double market_return = 0;
  std::int64_t start_cents = 0;
  std::int64_t income_cents = 0;
  std::int64_t spending_cents = 0;
  std::int64_t taxes_cents = 0;
  std::int64_t withdrawals_cents = 0;
  std::int64_t end_cents = 0;
  bool short_of_money = false;  // JSON "short"
  bool operator==(const FutureYear&) const = default;
};

struct FutureDetail {
  FutureSummary summary;
  std::vector<FutureYear> rows;
  std::vector<std::string> story;
  bool operator==(const FutureDetail&) const = default;
};

fin_core::json::OrderedJson to_json(const FutureSummary& s);
fin_core::json::OrderedJson to_json(const FutureGroup& g);
fin_core::json::OrderedJson to_json(const FutureYear& y);
// {"summary","rows","story"}.
fin_core::json::OrderedJson to_json(const FutureDetail& d);
// Writes the view's members into `out` in order ("runs" ... "typicalEarlyReturn"), after
// whatever `out` holds already.
void write_members(const FuturesView& view, fin_core::json::OrderedJson& out);
fin_core::json::OrderedJson to_json(const FuturesView& view);

// "$1.2M", "$450K", "-$999": dollars in millions with one decimal, thousands or whole dollars,
// rounded to the nearest (ties to even).
std::string short_money(std::int64_t cents);
// "4.2%": the fraction × 100 with one decimal.
std::string percent_text(double fraction);

// The plan resolved with the default assumptions and `picks`, simulated with `runs` clamped to
// 100..2,000 from `seed`.
[[nodiscard]] tl::expected<Simulation, std::string> simulate(
    const projection::PlanInput& input, const params::Picks& picks, std::uint64_t runs,
    std::uint64_t seed, compute::Pool& pool = compute::Pool::shared());

// Trial indexes worst first: by depletion year (never running out counting as latest), then
// final balance, then trial index.
std::vector<std::size_t> order(const montecarlo::MonteCarloResult& result);

FutureSummary summary(const montecarlo::Trial& trial, std::uint64_t number, std::int32_t start_year,
                      double percentile);

[[nodiscard]] tl::expected<FuturesView, std::string> explore(
    const projection::PlanInput& input, const params::Picks& picks, std::uint64_t runs,
    std::uint64_t seed, compute::Pool& pool = compute::Pool::shared());

// Future `number` (1-based) of the same simulation; "There is no simulated future number {}."
// for 0 or a number above the count.
[[nodiscard]] tl::expected<FutureDetail, std::string> detail(
    const projection::PlanInput& input, const params::Picks& picks, std::uint64_t runs,
    std::uint64_t seed, std::uint64_t number, compute::Pool& pool = compute::Pool::shared());

}  // namespace fin_plan::futures
