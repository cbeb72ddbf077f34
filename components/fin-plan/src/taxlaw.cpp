// taxlaw.cpp: tax-law changes and the two operations that make the changed federal year.
#include "fin_plan/taxlaw.hpp"

#include <array>
#include <cmath>

namespace fin_plan::taxlaw {

using tax::federal::FederalTaxYear;
using tax::federal::FilingStatus;

namespace {

// By bracket position from the lowest.
constexpr std::array<double, 7> kPre2018Rates{0.10, 0.15, 0.25, 0.28, 0.33, 0.35, 0.396};
// The ceiling with_change puts on a bracket's rate after scaling. Doubling 39.6% gives 79.2%, so
// for a law that passes check the cap only bites where the year's own rate is above 47.5%.
constexpr double kHighestRate = 0.95;

// Both ends count as inside. A value that is not a number fails both comparisons, so check refuses
// it with the same message as a value out of range.
bool within(double value, double lo, double hi) {
  return value >= lo && value <= hi;
}

}  // namespace

fin_core::json::OrderedJson to_json(const TaxLaw& law) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["fromYear"] = law.from_year;
  // JSON has no form for infinity or not-a-number, so such a change is written as null.
  out["rateChange"] =
      std::isfinite(law.rate_change) ? fin_core::json::OrderedJson(law.rate_change) : nullptr;
  out["pre2018Rates"] = law.pre2018_rates;
  out["deductionChange"] = std::isfinite(law.deduction_change)
                               ? fin_core::json::OrderedJson(law.deduction_change)
                               : nullptr;
  return out;
}

// Tests run in order and the first failure is the one reported; nullopt means the law is
// acceptable. The lower limits keep both factors in apply above zero: 1 - 0.5 = 0.5 for rates and
// 1 - 0.9 = 0.1 for deductions.
std::optional<std::string> check(const TaxLaw& law) {
  if (!within(law.rate_change, -0.5, 1)) return "Rate change should be between -50% and +100%.";
  if (!within(law.deduction_change, -0.9, 1)) {
    return "Standard deduction change should be between -90% and +100%.";
  }
  if (law.from_year < 2000 || law.from_year > 2200) return "Pick a year for the tax change.";
  return std::nullopt;
}

// Neither step looks at from_year, so the change is made to whatever year is passed in. Both steps
// work on copies and leave the argument as it was. A deduction change of -0.15 becomes the factor
// 0.85.
FederalTaxYear apply(const TaxLaw& law, const FederalTaxYear& year) {
  return year.with_change(law).with_deduction_scale(1 + law.deduction_change);
}

fin_core::json::OrderedJson to_json(const Preset& preset) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["key"] = preset.key;
  out["label"] = preset.label;
  out["detail"] = preset.detail;
  out["law"] = to_json(preset.law);
  return out;
}

const std::vector<Preset>& presets() {
  // Built once on the first call, so the returned reference stays valid afterwards. The fields of
  // each law are the first year, rate change, pre-2018 switch and deduction change.
  static const std::vector<Preset> list{
      {"higher", "Rates 10% higher",
       "Every federal bracket's rate is a tenth higher (22% becomes 24.2%) from 2030.",
       TaxLaw{2030, 0.1, false, 0}},
      {"pre2018", "Back to pre-2018 rates",
       "Rates of 10, 15, 25, 28, 33, 35 and 39.6% and a smaller standard deduction (about 15% less "
       "once personal exemptions return) from 2030, like the 2017 tax cuts expiring. An "
       "approximation: today's bracket widths are kept.",
       TaxLaw{2030, 0, true, -0.15}},
      {"lower", "Rates 10% lower", "Every federal bracket's rate is a tenth lower from 2030.",
       TaxLaw{2030, -0.1, false, 0}},
  };
  return list;
}

// The key must match exactly, including case. The law is returned by value, so a caller can alter
// it without touching the shared list.
std::optional<TaxLaw> preset(std::string_view key) {
  for (const Preset& p : presets()) {
    if (p.key == key) return p.law;
  }
  return std::nullopt;
}

std::vector<double> rates(const TaxLaw& law, const FederalTaxYear& year, FilingStatus status) {
  // Only the rate half of apply is needed here, since scaling the deduction does not alter any
  // bracket's rate.
  const FederalTaxYear changed = year.with_change(law);
  std::vector<double> out;
  for (const auto& b : changed.brackets(status).brackets) out.push_back(b.rate);
  return out;
}

}  // namespace fin_plan::taxlaw

namespace fin_plan::tax::federal {

FederalTaxYear FederalTaxYear::with_change(const taxlaw::TaxLaw& law) const {
  FederalTaxYear out = *this;
  const double m = 1 + law.rate_change;
  for (BracketTable& table : out.ordinary) {
    for (std::size_t i = 0; i < table.brackets.size(); ++i) {
      double& rate = table.brackets[i].rate;
      // The old rates are matched by position, not by income, and the scaling applies to them too:
      // with a +10% change the third bracket becomes 0.25 * 1.1 = 0.275. A bracket past the
      // seventh keeps its own rate as the base.
      rate = m * (law.pre2018_rates && i < taxlaw::kPre2018Rates.size() ? taxlaw::kPre2018Rates[i]
                                                                        : rate);
      // A rate change below -1 makes m negative; without this floor the brackets would carry
      // negative rates.
      if (!(rate > 0)) rate = 0;  // also a rate that is not a number
      if (rate > taxlaw::kHighestRate) rate = taxlaw::kHighestRate;
    }
  }
  return out;
}

FederalTaxYear FederalTaxYear::with_deduction_scale(double factor) const {
  // Writing the test as "greater than zero" sends negative factors to zero as well, so a deduction
  // cannot turn negative.
  const double f = factor > 0 ? factor : 0;  // NaN too
  FederalTaxYear out = *this;
  // Looping over pointers changes the arrays inside the copy; looping over the arrays by value
  // would scale temporaries and lose the result.
  for (auto* amounts : {&out.standard_deduction, &out.aged_extra_deduction}) {
    for (std::int64_t& amount : *amounts) amount = round_cents(static_cast<double>(amount) * f);
  }
  return out;
}

}  // namespace fin_plan::tax::federal
