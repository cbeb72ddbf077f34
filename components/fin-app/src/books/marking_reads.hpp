// marking_reads.hpp: what the refund, transfer and bill markers read of the ledger.
#pragma once
#include <set>
#include <vector>

#include "fin_app/app.hpp"
#include "fin_db/ledger.hpp"
#include "fin_db/marking_reads.hpp"
#include "fin_ledger/ledger_line.hpp"

namespace fin_app::marking {

// Every line of the books, by day then id.
Result<std::vector<fin_db::ledger::Txn>> whole_ledger(const App& app);
// Views of `rows`, which must outlive them.
std::vector<fin_ledger::LineView> views_of(const std::vector<fin_db::ledger::Txn>& rows);
std::vector<fin_ledger::LineView> views_of(
    const std::vector<fin_db::marking_reads::MarkLine>& rows);
// The closed months as their first days.
Result<std::set<Day>> closed_months(const App& app);

// The days that bound the whole ledger.
Day first_of_all();
Day last_of_all();

}  // namespace fin_app::marking
