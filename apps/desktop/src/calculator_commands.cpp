// calculator_commands.cpp: the stand-alone calculators: long-term care costs, the premium credit,
// gain harvesting, restricted stock and stock purchases, rent or buy, giving bunching and early
// IRA payments. Pure calculations on their arguments and the built-in tables: they take neither
// the books nor their lock, and pass the calculators' records and messages on unchanged.
#include "commands.hpp"
#include "fin_plan/care_costs.hpp"

namespace marlow_desktop_lib {

namespace {

// The benchmark premium the page's estimate always uses: a 40-year-old's, a month.
constexpr std::int64_t kBenchmarkMonthlyCents = 62500;

}  // namespace

fin_core::json::OrderedJson to_json(const CareCost& cost) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["annualCents"] = cost.annual_cents;
  out["national"] = cost.national;
  return out;
}

Reply<CareCost> care_cost(std::string state, std::string kind) {
  const auto care = fin_plan::carecost::Care::from_key(kind);
  if (!care) return tl::unexpected(std::string("Unknown kind of care."));
  const fin_plan::carecost::Cost cost = fin_plan::carecost::cost(state, *care);
  return CareCost{cost.annual_cents, cost.national};
}

Reply<fin_plan::aca::AcaEstimate> aca_estimate(std::vector<std::int32_t> ages,
                                               std::int64_t household_size,
                                               std::int64_t income_cents) {
  return fin_plan::aca::estimate(ages, household_size, income_cents, kBenchmarkMonthlyCents);
}

Reply<fin_plan::harvest::HarvestPlan> harvest_plan(fin_plan::tax::federal::FilingStatus filing,
                                                   std::int64_t income_cents,
                                                   std::int64_t gains_cents,
                                                   std::int64_t household_size) {
  return fin_plan::harvest::plan_cents(filing, income_cents, gains_cents, household_size);
}

Reply<fin_plan::equity::VestResult> rsu_vest(std::uint64_t shares, std::int64_t price_cents,
                                             double federal_rate, double other_rate) {
  return fin_plan::equity::rsu_vest_cents(shares, price_cents, federal_rate, other_rate);
}

Reply<fin_plan::equity::EsppResult> espp_purchase(std::int64_t contributions_cents,
                                                  std::int64_t offering_cents,
                                                  std::int64_t purchase_cents, double discount,
                                                  bool lookback) {
  return fin_plan::equity::espp_purchase_cents(contributions_cents, offering_cents, purchase_cents,
                                               lookback, discount);
}

Reply<fin_plan::rentbuy::Outcome> rent_vs_buy(fin_plan::rentbuy::Request req) {
  return fin_plan::rentbuy::run(req);
}

Reply<fin_plan::daf::Bunching> daf_bunching(fin_plan::tax::federal::FilingStatus filing,
                                            std::int64_t income_cents,
                                            std::int64_t other_itemized_cents,
                                            std::int64_t giving_cents, std::int32_t years) {
  return fin_plan::daf::bunching_cents(filing, income_cents, other_itemized_cents, giving_cents,
                                       years);
}

Reply<std::array<fin_plan::sepp::Sepp, 2>> sepp(std::int64_t balance_cents, std::int32_t age,
                                                std::int64_t rate_bp) {
  return fin_plan::sepp::calculate_cents(balance_cents, age, rate_bp);
}

}  // namespace marlow_desktop_lib
