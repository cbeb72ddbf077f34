// fin_plan/backtest.hpp: the plan against market history. The built-in table of yearly US
// returns (1928 to 2025), the real return of a stock and bond mix in each year, the backtest
// over every run of consecutive years as long as the plan, its worst windows and the comparison
// of stock shares. Pure.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"
#include "fin_plan/params.hpp"
#include "fin_plan/projection.hpp"

namespace fin_plan::backtest {

struct HistoryYear {
  std::int32_t year = 0;
  double stock = 0;  // nominal fractions
  double bill = 0;
  double bond = 0;
  double inflation = 0;
  bool operator==(const HistoryYear&) const = default;
};

// Reads a history text: comment lines ("#") and the header ("year...") are skipped, so is any
// line without a 32-bit year and four numbers; fields after the fifth are ignored.
std::vector<HistoryYear> read_history(std::string_view text);
// The built-in table, 98 years.
const std::vector<HistoryYear>& history();

// (s × stock + (1 − s) × bond + 1) / (inflation + 1) − 1, the share clamped to 0..1.
double blended_return(const HistoryYear& year, double stock_share);
std::vector<double> blended_returns(std::span<const HistoryYear> years, double stock_share);

struct BacktestWindow {
  std::int32_t start_year = 0;
  bool succeeded = false;
  std::int64_t final_cents = 0;
  std::optional<std::int32_t> depleted_year;
  double annualised_return = 0;
  bool operator==(const BacktestWindow&) const = default;
};

struct BacktestResult {
  double stock_share = 0;  // as the caller passed it
  std::uint64_t years = 0;
  double success_rate = 0;
  std::int32_t first_year = 0;  // of the whole history
  std::int32_t last_year = 0;
  std::vector<BacktestWindow> windows;  // ascending start year
  std::vector<std::int32_t> worst;      // up to three start years, worst first
  bool operator==(const BacktestResult&) const = default;
};

struct MixRow {
  double stock_share = 0;
  double success_rate = 0;
  std::int32_t worst_year = 0;
  std::int64_t worst_final_cents = 0;
  std::int64_t median_final_cents = 0;
  bool operator==(const MixRow&) const = default;
};

struct BootstrapResult {
  double success_rate = 0;
  std::int64_t p10_cents = 0;
  std::int64_t p50_cents = 0;
  std::int64_t p90_cents = 0;
  std::uint64_t runs = 0;
  std::uint64_t block_years = 0;
  double stock_share = 0;
  bool operator==(const BootstrapResult&) const = default;
};

// {"startYear","succeeded","finalCents","depletedYear","annualisedReturn"}.
fin_core::json::OrderedJson to_json(const BacktestWindow& window);
// {"stockShare","years","successRate","firstYear","lastYear","windows","worst"}.
fin_core::json::OrderedJson to_json(const BacktestResult& result);
// {"stockShare","successRate","worstYear","worstFinalCents","medianFinalCents"}.
fin_core::json::OrderedJson to_json(const MixRow& row);
// {"successRate","p10Cents","p50Cents","p90Cents","runs","blockYears","stockShare"}.
fin_core::json::OrderedJson to_json(const BootstrapResult& result);

// The plan, resolved with the default assumptions and `picks`, replayed over every window of
// the history as long as the plan; `worst` is left empty. Fails with a pick's message, "bad start
// year" for a start year without a 31 December, or "The plan runs {} years but history only
// covers {}.".
[[nodiscard]] tl::expected<BacktestResult, std::string> run(const projection::PlanInput& input,
                                                            const params::Picks& picks,
                                                            double stock_share);

// The start years of the first three windows ordered by (succeeded, final balance, start year),
// failed windows first.
std::vector<std::int32_t> worst_windows(const std::vector<BacktestWindow>& windows);

}  // namespace fin_plan::backtest
