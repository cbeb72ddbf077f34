// survivor.cpp: the three cases of the survivor outlook and the insurance search.
#include "fin_app/goals/survivor.hpp"

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/planning/plans.hpp"
#include "fin_core/json_rows.hpp"
#include "fin_plan/quickplan.hpp"
#include "fin_plan/tax/federal.hpp"

namespace fin_app::survivor {

namespace pj = fin_plan::projection;
using fin_core::json::OrderedJson;
using fin_plan::tax::federal::FilingStatus;

namespace {

// Compares how a plan fares with no death against the cases where one partner dies at a chosen
// age. Missing survivor settings get default values whose names are reported back, and a single
// person gets an assumed partner. Each case puts its settings into a copy of the household, builds
// plan input from it and runs the plan, then collects yearly figures, filing status and results.
// For the death cases a separate search at a constant return finds how much more life insurance
// would make the money last. The saving path stores the settings first and then rebuilds the
// comparison from the stored plan.
constexpr std::int64_t kSearchTop = 10'000'000;  // dollars
constexpr std::int64_t kSearchStep = 1'000;      // dollars

// An empty optional is written as null, so its key stays in the output instead of disappearing.
OrderedJson or_null(const auto& value) {
  return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

// Runs a single projection at a fixed real return, unlike run_plan in outlook. The insurance
// figure therefore answers a different question from the success rate: it can be 0 while the
// success rate is below its maximum.
bool lasts(const pj::PlanInput& input, double real_return) {
  return !pj::project_constant(input, real_return).summary.ran_out;
}

// The survivor's filing status in year `y`, after a death in `death_year`.
FilingStatus filing_after(FilingStatus plan, const pj::SurvivorPlan& event, std::int32_t y) {
  if (y <= event.death_year) return plan;
  const bool child_home = event.has_child && y <= event.child_until;
  if (plan == FilingStatus::MarriedJoint || plan == FilingStatus::MarriedSeparate) {
    if (!child_home) return FilingStatus::Single;
    return y <= event.death_year + 2 ? FilingStatus::MarriedJoint : FilingStatus::HeadOfHousehold;
  }
  return child_home ? FilingStatus::HeadOfHousehold : plan;
}

// Returns cents, rounded up to a whole thousand dollars, on top of any insurance already in the
// input. Zero means the money lasts without more. If even the top amount is not enough, the top
// itself is returned, so that value does not prove the plan lasts.
std::int64_t insurance_search(const pj::PlanInput& input, double real_return) {
  if (lasts(input, real_return)) return 0;
  if (!insurance_needed(input, kSearchTop, real_return)) return kSearchTop * 100;
  std::int64_t lo = 0;
  std::int64_t hi = kSearchTop;
  // The loop keeps lo as an amount that fails and hi as one that lasts, which holds as long as
  // more insurance never makes a plan worse. Halving 10,000,000 until the gap is at most 1,000
  // takes 14 rounds, each with one projection.
  while (hi - lo > kSearchStep) {
    const std::int64_t mid = (lo + hi) / 2;
    (insurance_needed(input, mid, real_return) ? hi : lo) = mid;
  }
  // Rounding goes up because hi is known to last and a lower figure might not. A hi of 412,109
  // dollars becomes 413,000, or 41,300,000 cents.
  return (hi + kSearchStep - 1) / kSearchStep * kSearchStep * 100;
}

}  // namespace

OrderedJson to_json(const SurvivorYear& y) {
  OrderedJson o = OrderedJson::object();
  o["year"] = y.year;
  o["age"] = y.age;
  o["socialSecurityCents"] = y.social_security_cents;
  o["spendingCents"] = y.spending_cents;
  o["taxesCents"] = y.taxes_cents;
  o["balanceCents"] = y.balance_cents;
  return o;
}

OrderedJson to_json(const SurvivorCase& c) {
  OrderedJson o = OrderedJson::object();
  o["key"] = c.key;
  o["label"] = c.label;
  o["dies"] = or_null(c.dies);
  o["deathYear"] = or_null(c.death_year);
  o["deathAge"] = or_null(c.death_age);
  o["survivor"] = or_null(c.survivor);
  o["successRate"] = c.success_rate;
  o["depletedYear"] = or_null(c.depleted_year);
  o["finalCents"] = c.final_cents;
  o["socialSecurityAfterCents"] = c.social_security_after_cents;
  o["spendingAfterCents"] = c.spending_after_cents;
  o["taxesAfterCents"] = c.taxes_after_cents;
  o["filingAfter"] = c.filing_after;
  o["insuranceNeededCents"] = c.insurance_needed_cents;
  OrderedJson years = OrderedJson::array();
  for (const SurvivorYear& y : c.years) years.push_back(to_json(y));
  o["years"] = std::move(years);
  return o;
}

OrderedJson to_json(const SurvivorOutlook& s) {
  OrderedJson o = OrderedJson::object();
  o["settings"] = fin_core::json::rows::to_ordered(s.settings);
  o["assumed"] = s.assumed;
  o["assumedPartner"] = s.assumed_partner;
  o["partners"] = s.partners;
  o["inPlan"] = s.in_plan;
  OrderedJson cases = OrderedJson::array();
  for (const SurvivorCase& c : s.cases) cases.push_back(to_json(c));
  o["cases"] = std::move(cases);
  return o;
}

// Only empty fields are filled, and each filled one is listed in assumed, so a caller can tell
// defaults from chosen values. The defaults are age 85, 70% of spending, 50% of pension and 15,000
// dollars of final costs. outlook reads deathAge without testing it and relies on this step.
Effective effective(const std::optional<SurvivorRow>& settings) {
  Effective out;
  out.row = settings.value_or(SurvivorRow{});
  auto fill = [&](auto& member, auto value, const char* key) {
    if (member) return;
    member = value;
    out.assumed.emplace_back(key);
  };
  fill(out.row.deathAge, std::int32_t{85}, "deathAge");
  fill(out.row.spendingBp, std::int32_t{7000}, "spendingBp");
  fill(out.row.pensionBp, std::int32_t{5000}, "pensionBp");
  fill(out.row.finalCents, std::int64_t{1500000}, "finalCents");
  return out;
}

// Despite the name, true means the extra amount is enough for the money to last. The extra is in
// whole dollars while the stored insurance is in cents, and a sum that overflows is held at the
// largest value. Without a survivor event the input is tested unchanged.
bool insurance_needed(const pj::PlanInput& input, std::int64_t extra_dollars, double real_return) {
  pj::PlanInput raised = input;
  if (raised.survivor) {
    std::int64_t paid = 0;
    if (__builtin_add_overflow(raised.survivor->insurance, extra_dollars * 100, &paid))
      paid = std::numeric_limits<std::int64_t>::max();
    raised.survivor->insurance = paid;
  }
  return lasts(raised, real_return);
}

// Works on a copy, so the assumed partner and the per-case settings never reach the caller's
// household. An error in any case ends the whole call with no partial result.
Result<SurvivorOutlook> outlook(const household::Household& household,
                                const fin_plan::params::Picks& picks, fin_core::day::Day today) {
  household::Household copy = household;
  const std::size_t n = copy.people.size();
  if (n == 1) {
    const household::PersonRow& one = copy.people.front();
    // The assumed partner shares the person's birth date and retirement age but brings no Social
    // Security of their own.
    copy.people.push_back(household::PersonRow{"", "Your partner (assumed)", one.birthDate,
                                               one.retireAge, 0, "spouse"});
  }
  SurvivorOutlook out;
  Effective eff = effective(household.survivor);
  out.settings = eff.row;
  out.assumed = std::move(eff.assumed);
  out.assumed_partner = n < 2;
  for (std::size_t i = 0; i < copy.people.size() && i < 2; ++i)
    out.partners.push_back(copy.people[i].name);
  out.in_plan = household.survivor && household.survivor->on && n >= 2;

  const std::int32_t this_year = fin_core::day::year_of(today);
  // Case 0 is the one without a death; case c after that has partner c - 1 die, so two partners
  // give three cases.
  for (std::size_t c = 0; c <= out.partners.size(); ++c) {
    const bool both = c == 0;
    const std::size_t dies = both ? 0 : c - 1;
    if (both) {
      // Saved survivor settings must be cleared here, or the comparison case would include a death
      // as well.
      copy.survivor.reset();
    } else {
      SurvivorRow row = out.settings;
      // Both death cases share the same settings, so the saved person and on flag are overwritten:
      // each partner takes a turn even when the household has the event switched off.
      row.person = dies;
      row.on = true;
      copy.survivor = row;
    }
    auto input = copy.plan_input(today);
    if (!input) return fail(std::move(input.error()));
    auto plan = fin_plan::quickplan::run_plan(*input, picks, kRuns);
    if (!plan) return fail(std::move(plan.error()));

    SurvivorCase one;
    const auto& event = input->survivor;
    // The \"after\" figures come from the first full year following the death, or next year when
    // nobody dies.
    const std::int32_t after = event ? event->death_year + 1 : this_year + 1;
    const auto point = std::find_if(plan->years.begin(), plan->years.end(),
                                    [&](const auto& p) { return p.year == after; });
    if (point != plan->years.end() || !plan->years.empty()) {
      // If the plan ends before that year, its last year stands in.
      const auto& p = point != plan->years.end() ? *point : plan->years.back();
      one.social_security_after_cents = p.social_security_cents;
      one.spending_after_cents = p.spending_cents;
      one.taxes_after_cents = p.taxes_cents;
    }
    const FilingStatus filing =
        !both && event ? filing_after(input->filing, *event, after) : input->filing;
    one.filing_after = std::string(fin_plan::tax::federal::filing_text(filing));
    if (!both && event) one.insurance_needed_cents = insurance_search(*input, plan->real_return);
    if (both) {
      one.key = "both";
      one.label = "Both partners";
    } else {
      one.key = fmt::format("dies-{}", dies);
      one.label = fmt::format("If {} dies at {}", out.partners[dies], *out.settings.deathAge);
      one.dies = dies;
      if (event) one.death_year = event->death_year;
      one.death_age = *out.settings.deathAge;
      one.survivor = out.partners.size() > 1 ? out.partners[dies == 0 ? 1 : 0] : std::string();
    }
    one.success_rate = plan->success_rate;
    one.depleted_year = plan->depleted_year;
    one.final_cents = plan->p50_cents;
    const std::size_t other = dies == 0 ? 1 : 0;
    const bool aged_alone = !both && event && other < input->people.size();
    const std::int32_t survivor_born =
        aged_alone ? fin_core::day::year_of(input->people[other].birth) : 0;
    for (const auto& p : plan->years) {
      // From the year after the death, ages follow the survivor rather than the plan's own age. A
      // survivor born in 1983 shows 67 in 2050.
      const bool alone = aged_alone && p.year > event->death_year;
      one.years.push_back(SurvivorYear{p.year, alone ? p.year - survivor_born : p.age,
                                       p.social_security_cents, p.spending_cents, p.taxes_cents,
                                       p.p50_cents});
    }
    out.cases.push_back(std::move(one));
  }
  return out;
}

Result<SurvivorOutlook> survivor_outlook(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(const auto plan, plans::active_plan(app));
  MARLOW_ASSIGN_OR_RETURN(const auto household, household::of_plan(app, plan));
  const fin_plan::params::Picks picks(household.picks.begin(), household.picks.end());
  return outlook(household, picks, app.today());
}

// Loads the whole household, replaces only the survivor settings and saves it all back, so the
// other fields are kept. An empty row clears the settings. The outlook is computed after the save,
// so an error from that last step does not mean the save failed.
Result<SurvivorOutlook> save_survivor(App& app, std::optional<SurvivorRow> row) {
  MARLOW_ASSIGN_OR_RETURN(const auto plan, plans::active_plan(app));
  MARLOW_ASSIGN_OR_RETURN(auto household, household::of_plan(app, plan));
  household.survivor = std::move(row);
  MARLOW_ASSIGN_OR_RETURN(const auto again, plans::active_plan(app));
  MARLOW_TRY(household::save_in(app, again, std::move(household)));
  return survivor_outlook(app);
}

}  // namespace fin_app::survivor
