// quarterly_estimate.cpp: the quarterly estimated tax over the books, the household and the
// recorded payments.
#include "fin_app/app.hpp"
#include "fin_app/business/est_payments.hpp"
#include "fin_app/business/prior_year_tax.hpp"
#include "fin_app/business/schedule_c.hpp"
#include "fin_app/business/withholding.hpp"
#include "fin_app/household/household_app.hpp"

namespace fin_app::schedule_c {

namespace q = fin_plan::quarterly;

namespace {

// What the wages' withholding covers; a failing check only leaves it unknown.
std::optional<std::int64_t> withheld(const App& app, std::int32_t year) {
  auto checked = withholding::check_for(app, year);
  if (!checked) return std::nullopt;
  return fin_plan::withholding::withheld_federal(std::move(*checked));
}

}  // namespace

// Gathers each input in turn, then hands the whole set to the engine in one call. A household,
// filing, report or payments failure ends the estimate with that error, while a failed withholding
// check only leaves its field empty.
Result<q::QuarterlyEstimate> quarterly_estimate(const App& app) {
  const auto today = app.today();
  // This one year drives the Schedule C report, the recorded payments and the withholding check,
  // so profit, paid tax and withheld tax cover the same period. Taking the year from the calendar
  // in one of them could mix two tax years.
  const auto tax_year = q::tax_year_on(today);
  MARLOW_ASSIGN_OR_RETURN(const auto household, household::peek(app));
  const auto filing = fin_plan::wage_streams::filing_of(household.filing);
  // The engine takes a filing status it knows, so a household whose filing does not convert stops
  // here, before the books are read.
  if (!filing) return fail(filing.error());
  MARLOW_ASSIGN_OR_RETURN(const auto report, schedule_c::report(app, tax_year.year));
  MARLOW_ASSIGN_OR_RETURN(const auto paid, est_payments::paid_for_year(app, tax_year.year));
  const auto streams = withholding::income_streams(household);
  q::Inputs in{.today = today,
               .filing = *filing,
               .state = household.state,
               .people = household.people.size(),
               .streams = streams,
               .profit_so_far = report.net_profit_cents,
               .paid_federal_cents = paid.federal_cents,
               .paid_state_cents = paid.state_cents,
               .withheld_by_check = withheld(app, tax_year.year),
               .prior = prior_year_tax::read(app)};
  auto estimate = q::estimate(in);
  if (!estimate) return fail(std::move(estimate.error()));
  return std::move(*estimate);
}

}  // namespace fin_app::schedule_c
