// fin_plan/family.hpp: the family figures of the planning input: the federal child tax credit
// and the yearly cost of the children (childcare and college, less the credit). Pure.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "fin_plan/projection.hpp"
#include "fin_plan/tax/federal.hpp"

namespace fin_plan::family {

// 2,200 dollars a child, less 50 dollars for every started 1,000 dollars of income over 400,000
// dollars (joint) or 200,000 dollars (the other statuses); never below 0.
std::int64_t child_tax_credit(tax::federal::FilingStatus status, std::int64_t income,
                              std::uint32_t children);

struct Child {
  std::int64_t childcare = 0;  // a year, at ages 0 to 12
  std::int64_t college = 0;    // a year, in the college years
  std::int32_t birth_year = 0;
  std::int32_t college_age = 18;
  std::int32_t college_years = 4;
  bool operator==(const Child&) const = default;
};

// One dated cost for each year from `first` to `last` whose total is not 0: the children's
// childcare and college, less the child tax credit of the children aged 0 to 16 on the income of
// the streams paying that year (so a year can cost less than nothing).
std::vector<projection::OneTimeCost> yearly_costs(
    std::span<const Child> children, tax::federal::FilingStatus status, std::int32_t first,
    std::int32_t last, std::span<const projection::IncomeStream> streams);

}  // namespace fin_plan::family
