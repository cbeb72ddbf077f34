// plan_vs_actual.cpp: the plan's savings path against the books and the journal.
#include "fin_app/planning/plan_vs_actual.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/planning/plans.hpp"
#include "fin_app/planning/progress.hpp"
#include "fin_app/reports/net_worth.hpp"
#include "fin_core/json_rows.hpp"
#include "fin_core/text.hpp"
#include "fin_plan/params.hpp"
#include "fin_plan/scenario.hpp"
#include "wide_sum.hpp"

// Compares what the books and the journal say was saved with the path the viewed plan would have
// followed from a start day. choose_start picks that day, plan_vs_actual reruns the plan from it
// with the balances the books had then, and Path turns the yearly results into an expected amount
// for a given date. Months, check-ins and the yearly points ahead are all measured on that one
// Path, and the latest reading decides the status. Settings are read through the row table and
// saved through to_json, so the member names in both must agree.
template <>
struct fin_core::json::rows::RowTable<fin_app::plan_vs_actual::PlanVsActualSettings> {
  static const Table<fin_app::plan_vs_actual::PlanVsActualSettings>& get() {
    using R = fin_app::plan_vs_actual::PlanVsActualSettings;
    static const Table<R> table{
        "PlanVsActualSettings",
        {member("start", &R::start, false), member("inflation", &R::inflation, false)}};
    return table;
  }
};

