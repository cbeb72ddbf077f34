// marking_reads.cpp: see marking_reads.hpp.
#include "books/marking_reads.hpp"
#include "fin_app/books/close.hpp"
#include "fin_db/lines.hpp"

namespace fin_app::marking {

// Gives the marking passes what they read of the books: all lines between two fixed bounds, light
// views over the rows, and the closed months as dates. Both bounds are valid constant dates, so
// reading the parsed day without a check holds. A line dated outside 1900 to 2999 is not in the
// whole ledger as read here.
Day first_of_all() {
  return *fin_core::day::make_day(1900, 1, 1);
}
Day last_of_all() {
  return *fin_core::day::make_day(2999, 12, 31);
}

Result<std::vector<fin_db::ledger::Txn>> whole_ledger(const App& app) {
  return from_store(fin_db::lines::txns_between(app.db(), first_of_all(), last_of_all()));
}

std::vector<fin_ledger::LineView> views_of(const std::vector<fin_db::ledger::Txn>& rows) {
  std::vector<fin_ledger::LineView> out;
  out.reserve(rows.size());
  for (const auto& t : rows) {
    fin_ledger::LineView v{t.id, t.account_id, t.day, t.cents.cents(), t.payee, std::nullopt};
    if (t.category) v.category = *t.category;
    out.push_back(v);
  }
  return out;
}

std::vector<fin_ledger::LineView> views_of(
    const std::vector<fin_db::marking_reads::MarkLine>& rows) {
  std::vector<fin_ledger::LineView> out;
  out.reserve(rows.size());
  for (const auto& t : rows) {
    fin_ledger::LineView v{t.id, t.account_id, t.day, t.cents, t.payee, std::nullopt};
    if (t.category) v.category = *t.category;
    out.push_back(v);
  }
  return out;
}

Result<std::set<Day>> closed_months(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto list, close::closed_list(app));
  // A listed month that does not parse is skipped without an error, so callers find no entry for
  // it.
  std::set<Day> out;
  for (const auto& month : list)
    if (const auto d = fin_core::day::parse_month(month)) out.insert(*d);
  return out;
}

}  // namespace fin_app::marking
