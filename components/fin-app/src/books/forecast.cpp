// forecast.cpp: the cash forecast. Income and spending are the averages of the last (at most)
// twelve months of history; with a full year of history, income also leans on the same month a
// year before.
#include "fin_app/books/forecast.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include "fin_app/app.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_app/business/side_books.hpp"
#include "fin_core/money.hpp"

namespace fin_app {

namespace forecast {

fin_core::json::OrderedJson to_json(const ForecastMonth& month) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["month"] = month.month;
  out["incomeCents"] = month.income_cents;
  out["spendingCents"] = month.spending_cents;
  out["netCents"] = month.net_cents;
  out["balanceCents"] = month.balance_cents;
  return out;
}

fin_core::json::OrderedJson to_json(const Forecast& forecast) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["startBalanceCents"] = forecast.start_balance_cents;
  out["historyMonths"] = forecast.history_months;
  out["seasonalIncome"] = forecast.seasonal_income;
  out["months"] = fin_core::json::OrderedJson::array();
  for (const auto& m : forecast.months) out["months"].push_back(to_json(m));
  return out;
}

namespace {

constexpr std::uint32_t kMaxMonths = 60;
constexpr int kHistoryMonths = 24;
constexpr std::size_t kAverageMonths = 12;
constexpr std::size_t kSeasonalHistory = 12;

// Sums stay in 128 bits; what reaches a record is held within the 64-bit range.
using fin_core::money::held;

// Division rounding toward minus infinity.
__int128 floor_div(__int128 a, __int128 b) {
  __int128 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The mean of the amounts to the nearest cent, halves going up.
std::int64_t average(const std::vector<std::int64_t>& amounts) {
  __int128 sum = 0;
  for (auto a : amounts) sum += a;
  const auto n = static_cast<__int128>(amounts.size());
  return held(floor_div(sum + n / 2, n));
}

}  // namespace

Result<forecast::Forecast> forecast(const App& app, std::uint32_t months) {
  using fin_core::day::add_months;
  using fin_core::day::format_month;
  if (months < 1 || months > kMaxMonths) return fail("Choose between 1 and 60 months.");
  const Day today = app.today();
  const Day this_month = today - std::chrono::days(fin_core::day::day_of(today) - 1);

  // The store widens the range to whole months, so ending on the first day of the previous
  // month takes that whole month in.
  MARLOW_ASSIGN_OR_RETURN(auto window, side_books::side_cash_flow(
                                           app, add_months(this_month, -kHistoryMonths),
                                           add_months(this_month, -1), Grain::Month, std::nullopt));
  const auto first_active =
      std::find_if(window.begin(), window.end(), [](const PeriodRow& r) { return r.count > 0; });
  if (first_active == window.end())
    return fail("Import at least one full month of statements to see a projection.");
  const std::vector<PeriodRow> history(first_active, window.end());

  std::vector<std::int64_t> incomes;
  std::vector<std::int64_t> spendings;
  const std::size_t recent = std::min(history.size(), kAverageMonths);
  for (auto it = history.end() - static_cast<std::ptrdiff_t>(recent); it != history.end(); ++it) {
    incomes.push_back(it->income_cents);
    spendings.push_back(it->spending_cents);
  }
  const std::int64_t average_income = average(incomes);
  const std::int64_t average_spending = average(spendings);
  std::map<std::string, std::int64_t> income_by_month;
  for (const PeriodRow& r : history) income_by_month.emplace(r.period, r.income_cents);
  const bool seasonal = history.size() >= kSeasonalHistory;

  MARLOW_ASSIGN_OR_RETURN(auto accounts, accounts::list(app));
  __int128 balance = 0;
  for (const AccountRow& a : accounts) balance += a.balance_cents;

  MARLOW_ASSIGN_OR_RETURN(auto so_far, side_books::side_cash_flow(app, this_month, this_month,
                                                                  Grain::Month, std::nullopt));
  const std::int64_t income_so_far = so_far.empty() ? 0 : so_far.front().income_cents;
  const std::int64_t spending_so_far = so_far.empty() ? 0 : so_far.front().spending_cents;

  forecast::Forecast out;
  out.start_balance_cents = held(balance);
  out.history_months = static_cast<std::uint32_t>(history.size());
  out.seasonal_income = seasonal;
  for (std::uint32_t k = 0; k < months; ++k) {
    const Day month = add_months(this_month, static_cast<int>(k));
    __int128 income = average_income;
    if (seasonal) {
      const auto last_year = income_by_month.find(format_month(add_months(month, -12)));
      if (last_year != income_by_month.end())
        income = floor_div(__int128(last_year->second) + average_income + 1, 2);
    }
    __int128 spending = average_spending;
    if (k == 0) {
      income = std::max<__int128>(income - income_so_far, 0);
      spending = std::max<__int128>(spending - spending_so_far, 0);
    }
    const __int128 net = income - spending;
    balance += net;
    out.months.push_back(
        {format_month(month), held(income), held(spending), held(net), held(balance)});
  }
  return out;
}

}  // namespace forecast

}  // namespace fin_app
