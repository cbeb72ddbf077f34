// estimate.cpp: the quick tax estimate and its JSON forms.
#include "fin_plan/estimate.hpp"

#include "fin_plan/tax/amounts.hpp"
#include "fin_plan/tax/state.hpp"
#include "json_numbers.hpp"

namespace fin_plan::estimate {

using fin_core::json::OrderedJson;
using tax::federal::FederalTaxYear;
using tax::state::StateTaxYear;

// Reads a tax request from JSON, works out one year's federal, state and FICA tax on wages alone,
// and writes the result back as JSON. Errors travel as text: parsing stops at the first bad field,
// and the calculation refuses out-of-range wages or an unknown state. Federal tax has to be
// computed before state tax, which starts from the federal AGI.
tl::expected<TaxRequest, std::string> tax_request_from_json(const fin_core::json::Json& value) {
  auto r = fin_core::json::Record::from(value, {"wagesCents", "filing", "state"});
  if (!r) return tl::unexpected(r.error());
  auto wages = r->i64("wagesCents");
  if (!wages) return tl::unexpected(wages.error());
  auto filing_value = r->value("filing");
  if (!filing_value) return tl::unexpected(filing_value.error());
  auto filing = tax::federal::filing_from_json(*filing_value);
  if (!filing) return tl::unexpected(filing.error());
  auto state = r->str("state");
  if (!state) return tl::unexpected(state.error());
  return TaxRequest{*wages, *filing, std::move(*state)};
}

OrderedJson to_json(const TaxEstimate& e) {
  OrderedJson out = OrderedJson::object();
  out["federalCents"] = e.federal_cents;
  out["stateCents"] = e.state_cents;
  out["ficaCents"] = e.fica_cents;
  out["totalCents"] = e.total_cents;
  out["effectiveRate"] = finite_or_null(e.effective_rate);
  out["marginalRate"] = finite_or_null(e.marginal_rate);
  out["stateIsEstimate"] = e.state_is_estimate;
  return out;
}

tl::expected<TaxEstimate, std::string> estimate(const TaxRequest& request) {
  if (!tax::amount_in_range(request.wages_cents)) return tl::unexpected(tax::amount_too_large());
  const FederalTaxYear& federal = FederalTaxYear::y2026();
  const StateTaxYear& states = StateTaxYear::y2026();
  tax::federal::FederalIncome income;
  income.ordinary = request.wages_cents;
  const tax::federal::FederalTax fed = federal.income_tax(request.filing, income);
  // Takes fed.agi rather than the wages, so it must follow income_tax.
  const auto state = states.tax_and_taxable(request.state, request.filing, fed.agi, 0);
  if (!state) return tl::unexpected("unknown state " + request.state);
  TaxEstimate out;
  out.federal_cents = fed.total;
  out.state_cents = state->tax;
  // Charged on the full wages, not on the AGI.
  out.fica_cents = federal.fica_for_wages(request.filing, request.wages_cents);
  out.total_cents = out.federal_cents + out.state_cents + out.fica_cents;
  // Zero wages would divide by zero, so the rate is 0 there. A total of 2,500,000 cents on wages
  // of 10,000,000 gives 0.25.
  out.effective_rate = request.wages_cents == 0 ? 0.0
                                                : static_cast<double>(out.total_cents) /
                                                      static_cast<double>(request.wages_cents);
  // Federal only: state tax and FICA on the next dollar are not added in.
  out.marginal_rate = fed.marginal_rate;
  // The dereference relies on the unknown-state return above.
  out.state_is_estimate = states.rules(request.state)->approximate;
  return out;
}

}  // namespace fin_plan::estimate
