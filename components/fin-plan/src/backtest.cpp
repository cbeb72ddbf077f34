// backtest.cpp: the history table, blended returns, the backtest and its worst windows.
#include "fin_plan/backtest.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <tuple>

#include <fmt/format.h>

#include "bundled_tables.hpp"
#include "fin_core/day.hpp"
#include "fin_plan/scenario.hpp"
#include "json_numbers.hpp"

namespace fin_plan::backtest {

namespace {

using fin_core::json::OrderedJson;

// An optional "+" the number parsers do not take themselves; none for a sign after it.
std::optional<std::string_view> without_plus(std::string_view text) {
  // Text without a leading plus passes through unchanged, the empty text included, which the
  // readers below refuse themselves.
  if (text.empty() || text.front() != '+') return text;
  text.remove_prefix(1);
  // Without this check "+-5" would be read as -5.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
  return text;
}

std::optional<std::int32_t> read_year(std::string_view given) {
  const auto text = without_plus(given);
  if (!text) return std::nullopt;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  // The whole field must be used up: "1928x" stops early and " 1928" does not start with a digit,
  // so both give none.
  if (text->empty() || error != std::errc() || end != text->data() + text->size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> read_number(std::string_view given) {
  const auto text = without_plus(given);
  if (!text) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (text->empty() || error != std::errc() || end != text->data() + text->size()) {
    return std::nullopt;
  }
  return value;
}

// std::clamp would hand a NaN straight back, since every comparison with it is false, so it is
// turned into 0 first.
double clamp01(double share) {
  return std::isnan(share) ? 0.0 : std::clamp(share, 0.0, 1.0);
}

}  // namespace

// Reads line by line and keeps a row only when its first five fields all parse. Comments, the
// header and faulty rows are skipped without a message, so a damaged table shows up only as fewer
// years.
std::vector<HistoryYear> read_history(std::string_view text) {
  std::vector<HistoryYear> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a final newline the rest of the text is the last line, and removing all of it ends
    // the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#' || line.substr(0, 4) == "year") continue;
    std::vector<std::string_view> fields;
    // Splits at every comma and keeps empty fields, so a missing value fails to parse instead of
    // shifting the later columns.
    for (std::size_t from = 0;;) {
      const std::size_t comma = line.find(',', from);
      fields.push_back(
          line.substr(from, comma == std::string_view::npos ? line.npos : comma - from));
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
    // Columns after the fifth are allowed and ignored.
    if (fields.size() < 5) continue;
    const auto year = read_year(fields[0]);
    const auto stock = read_number(fields[1]);
    const auto bill = read_number(fields[2]);
    const auto bond = read_number(fields[3]);
    const auto inflation = read_number(fields[4]);
    if (!year || !stock || !bill || !bond || !inflation) continue;
    out.push_back({*year, *stock, *bill, *bond, *inflation});
  }
  return out;
}

const std::vector<HistoryYear>& history() {
  // Parsed on the first call and kept until the program ends, so callers may hold the reference.
  static const std::vector<HistoryYear> table = read_history(bundled::history_1928_2025());
  return table;
}

double blended_return(const HistoryYear& y, double stock_share) {
  const double s = clamp01(stock_share);
  return (s * y.stock + (1 - s) * y.bond + 1) / (y.inflation + 1) - 1;
}

std::vector<double> blended_returns(std::span<const HistoryYear> years, double stock_share) {
  std::vector<double> out;
  out.reserve(years.size());
  for (const HistoryYear& y : years) out.push_back(blended_return(y, stock_share));
  return out;
}

OrderedJson to_json(const BacktestWindow& w) {
  OrderedJson out = OrderedJson::object();
  out["startYear"] = w.start_year;
  out["succeeded"] = w.succeeded;
  out["finalCents"] = w.final_cents;
  // Null when the window's money never ran out.
  out["depletedYear"] = w.depleted_year ? OrderedJson(*w.depleted_year) : OrderedJson();
  out["annualisedReturn"] = finite_or_null(w.annualised_return);
  return out;
}

OrderedJson to_json(const BacktestResult& r) {
  OrderedJson out = OrderedJson::object();
  out["stockShare"] = finite_or_null(r.stock_share);
  out["years"] = r.years;
  out["successRate"] = finite_or_null(r.success_rate);
  out["firstYear"] = r.first_year;
  out["lastYear"] = r.last_year;
  OrderedJson windows = OrderedJson::array();
  for (const BacktestWindow& w : r.windows) windows.push_back(to_json(w));
  out["windows"] = std::move(windows);
  out["worst"] = r.worst;
  return out;
}

OrderedJson to_json(const MixRow& m) {
  OrderedJson out = OrderedJson::object();
  out["stockShare"] = finite_or_null(m.stock_share);
  out["successRate"] = finite_or_null(m.success_rate);
  out["worstYear"] = m.worst_year;
  out["worstFinalCents"] = m.worst_final_cents;
  out["medianFinalCents"] = m.median_final_cents;
  return out;
}

OrderedJson to_json(const BootstrapResult& b) {
  OrderedJson out = OrderedJson::object();
  out["successRate"] = finite_or_null(b.success_rate);
  out["p10Cents"] = b.p10_cents;
  out["p50Cents"] = b.p50_cents;
  out["p90Cents"] = b.p90_cents;
  out["runs"] = b.runs;
  out["blockYears"] = b.block_years;
  out["stockShare"] = finite_or_null(b.stock_share);
  return out;
}

// Replays the plan over each run of consecutive past years that is long enough, using that run's
// real returns in their historical order. Every window starts from the same resolved plan, so
// windows differ only in their returns.
tl::expected<BacktestResult, std::string> run(const projection::PlanInput& input,
                                              const params::Picks& picks, double stock_share) {
  const std::vector<HistoryYear>& years = history();
  if (auto refused = projection::refusal(input)) return tl::unexpected(std::move(*refused));
  auto resolved = scenario::resolve_with(input, params::Assumptions::defaults(), picks, true);
  if (!resolved) return tl::unexpected(resolved.error().text());
  const projection::PlanInput& plan = resolved->input;
  // Tried as a date only to reject an unusable start year before ages are computed from it.
  if (!fin_core::day::make_day(plan.start_year, 12, 31)) {
    return tl::unexpected(std::string("bad start year"));
  }
  const std::int64_t age = projection::age_at_year_end(plan.people[0], plan.start_year);
  // Both end years count: age 65 with a horizon of 95 needs 31 years. A horizon already passed
  // still gives one year.
  const std::int64_t length = std::max<std::int64_t>(plan.horizon_age - age, 0) + 1;
  // Also guarantees at least one window, which the success rate divides by, and a table that is
  // not empty for front and back.
  if (static_cast<std::int64_t>(years.size()) < length) {
    return tl::unexpected(
        fmt::format("The plan runs {} years but history only covers {}.", length, years.size()));
  }
  const auto n = static_cast<std::size_t>(length);
  // Blended once for the whole table; entry i belongs to years[i], and each window is a view into
  // this vector.
  const std::vector<double> real = blended_returns(years, stock_share);
  BacktestResult out;
  out.stock_share = stock_share;
  out.years = n;
  out.first_year = years.front().year;
  out.last_year = years.back().year;
  std::size_t succeeded = 0;
  // Windows overlap, each starting a year after the one before: 98 years and a plan of 31 give 68
  // windows.
  for (std::size_t p = 0; p + n <= years.size(); ++p) {
    const std::span<const double> path(real.data() + p, n);
    // An index past the window's end repeats its last return instead of reading beyond the span.
    const projection::Projection projected =
        projection::project(plan, [&](std::size_t i) { return path[std::min(i, n - 1)]; });
    BacktestWindow w;
    w.start_year = years[p].year;
    w.succeeded = !projected.summary.ran_out;
    w.depleted_year = projected.summary.depleted_year();
    w.final_cents = projected.rows.empty() ? 0 : projected.rows.back().end_balance;
    double growth = 1;
    for (const double r : path) growth *= 1 + r;
    // The geometric mean: +0.10 followed by -0.10 multiplies to 0.99, which is about -0.005 a year
    // rather than 0.
    w.annualised_return = std::pow(growth, 1.0 / static_cast<double>(n)) - 1;
    if (w.succeeded) ++succeeded;
    out.windows.push_back(w);
  }
  out.success_rate = static_cast<double>(succeeded) / static_cast<double>(out.windows.size());
  return out;
}

// Returns the start years of at most three windows, worst first. It sorts pointers, so the
// caller's list keeps its order.
std::vector<std::int32_t> worst_windows(const std::vector<BacktestWindow>& windows) {
  std::vector<const BacktestWindow*> order;
  order.reserve(windows.size());
  for (const BacktestWindow& w : windows) order.push_back(&w);
  std::stable_sort(order.begin(), order.end(),
                   [](const BacktestWindow* a, const BacktestWindow* b) {
                     // False sorts before true, so failed windows lead; then the smaller final
                     // balance, then the earlier start year. Windows that failed with equal
                     // balances therefore come out oldest first.
                     return std::tuple(a->succeeded, a->final_cents, a->start_year) <
                            std::tuple(b->succeeded, b->final_cents, b->start_year);
                   });
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i < order.size() && i < 3; ++i) out.push_back(order[i]->start_year);
  return out;
}

}  // namespace fin_plan::backtest
