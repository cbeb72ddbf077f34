// fin_app/goals/returns.hpp: the portfolio's value at the start and end of each recorded year and
// the money put in (the setting "portfolio_years", the same in every plan); each year's simple
// Dietz return beside the S&P 500's from the market history, both compounded; the checkup of
// the saved holdings; and which account kinds are investment accounts.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_core/json_rows.hpp"
#include "fin_plan/backtest.hpp"
#include "fin_plan/investments.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::returns {

inline constexpr std::string_view kSetting = "portfolio_years";
inline constexpr std::int64_t kMaxCents = 100'000'000'000;

// The lower-cased kind holds "invest", "retire", "brokerage", "ira", "401", "403" or "hsa".
bool is_investment_kind(std::string_view kind);

struct PortfolioYear {
  std::int32_t year = 0;
  std::optional<std::int64_t> start_cents;
  std::int64_t end_cents = 0;
  std::int64_t added_cents = 0;  // put in less taken out
  bool operator==(const PortfolioYear&) const = default;
};

struct YearReturn {
  std::int32_t year = 0;
  std::int64_t start_cents = 0;  // the one used; 0 when there is none
  std::int64_t end_cents = 0;
  std::int64_t added_cents = 0;
  std::int64_t gain_cents = 0;
  std::optional<double> return_rate;
  std::optional<double> sp500_rate;
  bool operator==(const YearReturn&) const = default;
};

struct ReturnsReport {
  std::vector<YearReturn> years;
  std::optional<double> yours_total;
  std::optional<double> sp500_total;
  std::int32_t data_through = 0;
  bool operator==(const ReturnsReport&) const = default;
};

// {"year","startCents","endCents","addedCents","gainCents","returnRate","sp500Rate"} and
// {"years","yoursTotal","sp500Total","dataThrough"}, null for an absent rate or total.
fin_core::json::OrderedJson to_json(const YearReturn& row);
fin_core::json::OrderedJson to_json(const ReturnsReport& report);
[[nodiscard]] tl::expected<PortfolioYear, std::string> year_from_json(
    const fin_core::json::Json& value);

// The report of recorded years sorted by year, against `history` in year order.
ReturnsReport report(std::span<const PortfolioYear> years,
                     std::span<const fin_plan::backtest::HistoryYear> history);

Result<std::vector<PortfolioYear>> portfolio_years(const App& app);
Result<void> store_years(App& app, std::span<const PortfolioYear> years);
// Adds the year, or replaces the entry of the same year; the new report.
Result<ReturnsReport> set_portfolio_year(App& app, PortfolioYear entry);
// A year not recorded is no error; the new report.
Result<ReturnsReport> remove_portfolio_year(App& app, std::int32_t year);
Result<ReturnsReport> yearly_returns(const App& app);
// The saved holdings against the target mix of the risk level at the first person's age (45
// when there is no person or no readable birth date).
Result<fin_plan::investments::Checkup> investment_checkup(const App& app,
                                                          fin_plan::investments::Risk risk);

}  // namespace fin_app::returns

template <>
struct fin_core::json::rows::RowTable<fin_app::returns::PortfolioYear> {
  static const Table<fin_app::returns::PortfolioYear>& get();
};
