// fin_plan/milestones.hpp: the dated events of a plan's average-return projection: work ends,
// savings pass a million dollars, financial independence and coast FI, Social Security,
// Medicare and required withdrawals begin, savings run out. Pure.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fin_core/json.hpp"
#include "fin_plan/projection.hpp"

namespace fin_plan::milestones {

struct Milestone {
  std::string key;
  std::string label;
  std::int32_t year = 0;
  std::int32_t age = 0;
  bool operator==(const Milestone&) const = default;
};

// {"key","label","year","age"}.
fin_core::json::OrderedJson to_json(const Milestone& m);

// The milestones found in `projection`, ordered by (year, key). `input` gives the spending the
// independence tests use, as the caller passed it; `real_return` grows balances for coast FI.
std::vector<Milestone> find(const projection::PlanInput& input,
                            const projection::Projection& projection, double real_return);

}  // namespace fin_plan::milestones
