// refunds.cpp: marking full reversals (netted with their payment) and refunds against an
// earlier purchase, over the whole ledger after every change that can make or break a pair, or
// over the lines near the lines just added.
#include <algorithm>
#include <optional>
#include <unordered_map>

#include "books/marking_reads.hpp"
#include "books/sweep.hpp"
#include "fin_app/app.hpp"
#include "fin_app/books/marking.hpp"
#include "fin_app/books/txn_history.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/sides.hpp"
#include "fin_ledger/refunds.hpp"

namespace fin_app {

namespace lr = fin_ledger::refunds;

namespace {

// One run over the lines of `range`; with `from`, only marks of lines on that day or later are
// written: the earlier lines are read for what they took of their purchases.
Result<std::uint64_t> mark_in(App& app, const fin_db::marking_reads::Range& range,
                              std::optional<Day> from) {
  fin_db::Db& db = app.db();
  return txn_history::acting(app, "rule", [&]() -> Result<std::uint64_t> {
    return sweep<std::uint64_t>(db, [&]() -> Result<std::uint64_t> {
      MARLOW_ASSIGN_OR_RETURN(auto rows,
                              from_store(fin_db::marking_reads::lines_between(db, range)));
      const auto lines = marking::views_of(rows);
      const auto income = lr::income_categories(app.rules().income_categories());
      lr::IdSet netted;
      lr::IdSet before;  // lines only read
      lr::IdSet refunds;
      std::unordered_map<std::int64_t, std::string> sides;
      lr::IdSet by_mark;
      for (const auto& row : rows) {
        if (row.netted) netted.insert(row.id);
        if (row.refund) refunds.insert(row.id);
        if (row.side) sides.emplace(row.id, row.side->text());
        if (row.side_by_mark) by_mark.insert(row.id);
        if (from && row.day < *from) before.insert(row.id);
      }
      const auto written = [&](std::int64_t id) { return !before.contains(id); };
      lr::Run run(lines, income, netted);

      // Each pair comes money in first.
      std::vector<std::int64_t> pairs;
      const auto found = run.net_reversals();
      for (std::size_t i = 0; i + 1 < found.size(); i += 2)
        if (written(found[i])) pairs.insert(pairs.end(), {found[i], found[i + 1]});
      if (!pairs.empty()) MARLOW_TRY(from_store(fin_db::flags::set_netted(db, pairs, true)));

      MARLOW_ASSIGN_OR_RETURN(auto closed, marking::closed_months(app));
      const auto marks = run.mark_refunds({refunds, sides, by_mark, closed});
      for (const auto& change : marks.changes) {
        if (!written(change.id)) continue;
        if (change.side_changes) {
          std::optional<std::pair<fin_db::sides::Side, fin_db::sides::SideBy>> side;
          if (change.side) {
            MARLOW_ASSIGN_OR_RETURN(auto parsed,
                                    from_store(fin_db::sides::Side::parse(*change.side)));
            side.emplace(parsed, fin_db::sides::SideBy::Refund);
          }
          MARLOW_TRY(from_store(fin_db::sides::set_txn_side_by(db, change.id, side)));
        }
        if (change.category)
          MARLOW_TRY(from_store(fin_db::flags::set_txn_category(db, change.id, *change.category)));
      }
      std::vector<std::int64_t> flagged;
      for (const std::int64_t id : marks.refunds)
        if (written(id)) flagged.push_back(id);
      if (!flagged.empty()) MARLOW_TRY(from_store(fin_db::flags::set_refund(db, flagged, true)));
      return static_cast<std::uint64_t>(pairs.size() + flagged.size());
    });
  });
}

}  // namespace

Result<std::uint64_t> marking::mark_refunds(App& app) {
  // Every pair lies inside one account: the books are read an account at a time, so that a
  // million lines are never held at once.
  MARLOW_ASSIGN_OR_RETURN(const auto accounts,
                          from_store(fin_db::marking_reads::account_ids(app.db())));
  std::uint64_t marked = 0;
  for (const std::int64_t account : accounts) {
    MARLOW_ASSIGN_OR_RETURN(
        const auto here,
        mark_in(app, {marking::first_of_all(), marking::last_of_all(), account}, std::nullopt));
    marked += here;
  }
  return marked;
}

namespace marking {

Result<std::uint64_t> mark_refunds_near(App& app, const Added& added) {
  // An added payment can be netted or refunded up to a window after it, and an added refund can
  // take a purchase up to a window before it; netting such a purchase moves the refunds that
  // had taken it to another up to a window before them. Every pair lies inside one account.
  const std::chrono::days window(lr::kWindowDays);
  const Day from = added.first - window;
  const Day last = added.last + window;
  // Only money in takes a partner, from lines at most a window before it: without money in
  // there is nothing to mark, and lines past the last of it or a window before the first are
  // never looked at.
  MARLOW_ASSIGN_OR_RETURN(auto in_days, from_store(fin_db::marking_reads::money_in_days(
                                            app.db(), added.account, from - window, last)));
  if (in_days.empty()) return std::uint64_t{0};
  return mark_in(app,
                 {std::max(from - window, in_days.front() - window), std::min(last, in_days.back()),
                  added.account},
                 from);
}

}  // namespace marking

}  // namespace fin_app
