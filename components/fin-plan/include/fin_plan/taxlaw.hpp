// fin_plan/taxlaw.hpp: a future change of federal income-tax law (rates a fraction higher or
// lower, the pre-2018 rates, a larger or smaller standard deduction), its check, the three
// ready-made changes offered to the user, and the rates a change gives. Pure.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_core/json.hpp"
#include "fin_plan/tax/federal.hpp"

namespace fin_plan::taxlaw {

struct TaxLaw {
  std::int32_t from_year = 0;   // first tax year under the changed law
  double rate_change = 0;       // 0.1: every ordinary rate a tenth higher
  bool pre2018_rates = false;   // the seven pre-2018 rates in place of the first seven
  double deduction_change = 0;  // -0.15: standard deduction and aged extra 15% smaller
  bool operator==(const TaxLaw&) const = default;
};

// {"fromYear","rateChange","pre2018Rates","deductionChange"}, the changes as fractions.
fin_core::json::OrderedJson to_json(const TaxLaw& law);

// None when the change is acceptable, else the first failing message: the rate change, the
// deduction change, then the year. A change that is not a number fails its range.
std::optional<std::string> check(const TaxLaw& law);

// The year the law makes of `year`: its rate change, then its deduction change.
tax::federal::FederalTaxYear apply(const TaxLaw& law, const tax::federal::FederalTaxYear& year);

struct Preset {
  std::string_view key;
  std::string_view label;
  std::string_view detail;
  TaxLaw law;
};

// {"key","label","detail","law"}.
fin_core::json::OrderedJson to_json(const Preset& preset);

// "higher", "pre2018" and "lower", in that order.
const std::vector<Preset>& presets();

// The law of the preset with exactly this key (letter case matters), or none.
std::optional<TaxLaw> preset(std::string_view key);

// The rates of the status's ordinary brackets, lowest first, in `year` changed by the law (its
// first year plays no part).
std::vector<double> rates(const TaxLaw& law, const tax::federal::FederalTaxYear& year,
                          tax::federal::FilingStatus status);

}  // namespace fin_plan::taxlaw
