// fin_app/reports/dashboard.hpp: where the person placed the Overview's widgets (kept in
// "dashboard.layout" after a sanity check), and the spending pace card's running totals.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_app/app_error.hpp"
#include "fin_core/day.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}

namespace fin_app::dashboard {

using fin_core::day::Day;

inline constexpr std::string_view kSetting = "dashboard.layout";

struct WidgetPlace {
  std::string key;
  std::uint8_t column = 0;
  bool hidden = false;
  fin_core::json::Json settings = fin_core::json::Json::object();  // the page's own, any values
  bool operator==(const WidgetPlace&) const = default;
};

struct DashboardLayout {
  std::uint32_t version = 0;  // the page's, never read here
  std::vector<WidgetPlace> widgets;
  bool operator==(const DashboardLayout&) const = default;
};

// {"version","widgets":[{"key","column","hidden","settings"}]}, settings keys in byte order.
fin_core::json::OrderedJson to_json(const DashboardLayout& layout);
// Unknown keys skipped, missing ones defaulted; "missing field `key`" and the type errors of the
// JSON reader otherwise.
tl::expected<DashboardLayout, std::string> layout_from_json(const fin_core::json::Json& value);

// The first problem of the layout, in the order the person would fix them.
Result<void> check(const DashboardLayout& layout);

// The stored layout; the empty one when none is stored or it does not read.
Result<DashboardLayout> dashboard_layout(const App& app);
Result<DashboardLayout> save_dashboard_layout(App& app, DashboardLayout layout);

struct SpendingPace {
  std::string this_month;               // the first day of the day's month
  std::string last_month;               // the first day of the month before
  std::vector<std::int64_t> this_days;  // running spending from the 1st through the day
  std::vector<std::int64_t> last_days;  // running spending of the whole month before
  std::int64_t this_total = 0;
  std::int64_t last_same_day = 0;
  std::int64_t last_total = 0;
  bool operator==(const SpendingPace&) const = default;
};

// {"thisMonth","lastMonth","thisDays","lastDays","thisTotal","lastSameDay","lastTotal"}.
fin_core::json::OrderedJson to_json(const SpendingPace& pace);

// Running money out per day from `first` through `last`; a day of more refunds than spending
// adds nothing. Empty when `first` is after `last`.
Result<std::vector<std::int64_t>> running(const App& app, Day first, Day last);

// "not a date: {text}" for a text that does not read.
Result<SpendingPace> spending_pace(const App& app, std::string_view day_text);
Result<SpendingPace> spending_pace_on(const App& app, Day day);

}  // namespace fin_app::dashboard
