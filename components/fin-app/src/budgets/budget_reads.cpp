// budget_reads.cpp: see budget_reads.hpp.
#include "budgets/budget_reads.hpp"

#include "fin_app/business/business.hpp"
#include "fin_db/lines.hpp"

namespace fin_app::budget_reads {

// Settles which side a budget request means and gives the budget features their ledger totals and
// settings writes. A request goes through resolve first: the SideOf it returns supplies the
// settings key and the side code that the totals functions take.
std::string SideOf::key(std::string_view base) const {
  std::string out(base);
  if (business) out += ".business";
  return out;
}

// A missing side, or any side while business is off, leaves `code` empty and `business` false:
// both sides are counted under the plain key.
SideOf resolve(const App& app, std::optional<fin_db::sides::Side> side) {
  SideOf out;
  if (side && business::business_enabled(app)) {
    out.code = side;
    out.business = *side == fin_db::sides::Side::Business;
  }
  return out;
}

Result<CategoryTotals> totals(const App& app, const fin_core::grain::PeriodKey& period,
                              bool money_in, std::optional<fin_db::sides::Side> code) {
  MARLOW_ASSIGN_OR_RETURN(
      auto rows, from_store(fin_db::lines::side_category_totals(app.db(), period, money_in, code)));
  CategoryTotals out;
  // Adds rather than assigns, so rows with the same name are summed.
  for (auto& [name, cents] : rows) out[std::move(name)] += cents.cents();
  return out;
}

Result<CategoryTotals> month_spending(const App& app, Day month,
                                      std::optional<fin_db::sides::Side> code) {
  return totals(app, fin_core::grain::PeriodKey::containing(Grain::Month, month), false, code);
}

Result<std::optional<Day>> first_complete_month(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto first, from_store(fin_db::lines::first_txn_day(app.db())));
  if (!first) return std::optional<Day>{};
  return std::optional<Day>(fin_ledger::budget::first_complete_month(*first));
}

Result<void> store(App& app, std::string_view key, const std::string& text) {
  return from_store(app.db().set_setting(key, text));
}

}  // namespace fin_app::budget_reads
