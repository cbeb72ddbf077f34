// recurring.cpp: see recurring.hpp.
#include "fin_app/budgets/recurring.hpp"

#include <algorithm>

#include "budgets/budget_reads.hpp"
#include "fin_core/text.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/recurring_reads.hpp"
#include "fin_db/sides.hpp"

namespace fin_app::recurring {

namespace lr = fin_ledger::recurring;

// Finds recurring payments and keeps the list of payees marked for cancelling. Payments come
// either from the store for a range of days or from lines the caller already holds, which are
// turned into occurrences for lr::find. The marks are one setting, read, changed and rewritten
// whole.
Result<std::vector<Recurring>> recurring(const App& app, std::string_view from,
                                         std::string_view to) {
  MARLOW_ASSIGN_OR_RETURN(auto first, parse_day(from));
  MARLOW_ASSIGN_OR_RETURN(auto last, parse_day(to));
  return from_store(fin_db::recurring_reads::found_between(app.db(), first, last));
}

// The flags and sides are read once up front and looked up per line. A failure in any of these
// reads fails the call.
Result<std::vector<Recurring>> recurring_of(const App& app,
                                            const std::vector<fin_db::ledger::Txn>& lines) {
  const auto& db = app.db();
  MARLOW_ASSIGN_OR_RETURN(auto netted, from_store(fin_db::flags::netted_ids(db)));
  MARLOW_ASSIGN_OR_RETURN(auto refunds, from_store(fin_db::flags::refund_ids(db)));
  MARLOW_ASSIGN_OR_RETURN(auto hidden, from_store(fin_db::flags::hidden_ids(db)));
  MARLOW_ASSIGN_OR_RETURN(auto account_sides, from_store(fin_db::sides::account_sides(db)));
  MARLOW_ASSIGN_OR_RETURN(auto own_sides, from_store(fin_db::sides::txn_sides(db)));

  // Hidden, netted and refund lines share one set, so a line with several of these flags counts
  // once. Such lines still go to lr::find, marked `left_out`, rather than being dropped.
  std::set<std::int64_t> left_out(hidden.begin(), hidden.end());
  left_out.insert(netted.begin(), netted.end());
  left_out.insert(refunds.begin(), refunds.end());
  std::vector<lr::Occurrence> occurrences;
  occurrences.reserve(lines.size());
  for (const auto& line : lines) {
    fin_db::sides::Side side;
    // A line's own side wins over its account's. With neither, `side` keeps its default value.
    if (const auto own = own_sides.find(line.id); own != own_sides.end())
      side = own->second;
    else if (const auto acc = account_sides.find(line.account_id); acc != account_sides.end())
      side = acc->second;
    lr::Occurrence o;
    o.day = line.day;
    o.cents = line.cents.cents();
    o.payee = line.payee;
    o.side = side.text();
    if (line.category) o.category = *line.category;
    o.left_out = left_out.contains(line.id);
    occurrences.push_back(std::move(o));
  }
  return lr::find(occurrences);
}

// Unreadable text is an error, not an empty list, because set_cancel_mark builds on this result
// and writes it back.
Result<std::vector<std::string>> cancel_marks(const App& app) {
  return budget_reads::for_change<std::vector<std::string>>(
      app, kSetting, "saved list is unreadable", lr::read_marks);
}

// The new list is returned only after it has been stored, so the caller never sees a mark that
// failed to save.
Result<std::vector<std::string>> set_cancel_mark(App& app, std::string_view payee, bool on) {
  const std::string name = fin_core::text::trim(payee);
  if (name.empty()) return fail("Choose a payment first.");
  MARLOW_ASSIGN_OR_RETURN(auto marks, cancel_marks(app));
  auto now = lr::with_mark(std::move(marks), name, on);
  MARLOW_TRY(budget_reads::store(app, kSetting, lr::write_marks(now)));
  return now;
}

}  // namespace fin_app::recurring
