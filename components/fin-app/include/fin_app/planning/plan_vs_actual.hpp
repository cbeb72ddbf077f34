// fin_app/planning/plan_vs_actual.hpp: since a start day, has the household saved as much as the
// viewed plan said? The plan projected from the real savings at the start, turned into money of
// each date by an inflation rate, beside the books' month-end savings and the journal's check-ins.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_core/day.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::plan_vs_actual {

using fin_core::day::Day;

inline constexpr std::string_view kSetting = "plan_vs_actual";
inline constexpr double kDefaultInflation = 0.025;

struct PlanVsActualSettings {
  std::optional<std::string> start;  // as typed
  std::optional<double> inflation;   // a fraction
};
// {"start","inflation"}, null for what is unset.
fin_core::json::OrderedJson to_json(const PlanVsActualSettings& settings);
// An object (a missing member is null, other members are ignored) or an array of the members in
// that order; a member of the wrong JSON type is refused.
[[nodiscard]] tl::expected<PlanVsActualSettings, std::string> settings_from_json(
    const fin_core::json::Json& value);

struct MonthPoint {
  std::string month;
  std::string end;
  std::int64_t actual_cents = 0;
  std::int64_t net_worth_cents = 0;
  std::int64_t plan_cents = 0;
  std::int64_t low_cents = 0;
  std::int64_t high_cents = 0;
};
fin_core::json::OrderedJson to_json(const MonthPoint& point);

struct PathPoint {
  std::string date;
  std::int32_t age = 0;
  std::int64_t plan_cents = 0;
  std::int64_t low_cents = 0;
  std::int64_t high_cents = 0;
};
fin_core::json::OrderedJson to_json(const PathPoint& point);

struct CheckIn {
  std::string date;  // as stored
  std::string note;
  std::int64_t savings_cents = 0;
  std::int64_t plan_cents = 0;
};
fin_core::json::OrderedJson to_json(const CheckIn& check_in);

struct PlanVsActual {
  bool example = false;
  std::string start;
  std::string default_start;
  std::string start_source;  // "chosen", "tracking", "statements" or "today"
  double inflation = kDefaultInflation;
  std::int64_t start_savings_cents = 0;
  std::vector<MonthPoint> months;
  std::vector<PathPoint> ahead_path;
  std::int64_t ahead_cents = 0;
  double ahead_share = 0;
  std::string status;  // "ahead", "on track", "behind" or "no data"
  bool within_range = true;
  std::vector<CheckIn> check_ins;
};
fin_core::json::OrderedJson to_json(const PlanVsActual& reply);

// The plan's yearly savings path from a start day: element i is i + 1 years after it.
struct Path {
  std::vector<std::int64_t> plan;
  std::vector<std::int64_t> low;
  std::vector<std::int64_t> high;
  std::vector<std::int32_t> ages;
  std::int64_t start_cents = 0;
  double inflation = 0;
  Day start{};
  struct At {
    std::int64_t plan = 0;
    std::int64_t low = 0;
    std::int64_t high = 0;
  };
  // Straight between year ends, grown by inflation over the whole span.
  At on(Day day) const;
};

// Trimmed "%Y-%m-%d"; "Start date: use a date like 2025-01-01 (got "{}")." quoting the text as
// given.
Result<Day> parse_day(std::string_view text);

Result<PlanVsActualSettings> settings(const App& app);
// "Start date: pick a day that has already happened.", "Inflation: pick a yearly rate between
// -5% and 20%."; the start text stored as given.
Result<void> save_settings(App& app, const PlanVsActualSettings& settings);
// Runs the engine (300 runs) under the caller's lock.
Result<PlanVsActual> plan_vs_actual(App& app);

}  // namespace fin_app::plan_vs_actual
