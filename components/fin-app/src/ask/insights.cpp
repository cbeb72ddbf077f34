// Insights about the latest month with lines.
#include "fin_app/ask/insights.hpp"

#include <algorithm>
#include <array>
#include <map>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/books/close.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/budgets/budget.hpp"
#include "fin_app/business/side_books.hpp"
#include "fin_core/result.hpp"

namespace fin_app::insights {

using fin_core::json::OrderedJson;

namespace {

// Builds short plain-English sentences about one month of the books. The entry point picks the
// month, preferring the last full one, then adds insights in a fixed order: savings, the category
// that rose most, each overspent budget, and transactions without a category. The helpers fetch
// rows through the side-books queries with no side chosen, and return nothing when there is
// nothing worth saying. Any query that fails ends the whole run with its error, so a caller gets
// the full list or none of it.
constexpr std::array<std::string_view, 12> kMonths{"January",   "February", "March",    "April",
                                                   "May",       "June",     "July",     "August",
                                                   "September", "October",  "November", "December"};

// The month's row of the cash flow when it has a line.
Result<std::optional<PeriodRow>> month_row(const App& app, Day first) {
  MARLOW_ASSIGN_OR_RETURN(auto rows,
                          side_books::side_cash_flow(app, first, fin_core::day::month_end(first),
                                                     Grain::Month, std::nullopt));
  // A row with a count of zero is passed over, so a month without lines gives an empty optional.
  // That is a normal answer, kept apart from a failed query.
  for (auto& row : rows)
    if (row.count > 0) return std::optional<PeriodRow>(std::move(row));
  return std::optional<PeriodRow>();
}

Result<std::map<std::string, std::int64_t>> spending_by_category(const App& app, Day first) {
  MARLOW_ASSIGN_OR_RETURN(
      auto rows, side_books::side_categories(app, first, Grain::Month, false, std::nullopt));
  std::map<std::string, std::int64_t> out;
  // If a category came twice, emplace would keep its first amount and ignore the later one.
  for (auto& row : rows) out.emplace(std::move(row.category), row.cents);
  return out;
}

// The three cases are tested in order and at most one sentence comes out: income with nothing or
// more left over, income with a negative net, then spending without income. A month with neither
// income nor spending gives none.
std::optional<Insight> savings(const PeriodRow& row, std::string_view name) {
  const std::int64_t income = row.income_cents;
  const std::int64_t net = row.net_cents;
  if (income > 0 && net >= 0) {
    const auto pct = kept_percent(net, income);
    return Insight{"savings", fmt::format("In {} you kept {} of the {} that came in ({}%).", name,
                                          close::dollars(net), close::dollars(income), pct)};
  }
  if (income > 0)
    return Insight{"savings",
                   fmt::format("In {} you spent {} more than came in.", name, close::dollars(net))};
  if (row.spending_cents > 0)
    return Insight{"savings", fmt::format("No income was recorded in {}; spending was {}.", name,
                                          close::dollars(row.spending_cents))};
  return std::nullopt;
}

// Finds the one category whose spending rose most since the month before. A category missing from
// the earlier month, or with nothing positive there, is left out, since there is no base to
// measure a rise against.
std::optional<Insight> category_up(const std::map<std::string, std::int64_t>& now,
                                   const std::map<std::string, std::int64_t>& before,
                                   std::string_view name, std::string_view before_name) {
  // Points at a key inside the map of current amounts, so no name is copied while searching.
  const std::string* best = nullptr;
  __int128 best_rise = 0;
  // Names come in byte order, so the first of equal rises is kept.
  for (const auto& [category, cents] : now) {
    const auto earlier = before.find(category);
    if (earlier == before.end() || earlier->second <= 0) continue;
    // Widened before subtracting, because the difference of two 64-bit amounts, and four times it
    // below, may not fit 64 bits.
    const __int128 rise = static_cast<__int128>(cents) - earlier->second;
    // A rise counts only when it is at least 5000 cents and at least a quarter of the earlier
    // amount. From 20000 to 25000 passes, as 5000 * 4 equals 20000; from 30000 to 36000 does not,
    // as 6000 * 4 is below 30000.
    if (rise < 5000 || rise * 4 < earlier->second) continue;
    if (best == nullptr || rise > best_rise) {
      best = &category;
      best_rise = rise;
    }
  }
  if (best == nullptr) return std::nullopt;
  const std::int64_t was = before.at(*best);
  return Insight{
      "category_up",
      fmt::format(
          "{} was {} in {}, up {} from {}'s {}.", *best, close::dollars(now.at(*best)), name,
          close::dollars(static_cast<std::int64_t>(std::min<__int128>(best_rise, INT64_MAX))),
          before_name, close::dollars(was))};
}

}  // namespace

OrderedJson to_json(const Insight& insight) {
  OrderedJson out = OrderedJson::object();
  out["kind"] = insight.kind;
  out["text"] = insight.text;
  return out;
}

// A whole percent, cut toward zero: 199 of 1000 gives 19. The income must not be zero; savings
// asks only once it knows income is above zero.
std::int64_t kept_percent(std::int64_t net, std::int64_t income) {
  // net * 100 of large books would not fit 64 bits.
  return static_cast<std::int64_t>(static_cast<__int128>(net) * 100 / income);
}

std::string month_name(Day day) {
  return std::string(kMonths[fin_core::day::month_of(day) - 1]);
}

Result<std::vector<Insight>> insights(const App& app) {
  const Day today = app.today();
  // Steps back to the first of the month: on the 15th, 14 days are taken off.
  const Day this_month = today - std::chrono::days(fin_core::day::day_of(today) - 1);
  const Day last_month = close::prev_month(this_month);
  MARLOW_ASSIGN_OR_RETURN(auto last_row, month_row(app, last_month));
  Day month = last_month;
  std::optional<PeriodRow> row = std::move(last_row);
  // The current month is used only when last month has no lines, and its figures then cover a
  // month still in progress. With lines in neither, the answer is an empty list and not an error.
  if (!row) {
    MARLOW_ASSIGN_OR_RETURN(auto this_row, month_row(app, this_month));
    if (!this_row) return std::vector<Insight>{};
    month = this_month;
    row = std::move(this_row);
  }
  const std::string name = month_name(month);
  std::vector<Insight> out;
  if (auto s = savings(*row, name)) out.push_back(std::move(*s));

  // Counted back from the chosen month, not from today, so the comparison stays between
  // neighbouring months after the fallback too.
  const Day before_month = close::prev_month(month);
  MARLOW_ASSIGN_OR_RETURN(auto now, spending_by_category(app, month));
  MARLOW_ASSIGN_OR_RETURN(auto before, spending_by_category(app, before_month));
  if (auto up = category_up(now, before, name, month_name(before_month)))
    out.push_back(std::move(*up));

  MARLOW_ASSIGN_OR_RETURN(auto budgets,
                          budget::side_budget_status(app, month, Grain::Month, std::nullopt));
  for (const auto& b : budgets) {
    // The row named Total is skipped so that only single categories are reported; a budget used up
    // exactly has zero remaining and is not overspent.
    if (b.remaining >= 0 || b.category == "Total") continue;
    out.push_back(
        {"overspent", fmt::format("{} went {} over its {} budget in {}.", b.category,
                                  close::dollars(b.remaining), close::dollars(b.budget), name)});
  }

  MARLOW_ASSIGN_OR_RETURN(
      auto lines, transactions::all_transactions(app, month, fin_core::day::month_end(month)));
  const auto n = std::count_if(lines.begin(), lines.end(),
                               [](const transactions::TxnRow& r) { return !r.category; });
  // The plural s moves between noun and verb: "1 transaction in March still needs", but "3
  // transactions in March still need".
  if (n > 0)
    out.push_back({"needs_category", fmt::format("{} transaction{} in {} still need{} a category.",
                                                 n, n == 1 ? "" : "s", name, n == 1 ? "s" : "")});
  return out;
}

}  // namespace fin_app::insights
