// futures.cpp: see futures.hpp.
#include "fin_app/planning/futures.hpp"
#include "fin_app/planning/plans.hpp"

namespace fin_app::futures {

// Runs the plan simulation for a prepared input and shapes the result for output. `explore`
// produces the whole view and `detail` a single trial, both filling in the same default run count
// and seed. The JSON carries those defaults beside the view's own members, in one flat object.
fin_core::json::OrderedJson to_json(const SimulatedFutures& f) {
  fin_core::json::OrderedJson out;
  out["example"] = f.example;
  out["defaultRuns"] = kDefaultRuns;
  out["defaultSeed"] = kDefaultSeed;
  fin_plan::futures::write_members(f.view, out);
  return out;
}

tl::expected<SimulatedFutures, std::string> explore(const plans::FuturesInput& input,
                                                    std::optional<std::uint64_t> runs,
                                                    std::optional<std::uint64_t> seed) {
  MARLOW_ASSIGN_OR_RETURN(auto view, fin_plan::futures::explore(input.pair.input, input.pair.picks,
                                                                runs.value_or(kDefaultRuns),
                                                                seed.value_or(kDefaultSeed)));
  // The example flag travels with the result, since the view is built from the pair alone.
  return SimulatedFutures{input.example, std::move(view)};
}

// A caller that gave `explore` its own runs or seed has to repeat them here, or the trial is taken
// from the default set.
tl::expected<fin_plan::futures::FutureDetail, std::string> detail(const plans::FuturesInput& input,
                                                                  std::optional<std::uint64_t> runs,
                                                                  std::optional<std::uint64_t> seed,
                                                                  std::uint64_t trial) {
  return fin_plan::futures::detail(input.pair.input, input.pair.picks, runs.value_or(kDefaultRuns),
                                   seed.value_or(kDefaultSeed), trial);
}

}  // namespace fin_app::futures
