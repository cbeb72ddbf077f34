// harvest.cpp: the bisection for the 0% gains room over the tax model.
#include "fin_plan/harvest.hpp"

#include "fin_plan/aca.hpp"
#include "fin_plan/tax/amounts.hpp"
#include "fin_plan/tax/brackets.hpp"

namespace fin_plan::harvest {

using tax::federal::FederalIncome;
using tax::federal::FederalTaxYear;
using tax::federal::FilingStatus;

namespace {

// Finds how much extra gain can be realized before the federal gains tax rises, then checks where
// that gain leaves income against the ACA cliff. The search is a bisection that calls the full tax
// model at each step, so it relies on gains tax never falling as gains grow. The ACA figures use
// the room found, so they must come after it.
constexpr std::int64_t kSearchTop = 500'000'000;
constexpr std::int64_t kStep = 100;

}  // namespace

fin_core::json::OrderedJson to_json(const HarvestPlan& p) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["zeroRateRoomCents"] = p.zero_rate_room_cents;
  out["taxSavedCents"] = p.tax_saved_cents;
  out["acaCliffCents"] = p.aca_cliff_cents;
  out["acaRoomCents"] = p.aca_room_cents;
  out["gainCrossesAcaCliff"] = p.gain_crosses_aca_cliff;
  return out;
}

tl::expected<HarvestPlan, std::string> plan(FilingStatus filing, std::int64_t income_cents,
                                            std::int64_t gains_cents, std::int64_t household_size) {
  if (income_cents < 0 || gains_cents < 0)
    return tl::unexpected(std::string("Income and gains cannot be negative."));
  if (household_size < 1 || household_size > 10)
    return tl::unexpected(std::string("Household size should be between 1 and 10."));
  if (income_cents > tax::kLargestAmount || gains_cents > tax::kLargestAmount)
    return tl::unexpected(tax::amount_too_large());

  const FederalTaxYear& tables = FederalTaxYear::y2026();
  FederalIncome income;
  income.ordinary = income_cents;
  // Replaces income.gains on each call instead of adding to it, so the calls can come in any
  // order.
  const auto with_gains = [&](std::int64_t added) {
    income.gains = gains_cents + added;
    return tables.income_tax(filing, income);
  };
  // The tax before any extra gain. It may already be above zero; the search looks for a rise over
  // it, not for the first tax.
  const std::int64_t base = with_gains(0).gains_tax;
  std::int64_t lo = 0;
  std::int64_t hi = kSearchTop;
  // lo never raises the tax and hi is the upper bound. If nothing below kSearchTop raises it, the
  // room comes out at 499,999,900.
  while (hi - lo > kStep) {
    const std::int64_t x = (lo + hi) / 2;
    (with_gains(x).gains_tax > base ? hi : lo) = x;
  }
  HarvestPlan out;
  out.zero_rate_room_cents = lo / kStep * kStep;
  out.tax_saved_cents = tax::round_cents(0.15 * static_cast<double>(out.zero_rate_room_cents));
  const std::int64_t agi = with_gains(out.zero_rate_room_cents).agi;
  // Four times the poverty line; dividing first makes it a multiple of 100.
  out.aca_cliff_cents = aca::poverty_line(household_size) / 25 * 100;
  // Negative once the gain passes the cliff; landing exactly on it leaves 0 and does not count as
  // crossing.
  out.aca_room_cents = out.aca_cliff_cents - agi;
  out.gain_crosses_aca_cliff = out.aca_cliff_cents < agi;
  return out;
}

}  // namespace fin_plan::harvest
