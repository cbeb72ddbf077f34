// commands/planning/calculators.cpp: the stand-alone calculators: long-term care costs, the premium
// credit, gain harvesting, restricted stock and stock purchases, rent or buy, giving bunching
// and early IRA payments. Pure calculations on their arguments and the built-in tables: they
// take neither the books nor their lock, and pass the calculators' records and messages on
// unchanged.
#include "commands/filing.hpp"
#include "commands/registry.hpp"
#include "fin_plan/aca.hpp"
#include "fin_plan/care_costs.hpp"
#include "fin_plan/daf.hpp"
#include "fin_plan/equity.hpp"
#include "fin_plan/harvest.hpp"
#include "fin_plan/rentbuy.hpp"
#include "fin_plan/sepp.hpp"

namespace marlow_desktop_lib {

template <>
struct ArgReader<fin_plan::rentbuy::Request>
    : RecordReader<fin_plan::rentbuy::Request, &fin_plan::rentbuy::request_from_json> {};

namespace commands {

namespace {

// The benchmark premium the page's estimate always uses: a 40-year-old's, a month.
constexpr std::int64_t kBenchmarkMonthlyCents = 62500;

// The yearly cost of a kind of long-term care in a state.
struct CareCost {
  std::int64_t annual_cents = 0;
  bool national = false;  // the national figure stood in for the state's
};

// {"annualCents","national"}.
fin_core::json::OrderedJson to_json(const CareCost& cost) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["annualCents"] = cost.annual_cents;
  out["national"] = cost.national;
  return out;
}

// "Unknown kind of care." for a kind outside the five keys.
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

// The page sends the discount before the lookback flag.
Reply<fin_plan::equity::EsppResult> espp_purchase(std::int64_t contributions_cents,
                                                  std::int64_t offering_cents,
                                                  std::int64_t purchase_cents, double discount,
                                                  bool lookback) {
  return fin_plan::equity::espp_purchase(contributions_cents, offering_cents, purchase_cents,
                                         lookback, discount);
}

}  // namespace

Table calculators() {
  static constexpr Command kRows[] = {
      quick<&care_cost>("care_cost", "state", "kind"),
      quick<&aca_estimate>("aca_estimate", "ages", "householdSize", "incomeCents"),
      quick<&fin_plan::harvest::plan>("harvest_plan", "filing", "incomeCents", "gainsCents",
                                      "householdSize"),
      // `shares` is read as a whole number of zero or more: a fraction or a sign is refused.
      quick<&fin_plan::equity::rsu_vest>("rsu_vest", "shares", "priceCents", "federalRate",
                                         "otherRate"),
      quick<&espp_purchase>("espp_purchase", "contributionsCents", "offeringCents", "purchaseCents",
                            "discount", "lookback"),
      quick<&fin_plan::rentbuy::run>("rent_vs_buy", "req"),
      quick<&fin_plan::daf::bunching>("daf_bunching", "filing", "incomeCents", "otherItemizedCents",
                                      "givingCents", "years"),
      // Required minimum first, then fixed amortization.
      quick<&fin_plan::sepp::calculate_cents>("sepp", "balanceCents", "age", "rateBp"),
  };
  return kRows;
}

}  // namespace commands
}  // namespace marlow_desktop_lib
