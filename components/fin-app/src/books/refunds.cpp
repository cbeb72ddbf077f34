// refunds.cpp: marking full reversals (netted with their payment) and refunds against an
// earlier purchase, over the whole ledger or over what a change can reach.
#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "books/marking_reads.hpp"
#include "books/near_marks.hpp"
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

// What one run over a range of one account marks: the netted pairs (money in first) and the
// refund marks, each only of lines on `from` or later when `from` is given; the earlier lines
// are read for what they took of their purchases.
struct Plan {
  std::vector<fin_db::marking_reads::MarkLine> rows;
  std::vector<std::int64_t> pairs;
  lr::RefundMarks marks;
};

Result<Plan> plan_in(App& app, const fin_db::marking_reads::Range& range, std::optional<Day> from) {
  Plan plan;
  MARLOW_ASSIGN_OR_RETURN(plan.rows,
                          from_store(fin_db::marking_reads::lines_between(app.db(), range)));
  const auto lines = marking::views_of(plan.rows);
  const auto income = lr::income_categories(app.rules().income_categories());
  lr::IdSet netted;
  lr::IdSet before;  // lines only read
  lr::IdSet refunds;
  std::unordered_map<std::int64_t, std::string> sides;
  lr::IdSet by_mark;
  for (const auto& row : plan.rows) {
    if (row.netted) netted.insert(row.id);
    if (row.refund) refunds.insert(row.id);
    if (row.side) sides.emplace(row.id, row.side->text());
    if (row.side_by_mark) by_mark.insert(row.id);
    if (from && row.day < *from) before.insert(row.id);
  }
  const auto written = [&](std::int64_t id) { return !before.contains(id); };
  lr::Run run(lines, income, netted);
  const auto found = run.net_reversals();
  for (std::size_t i = 0; i + 1 < found.size(); i += 2)
    if (written(found[i])) plan.pairs.insert(plan.pairs.end(), {found[i], found[i + 1]});
  MARLOW_ASSIGN_OR_RETURN(auto closed, marking::closed_months(app));
  auto marks = run.mark_refunds({refunds, sides, by_mark, closed});
  for (auto& change : marks.changes)
    if (written(change.id)) plan.marks.changes.push_back(std::move(change));
  for (const std::int64_t id : marks.refunds)
    if (written(id)) plan.marks.refunds.push_back(id);
  return plan;
}

// Writes what `plan` marks; gives its count (both lines of each netted pair and each new
// refund) and the places of the lines it changed.
Result<marking::Marked> write(App& app, const Plan& plan) {
  fin_db::Db& db = app.db();
  marking::Marked marked;
  marked.count = plan.pairs.size() + plan.marks.refunds.size();
  MARLOW_TRY(txn_history::acting(app, "rule", [&]() -> Result<void> {
    return sweep<void>(db, [&]() -> Result<void> {
      if (!plan.pairs.empty())
        MARLOW_TRY(from_store(fin_db::flags::set_netted(db, plan.pairs, true)));
      for (const auto& change : plan.marks.changes) {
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
      if (!plan.marks.refunds.empty())
        MARLOW_TRY(from_store(fin_db::flags::set_refund(db, plan.marks.refunds, true)));
      return {};
    });
  }));
  // A new refund's category comes with its flag; a side alone changes no other mark.
  std::unordered_set<std::int64_t> changed(plan.pairs.begin(), plan.pairs.end());
  changed.insert(plan.marks.refunds.begin(), plan.marks.refunds.end());
  if (changed.empty()) return marked;
  for (const auto& row : plan.rows)
    if (changed.contains(row.id)) marked.places.push_back({row.account_id, row.day, row.cents});
  return marked;
}

// The marks of one account's lines that changes on days [lo, hi] can move.
Result<marking::Marked> near_days(App& app, std::int64_t account, Day lo, Day hi) {
  const std::chrono::days window(lr::kWindowDays);
  for (;;) {
    // Only money in takes a partner, from lines at most a window before it: lines past the last
    // of it, or a window before the first, are never looked at.
    MARLOW_ASSIGN_OR_RETURN(auto in_days, from_store(fin_db::marking_reads::money_in_days(
                                              app.db(), account, lo - window, hi + window)));
    if (in_days.empty()) return marking::Marked{};
    MARLOW_ASSIGN_OR_RETURN(auto plan, plan_in(app,
                                               {std::max(lo - window, in_days.front() - window),
                                                std::min(hi + window, in_days.back()), account},
                                               lo));
    // A newly netted line's old refund, or the purchase it was, changes what follows it too.
    Day first = lo;
    Day last = hi;
    for (const auto& row : plan.rows)
      if (std::find(plan.pairs.begin(), plan.pairs.end(), row.id) != plan.pairs.end()) {
        first = std::min(first, row.day);
        last = std::max(last, row.day);
      }
    if (first == lo && last == hi) return write(app, plan);
    lo = first;
    hi = last;
  }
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
        const auto plan,
        plan_in(app, {marking::first_of_all(), marking::last_of_all(), account}, std::nullopt));
    MARLOW_ASSIGN_OR_RETURN(const auto here, write(app, plan));
    marked += here.count;
  }
  return marked;
}

namespace marking {

Result<Marked> refunds_near(App& app, std::span<const Place> touched) {
  std::map<std::int64_t, std::pair<Day, Day>> spans;
  for (const auto& p : touched) {
    auto [it, added] = spans.try_emplace(p.account, p.day, p.day);
    if (!added) {
      it->second.first = std::min(it->second.first, p.day);
      it->second.second = std::max(it->second.second, p.day);
    }
  }
  Marked marked;
  for (const auto& [account, span] : spans) {
    MARLOW_ASSIGN_OR_RETURN(auto here, near_days(app, account, span.first, span.second));
    marked.count += here.count;
    marked.places.insert(marked.places.end(), here.places.begin(), here.places.end());
  }
  return marked;
}

Result<std::uint64_t> mark_refunds_near(App& app, const Added& added) {
  const Place span[] = {{added.account, added.first, 0}, {added.account, added.last, 0}};
  MARLOW_ASSIGN_OR_RETURN(auto marked, refunds_near(app, span));
  return marked.count;
}

}  // namespace marking

}  // namespace fin_app
