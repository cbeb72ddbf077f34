// fin_plan/stress.hpp: the plan under five fixed return paths around retirement (steady, a crash
// the year work ends, two bad years, a lost decade, lower returns throughout), each lasting or
// running out. Pure.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"
#include "fin_plan/params.hpp"
#include "fin_plan/projection.hpp"

namespace fin_plan::stress {

struct StressRow {
  std::string key;
  std::string name;
  std::string what;
  bool succeeded = false;
  std::optional<std::int32_t> depleted_year;
  std::int64_t final_cents = 0;
  bool operator==(const StressRow&) const = default;
};

struct StressResult {
  std::int32_t retire_year = 0;
  double base_return = 0;
  std::vector<StressRow> rows;
  bool operator==(const StressResult&) const = default;
};

// {"key","name","what","succeeded","depletedYear","finalCents"}.
fin_core::json::OrderedJson to_json(const StressRow& row);
// {"retireYear","baseReturn","rows"}.
fin_core::json::OrderedJson to_json(const StressResult& result);

// The year after the last year of pay for work (streams that are no pension and not
// "not earned"), not before the start year.
std::int32_t retirement_year(const projection::PlanInput& input);

// The plan resolved with the default assumptions and `picks`, projected along each path.
[[nodiscard]] tl::expected<StressResult, std::string> run(const projection::PlanInput& input,
                                                          const params::Picks& picks);

}  // namespace fin_plan::stress
