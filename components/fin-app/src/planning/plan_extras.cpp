// plan_extras.cpp: see plan_extras.hpp.
#include "fin_app/planning/plan_extras.hpp"

#include <cmath>

#include "fin_app/days.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/planning/plans.hpp"
#include "fin_core/json_rows.hpp"
#include "fin_plan/taxlaw.hpp"

namespace fin_app::plan_extras {

namespace {

using fin_core::json::OrderedJson;
namespace qp = fin_plan::quickplan;

// A missing value becomes JSON null, so the key stays in the output.
OrderedJson optional_int(std::optional<std::int32_t> v) {
  return v ? OrderedJson(*v) : OrderedJson();
}

// JSON has no way to write NaN or infinity, so those become null too.
OrderedJson number(double v) {
  return std::isfinite(v) ? OrderedJson(v) : OrderedJson();
}

// Shares are stored in basis points and the glide code works in fractions: 9000 becomes 0.9. The
// floating divisor matters, since integer division would give 0.
fin_plan::glide::GlidePath path_of(const GlideRow& row) {
  return {row.startStockBp / 10'000.0, row.endStockBp / 10'000.0, row.startAge, row.endAge};
}

// Only the two changes in basis points are scaled. The row's on switch isn't carried over, so
// callers that run a plan set it on the household.
fin_plan::taxlaw::TaxLaw law_of(const TaxLawRow& row) {
  return {row.fromYear, row.rateChangeBp / 10'000.0, row.pre2018Rates,
          row.deductionChangeBp / 10'000.0};
}

// The way back from a fraction, 0.03 to 300. It rounds because a fraction held slightly below its
// decimal value would lose a basis point if truncated.
std::int32_t bp(double fraction) {
  return static_cast<std::int32_t>(std::llround(fraction * 10'000));
}

// Stores the viewed plan's household after `change`.
Result<void> save_viewed_with(App& app, const std::function<void(Household&)>& change) {
  MARLOW_ASSIGN_OR_RETURN(auto plan, plans::active_plan(app));
  MARLOW_ASSIGN_OR_RETURN(auto h, household::of_plan(app, plan));
  // The edit touches a local household only; nothing is stored until save_in, so a failed lookup
  // before it leaves the plan as it was.
  change(h);
  MARLOW_ASSIGN_OR_RETURN(auto again, plans::active_plan(app));
  return household::save_in(app, again, std::move(h));
}

using Runs = std::pair<qp::QuickPlanResult, qp::QuickPlanResult>;

// The household without the variation, then with it, one run each.
tl::expected<Runs, std::string> run_both(const Household& without, const Household& with,
                                         Day today) {
  // Both runs share the day and the number of runs, so the households are the only inputs that
  // differ. Callers unpack the pair in this order, and one failed run fails the comparison.
  MARLOW_ASSIGN_OR_RETURN(auto a, run_household(without, today, kRuns));
  MARLOW_ASSIGN_OR_RETURN(auto b, run_household(with, today, kRuns));
  return Runs{std::move(a), std::move(b)};
}

}  // namespace

Outcome outcome_of(const qp::QuickPlanResult& r) {
  Outcome o;
  o.success_rate = r.success_rate;
  o.p50_cents = r.p50_cents;
  // A result with no years has no last balance to read, so the final balance is 0.
  o.final_cents = r.years.empty() ? 0 : r.years.back().balance_cents;
  // Yearly taxes are summed with a ceiling. On overflow the builtin leaves a wrapped total, which
  // is replaced by the 64-bit limit on the side of the year just added.
  for (const auto& y : r.years)
    if (__builtin_add_overflow(o.lifetime_taxes_cents, y.taxes_cents, &o.lifetime_taxes_cents))
      o.lifetime_taxes_cents = y.taxes_cents < 0 ? INT64_MIN : INT64_MAX;
  o.depleted_year = r.depleted_year;
  return o;
}

OrderedJson to_json(const Outcome& o) {
  OrderedJson out;
  out["successRate"] = number(o.success_rate);
  out["p50Cents"] = o.p50_cents;
  out["finalCents"] = o.final_cents;
  out["lifetimeTaxesCents"] = o.lifetime_taxes_cents;
  out["depletedYear"] = optional_int(o.depleted_year);
  return out;
}

// One source for these figures: the JSON shows the same set that glide_view hands to the timeline.
fin_plan::glide::AssetClasses asset_classes() {
  return {0.05, 0.17, 0.015, 0.06, 0.1};
}

OrderedJson to_json(const GlideView& v) {
  OrderedJson out;
  out["glide"] = fin_core::json::rows::to_ordered(v.glide);
  out["assumed"] = v.assumed;
  out["classes"] = fin_plan::glide::to_json(asset_classes());
  out["planReturn"] = number(v.plan_return);
  out["planVolatility"] = number(v.plan_volatility);
  OrderedJson years = OrderedJson::array();
  for (const auto& y : v.years) years.push_back(fin_plan::glide::to_json(y));
  out["years"] = std::move(years);
  out["fixed"] = to_json(v.fixed);
  out["glided"] = to_json(v.glided);
  out["example"] = v.example;
  return out;
}

OrderedJson to_json(const TaxLawView& v) {
  OrderedJson out;
  out["taxLaw"] = fin_core::json::rows::to_ordered(v.tax_law);
  out["assumed"] = v.assumed;
  OrderedJson presets = OrderedJson::array();
  // The presets come from the tax library, not from the view, so they are listed whichever law is
  // being compared.
  for (const auto& p : fin_plan::taxlaw::presets()) presets.push_back(fin_plan::taxlaw::to_json(p));
  out["presets"] = std::move(presets);
  out["todayRates"] = v.today_rates;
  out["changedRates"] = v.changed_rates;
  out["todayLaw"] = to_json(v.today_law);
  out["changedLaw"] = to_json(v.changed_law);
  OrderedJson years = OrderedJson::array();
  for (const auto& y : v.years) {
    OrderedJson row;
    row["year"] = y.year;
    row["todayLawCents"] = y.today_law_cents;
    row["changedLawCents"] = y.changed_law_cents;
    years.push_back(std::move(row));
  }
  out["years"] = std::move(years);
  out["example"] = v.example;
  return out;
}

// Returns the problem as text, or nothing when the path is acceptable. Viewing and saving both use
// it, so a path is held to the same rule in each.
std::optional<std::string> check_glide(const GlideRow& row) {
  return path_of(row).check();
}

std::optional<std::string> check_tax_law(const TaxLawRow& row) {
  return fin_plan::taxlaw::check(law_of(row));
}

// Turns the household into the plan's input as of the given day, then runs it with the household's
// own picks. A household that can't be turned into input returns its message without a run.
tl::expected<qp::QuickPlanResult, std::string> run_household(const Household& household, Day today,
                                                             std::uint64_t runs) {
  MARLOW_ASSIGN_OR_RETURN(auto input, household.plan_input(today));
  const fin_plan::params::Picks picks(household.picks.begin(), household.picks.end());
  return qp::run_plan(input, picks, runs);
}

// Compares the household with and without a glide path. The path passed in wins, then the
// household's own, then a default marked as assumed.
tl::expected<GlideView, std::string> glide_view(const Household& household,
                                                std::optional<GlideRow> glide, Day today,
                                                bool example) {
  GlideView view;
  if (glide) {
    view.glide = *glide;
  } else if (household.glide) {
    view.glide = *household.glide;
  } else {
    // The default moves from 90% to 40% stock between 20 years before and 10 years after the first
    // person's retirement: for 65, ages 45 to 75.
    const std::int32_t r = household.people.empty() ? 65 : household.people[0].retireAge;
    view.glide = {false, 9000, 4000, r - 20, r + 10};
    view.assumed = true;
  }
  // The default is checked as well, since its ages follow from the retirement age.
  if (auto problem = check_glide(view.glide)) return tl::unexpected(*problem);
  Household fixed = household;
  fixed.glide.reset();
  Household glided = household;
  glided.glide = view.glide;
  // The path is switched on in the copy only, so one that is saved but off can still be compared,
  // and view.glide keeps its own setting.
  glided.glide->on = true;
  MARLOW_ASSIGN_OR_RETURN(auto runs, run_both(fixed, glided, today));
  const auto& [a, b] = runs;
  MARLOW_ASSIGN_OR_RETURN(auto age, household.age_on(today));
  // The timeline takes its return and volatility from the run without the path, the same figures
  // the view reports as the plan's.
  const fin_plan::glide::Glide path{path_of(view.glide), asset_classes(), a.real_return,
                                    a.volatility};
  view.years = fin_plan::glide::timeline(path, fin_core::day::year_of(today), age, a.horizon_age);
  view.plan_return = a.real_return;
  view.plan_volatility = a.volatility;
  view.fixed = outcome_of(a);
  view.glided = outcome_of(b);
  view.example = example;
  return view;
}

// Works like glide_view for a change in tax law, adding the two sets of rates and the taxes year
// by year.
tl::expected<TaxLawView, std::string> tax_law_view(const Household& household,
                                                   std::optional<TaxLawRow> law, Day today,
                                                   bool example) {
  TaxLawView view;
  if (law) {
    view.tax_law = *law;
  } else if (household.taxLaw) {
    view.tax_law = *household.taxLaw;
  } else {
    // With no law given or saved, the "higher" preset is converted to the stored form and marked
    // as assumed.
    const auto higher = fin_plan::taxlaw::preset("higher");
    if (!higher) return tl::unexpected(std::string("No tax change to compare."));
    view.tax_law = {false,
                    "higher",
                    higher->from_year,
                    bp(higher->rate_change),
                    higher->pre2018_rates,
                    bp(higher->deduction_change)};
    view.assumed = true;
  }
  if (auto problem = check_tax_law(view.tax_law)) return tl::unexpected(*problem);
  Household today_law = household;
  today_law.taxLaw.reset();
  Household changed = household;
  changed.taxLaw = view.tax_law;
  // Forces the change on for this run, whatever the saved switch says.
  changed.taxLaw->on = true;
  MARLOW_ASSIGN_OR_RETURN(auto runs, run_both(today_law, changed, today));
  const auto& [a, b] = runs;
  // The filing status selects the brackets, so without a valid one there are no rates to show.
  auto filing = fin_plan::tax::federal::filing_from_json(fin_core::json::Json(household.filing));
  if (!filing) return tl::unexpected(std::string("Choose a filing status."));
  const auto& year = fin_plan::tax::federal::FederalTaxYear::y2026();
  for (const auto& bracket : year.brackets(*filing).brackets)
    view.today_rates.push_back(bracket.rate);
  // Starts from the same tax year and filing status as today's rates, so the two lists differ only
  // through the law.
  view.changed_rates = fin_plan::taxlaw::rates(law_of(view.tax_law), year, *filing);
  // Pairs the runs by position and stops at the shorter one, so neither is read past its end.
  for (std::size_t i = 0; i < std::min(a.years.size(), b.years.size()); ++i)
    view.years.push_back({a.years[i].year, a.years[i].taxes_cents, b.years[i].taxes_cents});
  view.today_law = outcome_of(a);
  view.changed_law = outcome_of(b);
  view.example = example;
  return view;
}

// An empty value removes the path from the plan and needs no check. A given path is checked before
// the plan is read or written.
Result<void> save_glide_path(App& app, std::optional<GlideRow> glide) {
  if (glide)
    if (auto problem = check_glide(*glide)) return fail(*problem);
  return save_viewed_with(app, [&](Household& h) { h.glide = glide; });
}

// Follows the same rule as save_glide_path: empty removes the change, and a bad one is refused
// before anything is stored.
Result<void> save_tax_law(App& app, std::optional<TaxLawRow> law) {
  if (law)
    if (auto problem = check_tax_law(*law)) return fail(*problem);
  return save_viewed_with(app, [&](Household& h) { h.taxLaw = law; });
}

}  // namespace fin_app::plan_extras
