// recurring.cpp: see recurring.hpp.
#include "fin_app/recurring.hpp"

#include <algorithm>

#include "budget_reads.hpp"
#include "fin_core/text.hpp"
#include "fin_db/recurring_reads.hpp"

namespace fin_app::recurring {

namespace lr = fin_ledger::recurring;

// Finds recurring payments among the ledger lines between two days, and keeps the list of payees
// that carry a cancel mark. The marks live in one setting: set_cancel_mark reads them through
// cancel_marks, switches one payee and stores the whole list again.
Result<std::vector<Recurring>> recurring(const App& app, std::string_view from,
                                         std::string_view to) {
  MARLOW_ASSIGN_OR_RETURN(auto first, parse_day(from));
  auto last = parse_day(to);
  if (!last) return tl::unexpected(last.error());
  MARLOW_ASSIGN_OR_RETURN(
      auto read, from_store(fin_db::recurring_reads::lines_between(app.db(), first, *last)));
  return lr::find(read.lines);
}

Result<std::vector<std::string>> cancel_marks(const App& app) {
  return budget_reads::for_change<std::vector<std::string>>(
      app, kSetting, "saved list is unreadable", lr::read_marks);
}

Result<std::vector<std::string>> set_cancel_mark(App& app, std::string_view payee, bool on) {
  // Trimmed so that " Gym " and "Gym" are the same payee.
  const std::string name = fin_core::text::trim(payee);
  if (name.empty()) return fail("Choose a payment first.");
  // A failed read stops here, before the store could replace the saved list.
  MARLOW_ASSIGN_OR_RETURN(auto marks, cancel_marks(app));
  auto now = lr::with_mark(std::move(marks), name, on);
  MARLOW_TRY(budget_reads::store(app, kSetting, lr::write_marks(now)));
  return now;
}

}  // namespace fin_app::recurring
