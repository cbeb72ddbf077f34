// tax_commands.cpp: the quick tax commands, the estimate on a year's wages and the income by
// federal rate. Pure calculations on the compiled-in tables: they take neither the books nor
// their lock, and pass the tax model's records on unchanged.
#include "commands.hpp"

namespace marlow_desktop_lib {

using fin_plan::tax::byrate::YearByRate;
using fin_plan::tax::byrate::YearIncome;

Reply<fin_plan::estimate::TaxEstimate> estimate_tax(fin_plan::estimate::TaxRequest req) {
  return fin_plan::estimate::estimate(req);
}

Reply<std::vector<YearByRate>> tax_by_rate(fin_plan::tax::federal::FilingStatus filing,
                                           std::vector<YearIncome> years) {
  // The page's incomes feed 64-bit sums and products: too many years or too large an amount
  // is refused before anything is computed.
  if (auto refused = fin_plan::tax::byrate::refusal(years))
    return tl::unexpected(std::move(*refused));
  return fin_plan::tax::byrate::years_by_rate(fin_plan::tax::federal::FederalTaxYear::y2026(),
                                              filing, years);
}

}  // namespace marlow_desktop_lib
