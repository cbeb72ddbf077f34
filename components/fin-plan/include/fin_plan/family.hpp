// fin_plan/family.hpp: the family figures of the planning input; here the federal child tax
// credit. Pure.
#pragma once
#include <cstdint>

#include "fin_plan/tax/federal.hpp"

namespace fin_plan::family {

// 2,200 dollars a child, less 50 dollars for every started 1,000 dollars of income over 400,000
// dollars (joint) or 200,000 dollars (the other statuses); never below 0.
std::int64_t child_tax_credit(tax::federal::FilingStatus status, std::int64_t income,
                              std::uint32_t children);

}  // namespace fin_plan::family
