// history.cpp: net worth per month from the ledger, with the recorded past balances.
#include "fin_app/books/history.hpp"

#include <algorithm>
#include <map>

#include "fin_app/app.hpp"
#include "fin_app/import/past_balances.hpp"
#include "fin_db/net_worth_reads.hpp"
#include "fin_db/summary_reads.hpp"
#include "wide_sum.hpp"

namespace fin_app::history {

using fin_core::json::OrderedJson;
namespace day = fin_core::day;

// Gives net worth at the end of each recent month, with the current month counted up to today. A
// running total starts from everything before the first month plus the opening balances, then
// takes in one month's sum at a time. Where a past balance was recorded for a month, that figure
// is shown in place of the computed one and the point is marked as recorded.
OrderedJson to_json(const NetWorthPoint& point) {
  OrderedJson out = OrderedJson::object();
  out["month"] = point.month;
  out["netWorthCents"] = point.net_worth_cents;
  out["recorded"] = point.recorded;
  return out;
}

Result<std::vector<NetWorthPoint>> net_worth_history(const App& app, std::uint32_t months) {
  if (months == 0 || months > 120) return fail("Choose between 1 and 120 months.");
  const Day today = app.today();
  const Day this_month = today - std::chrono::days(day::day_of(today) - 1);
  // The current month is one of those asked for, hence months - 1: 12 months asked in October 2026
  // start at November 2025.
  const Day first_month = day::add_months(this_month, -static_cast<int>(months - 1));

  // Added up by the engine month by month, rather than every line read out.
  MARLOW_ASSIGN_OR_RETURN(
      auto sums, from_store(fin_db::summary_reads::month_sums(app.db(), first_month, today)));
  MARLOW_ASSIGN_OR_RETURN(auto openings,
                          from_store(fin_db::net_worth_reads::all_openings(app.db())));
  MARLOW_ASSIGN_OR_RETURN(auto summed,  // closed accounts count when their lines are summed
                          from_store(fin_db::summary_reads::accounts_with_lines(app.db())));
  MARLOW_ASSIGN_OR_RETURN(auto past, past_balances::list(app));

  __int128 running = sums.before;
  for (const auto& [id, opening] : openings)
    if (!opening.closed || summed.contains(id)) running += opening.cents;

  std::map<std::string, std::int64_t> recorded;
  for (const auto& p : past) recorded[p.month] = p.net_worth_cents;  // the later entry wins

  std::vector<NetWorthPoint> points;
  points.reserve(months);
  for (std::uint32_t i = 0; i < months; ++i) {
    const Day month = day::add_months(first_month, static_cast<int>(i));
    // Added even when a recorded figure will be shown, because later months build on this total;
    // skipping it would lose the month's lines from every computed point after it.
    running += sums.months[i];
    NetWorthPoint point{day::format_month(month), 0, false};
    if (const auto it = recorded.find(point.month); it != recorded.end()) {
      point.net_worth_cents = it->second;
      point.recorded = true;
    } else {
      // The total is kept in 128 bits and narrowed only for computed points. A failure here fails
      // the whole history.
      MARLOW_ASSIGN_OR_RETURN(auto cents, wide_sum::narrow(running));
      point.net_worth_cents = cents;
    }
    points.push_back(std::move(point));
  }
  return points;
}

}  // namespace fin_app::history
