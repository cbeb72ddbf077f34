// recurring.cpp: see recurring.hpp.
#include "fin_app/recurring.hpp"

#include <algorithm>

#include "budget_reads.hpp"
#include "fin_core/text.hpp"
#include "fin_db/recurring_reads.hpp"

namespace fin_app::recurring {

namespace lr = fin_ledger::recurring;

Result<std::vector<Recurring>> recurring(const App& app, std::string_view from,
                                         std::string_view to) {
  auto first = parse_day(from);
  if (!first) return tl::unexpected(first.error());
  auto last = parse_day(to);
  if (!last) return tl::unexpected(last.error());
  auto read = from_store(fin_db::recurring_reads::lines_between(app.db(), *first, *last));
  if (!read) return tl::unexpected(read.error());
  return lr::find(read->lines);
}

Result<std::vector<std::string>> cancel_marks(const App& app) {
  return budget_reads::for_change<std::vector<std::string>>(
      app, kSetting, "saved list is unreadable", lr::read_marks);
}

Result<std::vector<std::string>> set_cancel_mark(App& app, std::string_view payee, bool on) {
  const std::string name = fin_core::text::trim(payee);
  if (name.empty()) return fail("Choose a payment first.");
  auto marks = cancel_marks(app);
  if (!marks) return tl::unexpected(marks.error());
  auto now = lr::with_mark(std::move(*marks), name, on);
  if (auto stored = budget_reads::store(app, kSetting, lr::write_marks(now)); !stored)
    return tl::unexpected(stored.error());
  return now;
}

}  // namespace fin_app::recurring