namespace fin_app::plan_vs_actual {

namespace {

using fin_core::day::format_day;
using fin_core::json::Json;
using fin_core::json::OrderedJson;

// The run count and seed are fixed, so a change between two calls comes from the inputs and not
// from a new seed.
constexpr std::uint64_t kRuns = 300;
constexpr std::uint64_t kSeed = 20260101;
// Limits how far back the default start taken from statements may reach; a chosen or tracked start
// is not cut by it.
constexpr int kMostMonths = 120;

OrderedJson maybe(const std::optional<std::string>& v) {
  return v ? OrderedJson(*v) : OrderedJson();
}

// The books' savings of a period: the first four asset classes.
std::int64_t savings_of(const net_worth::NetWorthPeriod& p) {
  // The sum is kept in 128 bits and clamped at the end, so four large balances cannot wrap around.
  // A period with fewer than four classes adds up what it has.
  __int128 sum = 0;
  for (std::size_t i = 0; i < 4 && i < p.assets.size(); ++i) sum += p.assets[i];
  return static_cast<std::int64_t>(std::clamp<__int128>(sum, INT64_MIN, INT64_MAX));
}

std::int64_t rounded(double v) {
  // The bounds sit just inside the 64-bit range, because converting a larger double to an integer
  // is undefined.
  return static_cast<std::int64_t>(std::clamp(std::round(v), -9.2e18, 9.2e18));
}

// day is the start in use and default_day is what would apply without a chosen date; both are kept
// because the result reports both.
struct Start {
  Day day{};
  Day default_day{};
  std::string source;
};

// The default comes from the tracking baseline, else the first statement day, else today. It is
// worked out even when a date was chosen, so an unreadable baseline fails the call in either case.
Result<Start> choose_start(App& app, Day today, const PlanVsActualSettings& chosen) {
  Start out;
  MARLOW_ASSIGN_OR_RETURN(const auto baseline_text,
                          from_store(app.db().get_setting(progress::kBaselineSetting)));
  if (baseline_text && !baseline_text->empty()) {
    auto baseline = progress::baseline_from_json(*baseline_text);
    if (!baseline) return fail(baseline.error());
    const auto started = fin_core::day::parse_day(baseline->started);
    if (!started) return fail("not a date: " + baseline->started);
    out.default_day = std::min(today, *started);
    out.source = "tracking";
  } else {
    MARLOW_ASSIGN_OR_RETURN(const auto series, net_worth::net_worth_series(
                                                   app, "month", 2, std::nullopt, std::nullopt));
    if (!series.first_day) {
      out.default_day = today;
      out.source = "today";
    } else {
      MARLOW_ASSIGN_OR_RETURN(const Day first, parse_day(*series.first_day));
      // The first statement day is held between 120 months ago and today: with a first day of
      // 2010-03-01 and today 2026-06-15, the default is 2016-06-15.
      out.default_day =
          std::min(std::max(first, fin_core::day::add_months(today, -kMostMonths)), today);
      out.source = "statements";
    }
  }
  out.day = out.default_day;
  if (chosen.start) {
    MARLOW_ASSIGN_OR_RETURN(const Day typed, parse_day(*chosen.start));
    // A saved date that lies after today is pulled back to today, so the start is never in the
    // future.
    out.day = std::min(today, typed);
    out.source = "chosen";
  }
  return out;
}

}  // namespace

OrderedJson to_json(const PlanVsActualSettings& s) {
  OrderedJson out;
  out["start"] = maybe(s.start);
  out["inflation"] = s.inflation ? OrderedJson(*s.inflation) : OrderedJson();
  return out;
}

tl::expected<PlanVsActualSettings, std::string> settings_from_json(const Json& value) {
  return fin_core::json::rows::from_value<PlanVsActualSettings>(value);
}

OrderedJson to_json(const MonthPoint& p) {
  OrderedJson out;
  out["month"] = p.month;
  out["end"] = p.end;
  out["actualCents"] = p.actual_cents;
  out["netWorthCents"] = p.net_worth_cents;
  out["planCents"] = p.plan_cents;
  out["lowCents"] = p.low_cents;
  out["highCents"] = p.high_cents;
  return out;
}

OrderedJson to_json(const PathPoint& p) {
  OrderedJson out;
  out["date"] = p.date;
  out["age"] = p.age;
  out["planCents"] = p.plan_cents;
  out["lowCents"] = p.low_cents;
  out["highCents"] = p.high_cents;
  return out;
}

OrderedJson to_json(const CheckIn& c) {
  OrderedJson out;
  out["date"] = c.date;
  out["note"] = c.note;
  out["savingsCents"] = c.savings_cents;
  out["planCents"] = c.plan_cents;
  return out;
}

OrderedJson to_json(const PlanVsActual& r) {
  OrderedJson out;
  out["example"] = r.example;
  out["start"] = r.start;
  out["defaultStart"] = r.default_start;
  out["startSource"] = r.start_source;
  out["inflation"] = r.inflation;
  out["defaultInflation"] = kDefaultInflation;
  out["startSavingsCents"] = r.start_savings_cents;
  out["months"] = OrderedJson::array();
  for (const auto& m : r.months) out["months"].push_back(to_json(m));
  out["aheadPath"] = OrderedJson::array();
  for (const auto& p : r.ahead_path) out["aheadPath"].push_back(to_json(p));
  out["aheadCents"] = r.ahead_cents;
  out["aheadShare"] = r.ahead_share;
  out["status"] = r.status;
  out["withinRange"] = r.within_range;
  out["checkIns"] = OrderedJson::array();
  for (const auto& c : r.check_ins) out["checkIns"].push_back(to_json(c));
  return out;
}

// Gives the expected balances on a day by interpolating between year ends and then applying
// inflation since the path's start. Days before the start count as the start itself. For example,
// 548 days is t = 1.5003, so k = 1 and f is about 0.5.
Path::At Path::on(Day day) const {
  const double days = static_cast<double>(std::max<std::int64_t>((day - start).count(), 0));
  const double t = days / 365.25;
  const double g = std::pow(1 + inflation, t);
  const auto k = static_cast<std::size_t>(std::floor(t));
  const double f = t - static_cast<double>(k);
  const auto along = [&](const std::vector<std::int64_t>& list) {
    // A list without rows stays flat at the starting amount, with no inflation applied.
    if (list.empty()) return start_cents;
    const auto [prev, next] =
        progress::year_ends(list.size(), start_cents, k, [&](std::size_t i) { return list[i]; });
    // The difference is taken in 128 bits so that two far-apart balances cannot overflow. With
    // prev 100,000, next 110,000, f = 0.5 and g = 1.02 the result is 1.02 * 105,000 = 107,100.
    return rounded(g * (static_cast<double>(prev) +
                        f * static_cast<double>(static_cast<__int128>(next) - prev)));
  };
  return {along(plan), along(low), along(high)};
}

Result<Day> parse_day(std::string_view text) {
  const auto d = fin_core::day::parse_day(fin_core::text::trim_view(text));
  // The message quotes the text as it was given, before trimming.
  if (!d) return fail(fmt::format("Start date: use a date like 2025-01-01 (got \"{}\").", text));
  return *d;
}

Result<PlanVsActualSettings> settings(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(const auto text, from_store(app.db().get_setting(kSetting)));
  // An absent or blank setting means the defaults, but text that is present and cannot be read is
  // an error, so a damaged setting is not silently replaced.
  if (!text || fin_core::text::trim_view(*text).empty()) return PlanVsActualSettings{};
  auto value = fin_core::json::parse(*text);
  if (!value) return fail(value.error());
  auto read = settings_from_json(*value);
  if (!read) return fail(read.error());
  return *read;
}

Result<void> save_settings(App& app, const PlanVsActualSettings& s) {
  const Day today = app.today();
  if (s.start) {
    MARLOW_ASSIGN_OR_RETURN(const Day start, parse_day(*s.start));
    if (start > today) return fail("Start date: pick a day that has already happened.");
  }
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
  // Both end points are allowed.
  if (s.inflation && !(*s.inflation >= -0.05 && *s.inflation <= 0.20))
    return fail("Inflation: pick a yearly rate between -5% and 20%.");
  return from_store(app.db().set_setting(kSetting, fin_core::json::write(to_json(s))));
}

Result<PlanVsActual> plan_vs_actual(App& app) {
  const Day today = app.today();
  MARLOW_ASSIGN_OR_RETURN(const PlanVsActualSettings chosen, settings(app));
  MARLOW_ASSIGN_OR_RETURN(Start start, choose_start(app, today, chosen));
  // The start day has to be settled first, because it decides how many months of the books are
  // read.
  const int count = progress::months_to_read(start.day, today);
  MARLOW_ASSIGN_OR_RETURN(const auto series, net_worth::net_worth_series(
                                                 app, "month", static_cast<std::uint32_t>(count),
                                                 std::nullopt, std::nullopt));
  const bool data = series.first_day.has_value();
  // Without statements there is nothing to measure from an earlier default, so the start moves to
  // today; a date the user chose is kept. start_text is formatted after this so that later
  // comparisons use the final day.
  if (!data && start.source != "chosen") {
    start.day = today;
    start.source = "today";
  }
  if (data) MARLOW_TRY(parse_day(*series.first_day));
  const std::string start_text = format_day(start.day);
  const net_worth::NetWorthPeriod* start_period = nullptr;
  if (data) {
    // Finds the first period ending on or after the start. Comparing text works because
    // year-month-day dates sort in calendar order. The pointer taken below refers into series,
    // which must stay unchanged while it is used.
    const auto it = std::find_if(series.periods.begin(), series.periods.end(),
                                 [&](const auto& p) { return p.end >= start_text; });
    if (it != series.periods.end()) start_period = &*it;
  }

  PlanVsActual out;
  MARLOW_ASSIGN_OR_RETURN(const bool saved, household::is_saved(app));
  out.example = !saved;
  MARLOW_ASSIGN_OR_RETURN(auto pair, plans::plan(app, today));
  auto& input = pair.input;
  bool from_books = false;
  // The balances of the books replace the plan's own only when they add up to more than zero;
  // otherwise the run starts from the amounts already in the plan.
  if (start_period && savings_of(*start_period) > 0) {
    input.cash = start_period->assets[0];
    input.taxable = start_period->assets[1];
    input.traditional = start_period->assets[2];
    input.roth = start_period->assets[3];
    from_books = true;
  }
  MARLOW_ASSIGN_OR_RETURN(out.start_savings_cents,
                          wide_sum::narrow(static_cast<__int128>(input.cash) + input.taxable +
                                           input.traditional + input.roth));
  const std::int32_t start_year = fin_core::day::year_of(start.day);
  const std::int32_t this_year = fin_core::day::year_of(today);
  if (start_year < this_year) {
    // The run is moved back to the start year, and streams that have begun by this year are
    // stretched back with it. With a start in 2023 and this year 2026, a first year of 2026
    // becomes 2023, while 2020 and 2030 stay as they are.
    input.start_year = start_year;
    for (auto& s : input.streams)
      if (s.first_year <= this_year) s.first_year = std::min(s.first_year, start_year);
  }
  auto run = fin_plan::scenario::run(input, fin_plan::params::Assumptions::defaults(), pair.picks,
                                     kRuns, kSeed);
  if (!run) return fail(run.error().text());

  Path path;
  if (from_books) {
    // Balances from the books belong to the end of their period, so the path begins there: a start
    // of 2025-01-10 whose first period ends on 2025-01-31 gives a path from 2025-01-31.
    MARLOW_ASSIGN_OR_RETURN(path.start, parse_day(start_period->end));
  } else {
    path.start = start.day;
  }
  // plan and ages are filled together and share an index, which the loop over the years ahead
  // relies on.
  for (const auto& row : run->projection.rows) {
    path.plan.push_back(row.end_balance);
    path.ages.push_back(row.age);
  }
  for (const auto& band : run->monte_carlo.bands) {
    path.low.push_back(band.p10);
    path.high.push_back(band.p90);
  }
  path.start_cents = out.start_savings_cents;
  path.inflation = chosen.inflation.value_or(kDefaultInflation);
  out.inflation = path.inflation;

  if (data) {
    for (const auto& p : series.periods) {
      MARLOW_ASSIGN_OR_RETURN(const Day end, parse_day(p.end));
      if (end < start.day) continue;
      const auto at = path.on(end);
      // The range is widened to take in the plan amount, since the projected balance can fall
      // outside the band between p10 and p90.
      out.months.push_back({p.period, p.end, savings_of(p), p.net_worth_cents, at.plan,
                            std::min(at.low, at.plan), std::max(at.high, at.plan)});
    }
  }

  // Whole years already passed on the path. For a path from 2024-03-31 and today 2026-06-15, 806
  // days give y = 2, so the first point ahead is 2027-03-31 with ages[2].
  const auto y = static_cast<std::size_t>(std::floor(
      static_cast<double>(std::max<std::int64_t>((today - path.start).count(), 0)) / 365.25));
  for (std::size_t k = y; k < path.plan.size(); ++k) {
    const Day date = fin_core::day::add_months(path.start, static_cast<int>(k + 1) * 12);
    // Stops before a date would need a five-digit year.
    if (fin_core::day::year_of(date) > 9999) break;
    const auto at = path.on(date);
    out.ahead_path.push_back({format_day(date), path.ages[k], at.plan, std::min(at.low, at.plan),
                              std::max(at.high, at.plan)});
  }

  MARLOW_ASSIGN_OR_RETURN(const auto journal, progress::journal_entries(app));
  for (const auto& e : journal) {
    const auto on = fin_core::day::parse_day(fin_core::text::trim_view(e.date));
    // A journal entry with an unreadable date is passed over, as is one from before the start;
    // neither fails the comparison.
    if (!on || *on < start.day) continue;
    out.check_ins.push_back({e.date, e.note, e.savings_cents, path.on(*on).plan});
  }

  // The latest reading: the last month, or a check-in dated after it.
  std::optional<std::string> reading_day;
  std::int64_t plan = 0, low = 0, high = 0, actual = 0;
  // back() is taken as the latest entry, so the journal must run from oldest to newest. A check-in
  // dated the same day as the last month's end does not replace the month.
  const bool by_check_in =
      !out.check_ins.empty() &&
      (out.months.empty() || out.check_ins.back().date > out.months.back().end);
  if (by_check_in) {
    const CheckIn& c = out.check_ins.back();
    MARLOW_ASSIGN_OR_RETURN(const Day on, parse_day(c.date));
    const auto at = path.on(on);
    reading_day = c.date;
    plan = c.plan_cents;
    actual = c.savings_cents;
    low = at.low;
    high = at.high;
  } else if (!out.months.empty()) {
    const MonthPoint& m = out.months.back();
    reading_day = m.end;
    plan = m.plan_cents;
    actual = m.actual_cents;
    low = m.low_cents;
    high = m.high_cents;
  }
  // A reading on the start day itself has had no time to move away from the plan, so no lead or
  // lag is worked out.
  if (!reading_day || *reading_day <= start_text) {
    out.status = "no data";
  } else {
    MARLOW_ASSIGN_OR_RETURN(out.ahead_cents,
                            wide_sum::narrow(static_cast<__int128>(actual) - plan));
    // Dividing by the plan's absolute value keeps the sign of the share the same as that of
    // ahead_cents. A plan of 0 gives a share of 0 instead of a division by zero.
    out.ahead_share =
        plan == 0 ? 0.0
                  : static_cast<double>(out.ahead_cents) / std::fabs(static_cast<double>(plan));
    // Less than 2% either way counts as on track: against a plan of 1,000,000, an actual 1,015,000
    // is on track and 1,030,000 is ahead.
    out.status = std::fabs(out.ahead_share) < 0.02 ? "on track"
                 : out.ahead_cents > 0             ? "ahead"
                                                   : "behind";
    // A check-in brings the raw band, unlike a month, so the plan amount is folded into the range
    // here as well.
    out.within_range = std::min(low, plan) <= actual && actual <= std::max(high, plan);
  }
  out.start = start_text;
  out.default_start = format_day(start.default_day);
  out.start_source = start.source;
  return out;
}

}  // namespace fin_app::plan_vs_actual
