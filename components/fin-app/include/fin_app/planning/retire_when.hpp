// fin_app/planning/retire_when.hpp: the earliest retirement age of the first person at which the
// plan reaches a target chance of success. Runs the engine on the copy it is given, without the
// lock.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "fin_app/household/household.hpp"

namespace fin_app::retire_when {

struct Try {
  std::int32_t age = 0;
  double success_rate = 0;
};
struct RetireWhen {
  double target = 0;
  std::optional<std::int32_t> age;
  std::int32_t current_age = 0;  // the planned retirement age
  std::vector<Try> tries;
};
fin_core::json::OrderedJson to_json(const RetireWhen& r);

// Ages from today's (at least 30) to 75, stopping at the first that reaches the target, which
// is held to 0.5..0.99.
[[nodiscard]] tl::expected<RetireWhen, std::string> scan(const household::Household& household,
                                                         fin_core::day::Day today,
                                                         std::uint64_t runs, double target);

}  // namespace fin_app::retire_when
