// fin_app/planning/futures.hpp: the viewed plan's simulated futures with the page's defaults. Pure:
// runs on copies, without the lock.
#pragma once
#include <cstdint>
#include <optional>

#include "fin_app/planning/plans.hpp"
#include "fin_plan/futures.hpp"

namespace fin_app::futures {

inline constexpr std::uint64_t kDefaultRuns = 500;
inline constexpr std::uint64_t kDefaultSeed = 20260101;

struct SimulatedFutures {
  bool example = false;
  fin_plan::futures::FuturesView view;
};
// {"example","defaultRuns","defaultSeed", then the view's members}.
fin_core::json::OrderedJson to_json(const SimulatedFutures& f);

[[nodiscard]] tl::expected<SimulatedFutures, std::string> explore(
    const plans::FuturesInput& input, std::optional<std::uint64_t> runs,
    std::optional<std::uint64_t> seed);
[[nodiscard]] tl::expected<fin_plan::futures::FutureDetail, std::string> detail(
    const plans::FuturesInput& input, std::optional<std::uint64_t> runs,
    std::optional<std::uint64_t> seed, std::uint64_t trial);

}  // namespace fin_app::futures
