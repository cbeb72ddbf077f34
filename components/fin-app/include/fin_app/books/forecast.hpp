// fin_app/books/forecast.hpp: the cash forecast, month by month from the current month, built from
// the monthly totals of the past 24 months and today's account balances.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::forecast {

struct ForecastMonth {
  std::string month;  // "%Y-%m"
  std::int64_t income_cents = 0;
  std::int64_t spending_cents = 0;  // money out as a positive amount
  std::int64_t net_cents = 0;
  std::int64_t balance_cents = 0;  // at the month's end
  bool operator==(const ForecastMonth&) const = default;
};

struct Forecast {
  std::int64_t start_balance_cents = 0;
  std::uint32_t history_months = 0;   // 1 to 24
  bool seasonal_income = false;       // income follows last year's months
  std::vector<ForecastMonth> months;  // from the current month on
  bool operator==(const Forecast&) const = default;
};

// {"month","incomeCents","spendingCents","netCents","balanceCents"}.
fin_core::json::OrderedJson to_json(const ForecastMonth& month);
// {"startBalanceCents","historyMonths","seasonalIncome","months"}.
fin_core::json::OrderedJson to_json(const Forecast& forecast);

// 1 to 60 months from the current month, from the monthly totals of the 24 months before it.
Result<forecast::Forecast> forecast(const App& app, std::uint32_t months);

}  // namespace fin_app::forecast
