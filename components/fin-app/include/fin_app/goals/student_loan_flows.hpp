// fin_app/goals/student_loan_flows.hpp: what the household's student loans bring into a plan.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "fin_app/household/household.hpp"
#include "fin_plan/projection.hpp"
#include "fin_plan/student_loan.hpp"

namespace fin_app::student_loans {

// The borrower's income, family size and dependants in `year`, over the plan's streams.
fin_plan::student_loan::BorrowerYear income_for(
    const household::Household& household, std::size_t borrower,
    std::span<const fin_plan::projection::IncomeStream> streams, std::int32_t year);

struct PlanFlows {
  std::vector<fin_plan::projection::OneTimeCost> costs;
  std::vector<fin_plan::projection::IncomeStream> streams;  // taxable forgiveness
};
// Every loan simulated over the years: its payments as dated costs (less what spending already
// holds), and each taxable forgiveness as one year's income with a cost of the same amount.
PlanFlows plan_flows(const household::Household& household,
                     std::span<const fin_plan::projection::IncomeStream> streams,
                     std::int32_t first_year, std::int32_t last_year);

}  // namespace fin_app::student_loans
