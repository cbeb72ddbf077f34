// commands/planning/taxes.cpp: the quick estimate on a year's wages and the income by federal rate.
// Pure calculations on the compiled-in tables: they take neither the books nor their lock, and pass
// the tax model's records on unchanged.
#include "commands/filing.hpp"
#include "commands/registry.hpp"
#include "fin_plan/estimate.hpp"
#include "fin_plan/tax/byrate.hpp"

namespace marlow_desktop_lib {

template <>
struct ArgReader<fin_plan::estimate::TaxRequest>
    : RecordReader<fin_plan::estimate::TaxRequest, &fin_plan::estimate::tax_request_from_json> {};
template <>
struct ArgReader<fin_plan::tax::byrate::YearIncome>
    : RecordReader<fin_plan::tax::byrate::YearIncome,
                   &fin_plan::tax::byrate::year_income_from_json> {};

namespace commands {

namespace {

using fin_plan::tax::byrate::YearByRate;
using fin_plan::tax::byrate::YearIncome;

Reply<std::vector<YearByRate>> tax_by_rate(fin_plan::tax::federal::FilingStatus filing,
                                           std::vector<YearIncome> years) {
  // The page's incomes feed 64-bit sums and products: too many years or too large an amount
  // is refused before anything is computed.
  if (auto refused = fin_plan::tax::byrate::refusal(years))
    return tl::unexpected(std::move(*refused));
  return fin_plan::tax::byrate::years_by_rate(fin_plan::tax::federal::FederalTaxYear::y2026(),
                                              filing, years);
}

}  // namespace

Table taxes() {
  static constexpr Command kRows[] = {
      quick<&fin_plan::estimate::estimate>("estimate_tax", "req"),
      quick<&tax_by_rate>("tax_by_rate", "filing", "years"),
  };
  return kRows;
}

}  // namespace commands
}  // namespace marlow_desktop_lib
