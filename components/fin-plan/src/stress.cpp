// stress.cpp: the stress paths.
#include "fin_plan/stress.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "cents.hpp"
#include "fin_plan/scenario.hpp"
#include "json_numbers.hpp"

namespace fin_plan::stress {

namespace {

using fin_core::json::OrderedJson;

// Runs one plan through five fixed return paths and reports for each whether the money lasts. run
// turns away unusable input, resolves the picks, and finds k, the index of the first retirement
// year; each path is then a function from year index to return that projection::project follows.
// The paths share the plan and the base return x, so rows differ only in the years a path changes.
std::string every_year(double rate) {
  return fmt::format("{:.1f}% a year after inflation, every year", rate * 100);
}

}  // namespace

OrderedJson to_json(const StressRow& r) {
  OrderedJson out = OrderedJson::object();
  out["key"] = r.key;
  out["name"] = r.name;
  out["what"] = r.what;
  out["succeeded"] = r.succeeded;
  out["depletedYear"] = r.depleted_year ? OrderedJson(*r.depleted_year) : OrderedJson();
  out["finalCents"] = r.final_cents;
  return out;
}

OrderedJson to_json(const StressResult& r) {
  OrderedJson out = OrderedJson::object();
  out["retireYear"] = r.retire_year;
  out["baseReturn"] = finite_or_null(r.base_return);
  OrderedJson rows = OrderedJson::array();
  for (const StressRow& row : r.rows) rows.push_back(to_json(row));
  out["rows"] = std::move(rows);
  return out;
}

// The year after the last stream of earned work ends. Pensions and unearned streams are passed
// over because they can go on into retirement. Work through 2030 gives 2031; with no such stream
// the answer is start_year.
std::int32_t retirement_year(const projection::PlanInput& input) {
  std::int64_t year = input.start_year;
  for (const auto& s : input.streams) {
    if (s.not_earned || s.pension || s.public_pension || s.military_pension) continue;
    year = std::max<std::int64_t>(year, static_cast<std::int64_t>(s.last_year) + 1);
  }
  return cents::year32(year);
}

tl::expected<StressResult, std::string> run(const projection::PlanInput& input,
                                            const params::Picks& picks) {
  if (auto refused = projection::refusal(input)) return tl::unexpected(std::move(*refused));
  // Uses the default assumptions with the caller's picks, including the picked claiming age.
  const auto resolved = scenario::resolve_with(input, params::Assumptions::defaults(), picks, true);
  if (!resolved) return tl::unexpected(resolved.error().text());
  const projection::PlanInput& plan = resolved->input;
  const double x = resolved->real_return;
  // Never below 0, because retirement_year starts at start_year and only moves later; 0 means
  // already retired.
  const std::int64_t k =
      static_cast<std::int64_t>(retirement_year(plan)) - static_cast<std::int64_t>(plan.start_year);
  // Signed, so that it compares with k without mixing signed and unsigned values.
  const auto index = [](std::size_t i) { return static_cast<std::int64_t>(i); };

  StressResult out;
  out.retire_year = cents::year32(plan.start_year + k);
  out.base_return = x;
  // Rows appear in the order of these calls. path is auto because each lambda has its own type.
  const auto add = [&](const char* key, const char* name, std::string what, auto path) {
    const projection::Projection p = projection::project(plan, path);
    out.rows.push_back({key, name, std::move(what), !p.summary.ran_out, p.summary.depleted_year(),
                        p.rows.empty() ? 0 : p.rows.back().end_balance});
  };
  add("steady", "Steady returns", every_year(x), [&](std::size_t) { return x; });
  add("crash", "A crash the year you retire",
      "Investments fall 30% in your first year of retirement, then grow as usual",
      [&](std::size_t i) { return index(i) == k ? -0.30 : x; });
  add("two_bad", "Two bad years at the start",
      "Down 20% then 15% in your first two years of retirement", [&](std::size_t i) {
        // With k = 3, index 3 returns -20%, index 4 returns -15% and the rest return x.
        return index(i) == k ? -0.20 : index(i) == k + 1 ? -0.15 : x;
      });
  // Covers indexes k to k + 9; growth before and after is x.
  add("lost_decade", "A lost decade",
      "No growth after inflation for the first ten years of retirement",
      [&](std::size_t i) { return index(i) >= k && index(i) < k + 10 ? 0.0 : x; });
  // Two percentage points below the base in every year, so a base of 5% runs at 3%.
  add("low", "Lower returns throughout", every_year(x - 0.02),
      [&](std::size_t) { return x - 0.02; });
  return out;
}

}  // namespace fin_plan::stress
