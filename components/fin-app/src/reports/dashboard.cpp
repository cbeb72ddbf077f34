// dashboard.cpp: the widget layout and the spending pace.
#include "fin_app/reports/dashboard.hpp"

#include <fmt/format.h>

#include <limits>
#include <map>
#include <set>

#include "fin_app/app.hpp"
#include "fin_app/days.hpp"
#include "fin_db/lines.hpp"
#include "wide_sum.hpp"

namespace fin_app::dashboard {

using fin_core::json::Json;
using fin_core::json::OrderedJson;
namespace day = fin_core::day;

namespace {

// Keeps the widget layout of the dashboard in one JSON setting, and measures spending day by day
// against the previous month. A layout is read by layout_from_json, which uses widget_from_json
// for each widget, and is saved only after check accepts it. For the pace, spending_pace_on works
// out the two month spans, and running turns the daily spending of each into cumulative totals.
constexpr std::size_t kMaxWidgets = 40;
constexpr std::size_t kMaxKeyBytes = 40;
constexpr std::size_t kMaxSettingsBytes = 2048;

// Compared by plain ranges, so the locale has no influence and bytes outside ASCII fail.
bool good_key(std::string_view key) {
  if (key.empty() || key.size() > kMaxKeyBytes) return false;
  for (const char c : key) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// nlohmann's plain json keeps object keys in byte order, which is the stored order.
std::string settings_text(const Json& settings) {
  return fin_core::json::write(settings);
}

// Reads a whole number from 0 up to the largest T. Signed and unsigned values take separate paths,
// because a large unsigned one would not fit the signed type. For u8, 255 passes, 256 and -1 are
// an invalid value, and 1.5 is an invalid type.
template <class T>
tl::expected<T, std::string> whole(const Json& value, std::string_view field,
                                   std::string_view expected) {
  if (!value.is_number_integer() && !value.is_number_unsigned())
    return tl::unexpected(fmt::format("invalid type for field `{}`: expected {}", field, expected));
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > std::numeric_limits<T>::max())
      return tl::unexpected(
          fmt::format("invalid value for field `{}`: expected {}", field, expected));
    return static_cast<T>(v);
  }
  const auto v = value.get<std::int64_t>();
  if (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<T>::max())
    return tl::unexpected(
        fmt::format("invalid value for field `{}`: expected {}", field, expected));
  return static_cast<T>(v);
}

tl::expected<WidgetPlace, std::string> widget_from_json(const Json& value) {
  MARLOW_ASSIGN_OR_RETURN(
      auto r, fin_core::json::Record::from(value, {"key", "column", "hidden", "settings"}));
  WidgetPlace w;
  MARLOW_ASSIGN_OR_RETURN(auto key, r.str("key"));
  w.key = std::move(key);
  // Without a column the widget keeps the default of WidgetPlace.
  if (r.has("column")) {
    MARLOW_ASSIGN_OR_RETURN(auto column, whole<std::uint8_t>(*r.get("column"), "column", "u8"));
    w.column = column;
  }
  MARLOW_ASSIGN_OR_RETURN(auto hidden, r.opt_bool("hidden"));
  w.hidden = hidden.value_or(false);
  if (r.has("settings")) {
    const Json& s = *r.get("settings");
    if (!s.is_object()) return tl::unexpected(fin_core::json::invalid_type(s, "a map"));
    w.settings = s;
  }
  return w;
}

}  // namespace

OrderedJson to_json(const DashboardLayout& layout) {
  OrderedJson out = OrderedJson::object();
  out["version"] = layout.version;
  OrderedJson widgets = OrderedJson::array();
  for (const auto& w : layout.widgets) {
    OrderedJson one = OrderedJson::object();
    one["key"] = w.key;
    one["column"] = w.column;
    one["hidden"] = w.hidden;
    // Passes through the stored text form, so the settings keep the key order of that text inside
    // the ordered output.
    one["settings"] = OrderedJson::parse(settings_text(w.settings));
    widgets.push_back(std::move(one));
  }
  out["widgets"] = std::move(widgets);
  return out;
}

// Tests types and number ranges only. The number of widgets, their keys and duplicates are left to
// check, which save_dashboard_layout runs.
tl::expected<DashboardLayout, std::string> layout_from_json(const Json& value) {
  MARLOW_ASSIGN_OR_RETURN(auto r, fin_core::json::Record::from(value, {"version", "widgets"}));
  DashboardLayout layout;
  if (r.has("version")) {
    MARLOW_ASSIGN_OR_RETURN(auto version,
                            whole<std::uint32_t>(*r.get("version"), "version", "u32"));
    layout.version = version;
  }
  if (r.has("widgets")) {
    const Json& list = *r.get("widgets");
    if (!list.is_array()) return tl::unexpected(fin_core::json::invalid_type(list, "a sequence"));
    for (const Json& item : list) {
      MARLOW_ASSIGN_OR_RETURN(auto w, widget_from_json(item));
      layout.widgets.push_back(std::move(w));
    }
  }
  return layout;
}

