// returns.cpp: see returns.hpp.
#include "fin_app/goals/returns.hpp"
#include "fin_app/goals/investments.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_core/day.hpp"
#include "fin_core/person.hpp"
#include "fin_core/text.hpp"

namespace fin_app::returns {

namespace {

namespace rows_io = fin_core::json::rows;
using fin_core::json::OrderedJson;

// An absent rate is written as null, which keeps the key in the output and tells "no rate" apart
// from a true rate of 0.
OrderedJson rate(const std::optional<double>& r) {
  return r ? OrderedJson(*r) : OrderedJson(nullptr);
}

// Ascending order matters to report, which looks back at the entry just before to find a year's
// starting value.
void sort_years(std::vector<PortfolioYear>& years) {
  std::stable_sort(years.begin(), years.end(),
                   [](const PortfolioYear& a, const PortfolioYear& b) { return a.year < b.year; });
}

// Both directions are tested because the added amount may be negative, when more was taken out
// than put in.
bool too_large(std::int64_t cents) {
  return cents > kMaxCents || cents < -kMaxCents;
}

}  // namespace

// The marks are looked for anywhere in the lowercased kind, so "Roth IRA" matches on "ira" and
// "401(k)" on "401".
bool is_investment_kind(std::string_view kind) {
  static constexpr std::array<std::string_view, 7> kMarks{"invest", "retire", "brokerage", "ira",
                                                          "401",    "403",    "hsa"};
  const std::string lower = fin_core::text::ascii_lower(kind);
  for (const auto m : kMarks)
    if (lower.find(m) != std::string::npos) return true;
  return false;
}

OrderedJson to_json(const YearReturn& row) {
  OrderedJson out = OrderedJson::object();
  out["year"] = row.year;
  out["startCents"] = row.start_cents;
  out["endCents"] = row.end_cents;
  out["addedCents"] = row.added_cents;
  out["gainCents"] = row.gain_cents;
  out["returnRate"] = rate(row.return_rate);
  out["sp500Rate"] = rate(row.sp500_rate);
  return out;
}

OrderedJson to_json(const ReturnsReport& report) {
  OrderedJson years = OrderedJson::array();
  for (const YearReturn& y : report.years) years.push_back(to_json(y));
  OrderedJson out = OrderedJson::object();
  out["years"] = std::move(years);
  out["yoursTotal"] = rate(report.yours_total);
  out["sp500Total"] = rate(report.sp500_total);
  out["dataThrough"] = report.data_through;
  return out;
}

tl::expected<PortfolioYear, std::string> year_from_json(const fin_core::json::Json& value) {
  return rows_io::from_value<PortfolioYear>(value);
}

// Expects years in ascending order with one entry for each year, as set_portfolio_year stores
// them. It reads no settings, so the result depends only on the two lists passed in.
ReturnsReport report(std::span<const PortfolioYear> years,
                     std::span<const fin_plan::backtest::HistoryYear> history) {
  ReturnsReport out;
  // Takes the last history entry as the newest, so history must be in ascending order too. With no
  // history the year is 0.
  out.data_through = history.empty() ? 0 : history.back().year;
  std::optional<std::pair<std::int32_t, std::int64_t>> before;  // year and end value
  double yours = 1.0;
  double market = 1.0;
  bool any_pair = false;
  for (const PortfolioYear& y : years) {
    YearReturn row;
    row.year = y.year;
    row.end_cents = y.end_cents;
    row.added_cents = y.added_cents;
    std::optional<std::int64_t> start = y.start_cents;
    // A start value entered for the year wins. Otherwise the previous entry's end value is used,
    // but only if it is for the year directly before: the end of 2021 can start 2022, not 2023.
    // With neither, the year has no gain and no rate.
    if (!start && before && before->first == y.year - 1) start = before->second;
    const auto h = std::find_if(history.begin(), history.end(),
                                [&](const auto& hy) { return hy.year == y.year; });
    if (h != history.end()) row.sp500_rate = h->stock;
    if (start) {
      row.start_cents = *start;
      // Stored values are held to 100,000,000,000 cents, so this stays far inside 64 bits.
      row.gain_cents = y.end_cents - y.added_cents - *start;
      // Money added during the year counts for half, as if it had been invested for half the year.
      // With a start of 100, 20 added and an end of 131, the gain is 11, the base is 110 and the
      // rate is 0.10.
      const double base = static_cast<double>(*start) + static_cast<double>(y.added_cents) / 2.0;
      // A large withdrawal can bring the base to zero or below, as with a start of 100 and -200
      // added. The rate is then left unset, while the gain is still reported.
      if (base > 0) row.return_rate = static_cast<double>(row.gain_cents) / base;
    }
    // Only years with both rates enter the totals, so the two totals cover the same years and can
    // be compared. Rates compound: 10% followed by -10% gives 1.1 * 0.9 = 0.99, a total of -1%.
    if (row.return_rate && row.sp500_rate) {
      yours *= 1.0 + *row.return_rate;
      market *= 1.0 + *row.sp500_rate;
      any_pair = true;
    }
    // Kept even when this year had no start value, so that the first entry can still supply the
    // start of the second.
    before = {y.year, y.end_cents};
    out.years.push_back(row);
  }
  // Without a single comparable year both totals stay unset, not 0%.
  if (any_pair) {
    out.yours_total = yours - 1.0;
    out.sp500_total = market - 1.0;
  }
  return out;
}

// Sorts after reading, so callers get ascending years whatever order the stored text has.
// Unreadable text is an error, which also stops an edit from overwriting it.
Result<std::vector<PortfolioYear>> portfolio_years(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(const auto text, from_store(app.db().get_setting(kSetting)));
  if (!text) return std::vector<PortfolioYear>{};
  auto years = rows_io::from_text<std::vector<PortfolioYear>>(*text);
  if (!years) return fail("yearly values are unreadable: " + years.error());
  sort_years(*years);
  return std::move(*years);
}

// Replaces the whole stored list and checks nothing, so callers must validate the entries first.
Result<void> store_years(App& app, std::span<const PortfolioYear> years) {
  OrderedJson list = OrderedJson::array();
  for (const PortfolioYear& y : years) list.push_back(rows_io::to_ordered(y));
  return from_store(app.db().set_setting(kSetting, fin_core::json::write(list)));
}

Result<ReturnsReport> set_portfolio_year(App& app, PortfolioYear entry) {
  const int this_year = fin_core::day::year_of(app.today());
  // The current year is allowed, and its end value is then simply the value so far.
  if (entry.year < 1900 || entry.year > this_year)
    return fail(fmt::format("Choose a year from 1900 to {}.", this_year));
  // The added amount is left out of this test because a negative one stands for a net withdrawal.
  if (entry.end_cents < 0 || (entry.start_cents && *entry.start_cents < 0))
    return fail("A value can't be negative.");
  if (entry.end_cents > kMaxCents || too_large(entry.added_cents) ||
      (entry.start_cents && *entry.start_cents > kMaxCents))
    return fail("That amount is too large.");
  MARLOW_ASSIGN_OR_RETURN(auto years, portfolio_years(app));
  // Dropping the old entry before adding the new one keeps a single entry for each year and makes
  // this both the add and the edit.
  std::erase_if(years, [&](const PortfolioYear& y) { return y.year == entry.year; });
  years.push_back(entry);
  sort_years(years);
  MARLOW_TRY(store_years(app, years));
  return yearly_returns(app);
}

// Removing a year that isn't there is no error: the same list is written back and the report is
// returned as usual.
Result<ReturnsReport> remove_portfolio_year(App& app, std::int32_t year) {
  MARLOW_ASSIGN_OR_RETURN(auto years, portfolio_years(app));
  std::erase_if(years, [&](const PortfolioYear& y) { return y.year == year; });
  MARLOW_TRY(store_years(app, years));
  return yearly_returns(app);
}

Result<ReturnsReport> yearly_returns(const App& app) {
  const auto& history = fin_plan::backtest::history();
  MARLOW_ASSIGN_OR_RETURN(const auto years, portfolio_years(app));
  return report(years, history);
}

Result<fin_plan::investments::Checkup> investment_checkup(const App& app,
                                                          fin_plan::investments::Risk risk) {
  const Day today = app.today();
  MARLOW_ASSIGN_OR_RETURN(const auto household, household::peek(app));
  // This age is used when the household has no people or when the first person's birth date
  // doesn't parse. Only the first person's age counts.
  std::int32_t age = 45;
  if (!household.people.empty()) {
    if (const auto born = fin_core::day::parse_day(household.people.front().birthDate))
      age = fin_core::person::age_on(*born, today);
  }
  MARLOW_ASSIGN_OR_RETURN(const auto holdings, investments::holdings(app));
  auto checked = fin_plan::investments::checkup(holdings, risk, age);
  if (!checked) return fail(checked.error());
  return std::move(*checked);
}

}  // namespace fin_app::returns

namespace fin_core::json::rows {

using fin_app::returns::PortfolioYear;

// The table is built once, on the first call, and shared after that. It serves both reading and
// writing, so a key changed here no longer matches values already stored. startCents is the one
// member that isn't required, since report can often take it from the year before.
const Table<PortfolioYear>& RowTable<PortfolioYear>::get() {
  using R = PortfolioYear;
  static const Table<R> table{"PortfolioYear",
                              {
                                  member("year", &R::year, true),
                                  member("startCents", &R::start_cents, false, Write::Present),
                                  member("endCents", &R::end_cents, true),
                                  member("addedCents", &R::added_cents, true),
                              }};
  return table;
}

}  // namespace fin_core::json::rows
