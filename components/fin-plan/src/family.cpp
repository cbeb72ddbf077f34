// family.cpp: the child tax credit and the children's yearly costs.
#include "fin_plan/family.hpp"

#include <algorithm>

#include "cents.hpp"

namespace fin_plan::family {

namespace {

// Turns a list of children into one net cost per calendar year: childcare plus college, less a
// child tax credit that shrinks as income rises. The credit depends on the income streams active
// in that year, so it is worked out afresh for each year. All amounts are in cents.
constexpr std::int64_t kPerChild = 220000;
constexpr std::int64_t kCutPerStep = 5000;
constexpr std::int64_t kStep = 100000;
constexpr std::int64_t kLimitJoint = 40000000;
constexpr std::int64_t kLimit = 20000000;

}  // namespace

// A started step counts as a whole one. For a joint filer with one child and income 40,150,000,
// the excess of 150,000 makes 2 steps, so the credit is 220,000 - 10,000 = 210,000. It stops at 0.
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

std::vector<projection::OneTimeCost> yearly_costs(
    std::span<const Child> children, tax::federal::FilingStatus status, std::int32_t first,
    std::int32_t last, std::span<const projection::IncomeStream> streams) {
  std::vector<projection::OneTimeCost> out;
  if (children.empty()) return out;
  // A 64-bit year lets the loop end even when last is the largest 32-bit value.
  for (std::int64_t y = first; y <= last; ++y) {
    std::int64_t total = 0;
    std::uint32_t eligible = 0;
    for (const Child& c : children) {
      const std::int64_t age = y - c.birth_year;
      if (age >= 0 && age <= 12) total = cents::add(total, c.childcare);
      // The end is exclusive: college_age 18 with 4 years covers ages 18 to 21.
      if (age >= c.college_age &&
          age < static_cast<std::int64_t>(c.college_age) + c.college_years) {
        total = cents::add(total, c.college);
      }
      if (age >= 0 && age <= 16) ++eligible;
    }
    if (eligible > 0) {
      std::int64_t income = 0;
      for (const projection::IncomeStream& s : streams) {
        if (s.first_year <= y && y <= s.last_year) income = cents::add(income, s.amount);
      }
      total = cents::sub(total, child_tax_credit(status, income, eligible));
    }
    // A credit larger than the costs leaves a negative entry, which is kept; only an exact zero is
    // dropped.
    if (total != 0) out.push_back({total, static_cast<std::int32_t>(y)});
  }
  return out;
}

}  // namespace fin_plan::family