Result<void> check(const DashboardLayout& layout) {
  if (layout.widgets.size() > kMaxWidgets)
    return fail(fmt::format("Keep it to {} widgets or fewer.", kMaxWidgets));
  // The views point into the keys of layout, which outlives the set and is not changed here.
  std::set<std::string_view> seen;
  for (const WidgetPlace& w : layout.widgets) {
    if (!good_key(w.key)) return fail("A widget name is not valid.");
    if (!seen.insert(w.key).second)
      return fail(fmt::format("The widget {} is listed twice.", w.key));
    if (w.column > 1) return fail("The dashboard has two columns.");
    // Measured on the written text in bytes, not on the number of settings.
    if (settings_text(w.settings).size() > kMaxSettingsBytes)
      return fail(fmt::format("The settings for {} are too large.", w.key));
  }
  return {};
}

Result<DashboardLayout> dashboard_layout(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(kSetting)));
  if (!text) return DashboardLayout{};
  auto parsed = fin_core::json::parse(*text);
  // Text that can't be read counts as no saved layout, so the dashboard still opens. The stored
  // text stays in place until the next save.
  if (!parsed) return DashboardLayout{};
  auto layout = layout_from_json(*parsed);
  return layout ? std::move(*layout) : DashboardLayout{};
}

Result<DashboardLayout> save_dashboard_layout(App& app, DashboardLayout layout) {
  MARLOW_TRY(check(layout));
  MARLOW_TRY(from_store(app.db().set_setting(kSetting, fin_core::json::write(to_json(layout)))));
  return layout;
}

OrderedJson to_json(const SpendingPace& pace) {
  OrderedJson out = OrderedJson::object();
  out["thisMonth"] = pace.this_month;
  out["lastMonth"] = pace.last_month;
  out["thisDays"] = pace.this_days;
  out["lastDays"] = pace.last_days;
  out["thisTotal"] = pace.this_total;
  out["lastSameDay"] = pace.last_same_day;
  out["lastTotal"] = pace.last_total;
  return out;
}

// Gives one cumulative total for each day from first to last, both included, so index 0 is the
// first day. A day without spending repeats the total before it: 500, nothing, 200 gives 500, 500,
// 700.
Result<std::vector<std::int64_t>> running(const App& app, Day first, Day last) {
  if (first > last) return std::vector<std::int64_t>{};
  MARLOW_ASSIGN_OR_RETURN(auto daily,
                          from_store(fin_db::lines::daily_spending(app.db(), first, last)));
  // Keyed by the day as text, as the store returns it, which is why the loop formats each day for
  // its lookup.
  std::map<std::string, std::int64_t> by_day;
  for (const auto& [d, cents] : daily) by_day[d] = cents.cents();
  std::vector<std::int64_t> out;
  __int128 sum = 0;
  for (Day d = first; d <= last; d += std::chrono::days(1)) {
    // A day whose net is zero or negative adds nothing, so the totals never fall: 500, -300, 200
    // also gives 500, 500, 700.
    if (const auto it = by_day.find(day::format_day(d)); it != by_day.end() && it->second > 0)
      sum += it->second;
    // Narrowed on each day, so a total that doesn't fit ends the call with an error.
    MARLOW_ASSIGN_OR_RETURN(auto v, wide_sum::narrow(sum));
    out.push_back(v);
  }
  return out;
}

Result<SpendingPace> spending_pace(const App& app, std::string_view day_text) {
  MARLOW_ASSIGN_OR_RETURN(auto d, parse_day(day_text));
  return spending_pace_on(app, d);
}

Result<SpendingPace> spending_pace_on(const App& app, Day d) {
  // Keeps a year of margin inside the range of the calendar type, since the month before a January
  // lies in the previous year.
  if (day::year_of(d) < -32766 || day::year_of(d) > 32766) return fail("bad date");
  // For 2024-03-15 this gives 2024-03-01, then 2024-02-29 as the end of last month and 2024-02-01
  // as its start.
  const Day this_start = d - std::chrono::days(day::day_of(d) - 1);
  const Day last_end = this_start - std::chrono::days(1);
  const Day last_start = last_end - std::chrono::days(day::day_of(last_end) - 1);
  MARLOW_ASSIGN_OR_RETURN(auto this_days, running(app, this_start, d));
  MARLOW_ASSIGN_OR_RETURN(auto last_days, running(app, last_start, last_end));
  SpendingPace pace;
  pace.this_month = day::format_day(this_start);
  pace.last_month = day::format_day(last_start);
  pace.this_total = this_days.empty() ? 0 : this_days.back();
  pace.last_total = last_days.empty() ? 0 : last_days.back();
  // Held to the shorter month: on March 31 after a February of 28 days, index 27 is read, the last
  // day of February. On March 15 it is index 14.
  if (!this_days.empty() && !last_days.empty())
    pace.last_same_day = (last_days)[std::min(this_days.size(), last_days.size()) - 1];
  // Moved only now, because the totals above still read from both lists.
  pace.this_days = std::move(this_days);
  pace.last_days = std::move(last_days);
  return pace;
}

}  // namespace fin_app::dashboard
