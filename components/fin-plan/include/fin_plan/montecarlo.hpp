// fin_plan/montecarlo.hpp: how often a plan lasts under uncertain markets. One projection per
// simulated future (a trial), each with its own path of yearly real returns, summarised as the
// share that never ran out, the spread of final balances, the spread of every year's balance,
// the ages at which money ran out and a ten-bar histogram; every trial is kept.
//
// Pure and synchronous: the same arguments give the same result bit for bit, whatever the number
// of threads. Every path is drawn first, trial after trial from the one generator; the
// projections then run on the compute pool and are gathered by trial index.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "fin_plan/compute.hpp"
#include "fin_plan/projection.hpp"
#include "fin_plan/rng.hpp"

namespace fin_plan::montecarlo {

using projection::PlanInput;

struct Trial {
  std::vector<double> returns;         // one real return per year, year index 0 first
  std::vector<std::int64_t> balances;  // each row's end balance
  std::optional<std::int32_t> depleted_year;
  std::optional<std::int32_t> depleted_age;
  std::int64_t final_balance = 0;
  bool operator==(const Trial&) const = default;
};

struct Band {
  std::int64_t p10 = 0;
  std::int64_t p50 = 0;
  std::int64_t p90 = 0;
  std::int32_t year = 0;
  bool operator==(const Band&) const = default;
};

struct AgeBin {
  std::int32_t age = 0;
  std::uint64_t count = 0;
  bool operator==(const AgeBin&) const = default;
};

struct HistogramBin {
  std::int64_t from = 0;
  std::int64_t to = 0;
  std::uint64_t count = 0;
  bool operator==(const HistogramBin&) const = default;
};

struct MonteCarloResult {
  std::vector<Band> bands;                    // one per projected year
  std::vector<HistogramBin> histogram;        // exactly 10, lowest first
  std::vector<Trial> trials;                  // in simulation order
  std::vector<AgeBin> age_bins;               // empty when none ran out
  std::optional<std::int32_t> depleted_year;  // median year of those that ran out
  std::uint64_t runs = 0;
  double success_rate = 0;
  std::int64_t p10 = 0;
  std::int64_t p50 = 0;
  std::int64_t p90 = 0;
  bool operator==(const MonteCarloResult&) const = default;
};

// The value at index round((n − 1) × q) of `sorted` (ascending, not empty), halves away from
// zero.
std::int64_t percentile(std::span<const std::int64_t> sorted, double q);

// The ten bars of final balances: top = the largest (1 when below 2); a final f lands in bar
// min(⌊10 × max(f, 0) / (top + 1)⌋, 9); bar i spans (top × i) / 10 to (top × (i + 1)) / 10.
std::vector<HistogramBin> histogram(std::span<const std::int64_t> finals);

// One bin for every age from the smallest to the largest given, with its count.
std::vector<AgeBin> age_bins(std::span<const std::int32_t> ages);

// The length of every path: max(horizon − the first person's age on 31 December of the start
// year, 0) + 1; 1 for a plan without people.
std::size_t path_years(const PlanInput& plan);

// Draws one trial's path of `years` returns from the call's generator.
using PathSource = std::function<std::vector<double>(rng::ChaCha8&, std::size_t years)>;

// The shared trial loop and summary. `runs` below 1 counts as 1.
MonteCarloResult run_with(const PlanInput& plan, std::uint64_t runs, std::uint64_t seed,
                          const PathSource& source, compute::Pool& pool = compute::Pool::shared());

// Normal returns max(mean + volatility × z, −0.95). A volatility below 0 or not a number counts
// as 0, an infinite one as the largest finite double; `runs` below 1 counts as 1.
MonteCarloResult run(const PlanInput& plan, std::uint64_t runs, std::uint64_t seed, double mean,
                     double volatility, compute::Pool& pool = compute::Pool::shared());

// Paths stitched from blocks of `block` consecutive entries of `history` (each floored at
// −0.95), a block's start drawn uniformly and wrapping around; block 0 counts as 1 and a block
// longer than the history as the whole history. An empty history gives paths of 0.
MonteCarloResult run_bootstrap(const PlanInput& plan, std::span<const double> history,
                               std::size_t block, std::uint64_t runs, std::uint64_t seed,
                               compute::Pool& pool = compute::Pool::shared());

// The projection with year index i taking returns[min(i, size − 1)], 0 for an empty list.
projection::Projection replay(const PlanInput& plan, std::span<const double> returns);

}  // namespace fin_plan::montecarlo
