// family.cpp: the child tax credit.
#include "fin_plan/family.hpp"

#include <algorithm>

namespace fin_plan::family {

namespace {

constexpr std::int64_t kPerChild = 220000;
constexpr std::int64_t kCutPerStep = 5000;
constexpr std::int64_t kStep = 100000;
constexpr std::int64_t kLimitJoint = 40000000;
constexpr std::int64_t kLimit = 20000000;

}  // namespace

std::int64_t child_tax_credit(tax::federal::FilingStatus status, std::int64_t income,
                              std::uint32_t children) {
  const std::int64_t limit =
      status == tax::federal::FilingStatus::MarriedJoint ? kLimitJoint : kLimit;
  // Subtracted only when above the limit, so a very negative income cannot overflow.
  const std::int64_t excess = income > limit ? income - limit : 0;
  const std::int64_t steps = excess / kStep + (excess % kStep != 0 ? 1 : 0);
  return std::max<std::int64_t>(
      0, static_cast<std::int64_t>(children) * kPerChild - steps * kCutPerStep);
}

}  // namespace fin_plan::family
