// estate.cpp: the estate settings' JSON form and check, the heirs the report uses, and the
// report: the viewed plan projected at its real return, the estate settled in the chosen year.
#include "fin_app/goals/estate.hpp"

#include <algorithm>
#include <cmath>

#include "fin_app/app.hpp"
#include "fin_app/household/household.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/planning/plans.hpp"
#include "fin_core/text.hpp"
#include "fin_plan/housing.hpp"
#include "fin_plan/params.hpp"
#include "fin_plan/projection.hpp"
#include "fin_plan/scenario.hpp"

namespace fin_core::json::rows {

// The table is a function-local static, so it is built on the first call and the returned
// reference stays good for the rest of the program. The quoted names are the JSON keys, so
// changing one changes the saved form as well as the field's label.
const Table<fin_app::estate::HeirRow>& RowTable<fin_app::estate::HeirRow>::get() {
  using R = fin_app::estate::HeirRow;
  static const Table<R> table{
      "HeirRow",
      {member("childId", &R::child_id, false, Write::Present), member("name", &R::name, false),
       member("shareBp", &R::share_bp, true), member("relation", &R::relation, false)}};
  return table;
}

const Table<fin_app::estate::EstateRow>& RowTable<fin_app::estate::EstateRow>::get() {
  using R = fin_app::estate::EstateRow;
  static const Table<R> table{
      "EstateRow",
      {member("heirs", &R::heirs, false), member("charityBp", &R::charity_bp, false),
       member("heirRateBp", &R::heir_rate_bp, false, Write::Present),
       member("adminBp", &R::admin_bp, false, Write::Present),
       member("keepHome", &R::keep_home, false)}};
  return table;
}

}  // namespace fin_core::json::rows

namespace fin_app::estate {

namespace rows = fin_core::json::rows;
using fin_core::json::OrderedJson;
using household::Household;

namespace {

// Both ends count as inside: with a top of 10000, 0 and 10000 pass while -1 and 10001 fail.
bool within(std::int32_t value, std::int32_t top) {
  return value >= 0 && value <= top;
}

// Cents divided by 1.025 per year ahead, halves away from zero.
std::int64_t deflated(std::int64_t cents, std::int32_t years) {
  // For example 102500 cents one year ahead comes back as 100000. With 0 years the divisor is 1
  // and the amount is unchanged.
  const double value = static_cast<double>(cents) / std::pow(1.025, years);
  return static_cast<std::int64_t>(std::round(value));
}

}  // namespace

OrderedJson to_json(const ChildOption& c) {
  OrderedJson o = OrderedJson::object();
  o["id"] = c.id;
  o["name"] = c.name;
  o["relation"] = c.relation;
  return o;
}

OrderedJson to_json(const FirstDeath& d) {
  OrderedJson o = OrderedJson::object();
  o["who"] = d.who;
  o["year"] = d.year;
  o["survivor"] = d.survivor;
  return o;
}

// Nested parts go through their own converters, and the settings go through the same row table
// that reads them, so both directions share one set of keys.
OrderedJson to_json(const EstateView& v) {
  OrderedJson o = OrderedJson::object();
  o["report"] = fin_plan::estate_report::to_json(v.report);
  o["year"] = v.year;
  o["age"] = v.age;
  o["firstYear"] = v.first_year;
  o["lastYear"] = v.last_year;
  o["firstAge"] = v.first_age;
  o["settings"] = rows::to_ordered(v.settings);
  o["heirsFromFamily"] = v.heirs_from_family;
  OrderedJson children = OrderedJson::array();
  for (const ChildOption& c : v.children) children.push_back(to_json(c));
  o["children"] = std::move(children);
  o["hasHome"] = v.has_home;
  o["couple"] = v.couple;
  // The key is left out when nobody's death is planned, so a reader must test for it and not
  // expect null.
  if (v.first_death) o["firstDeath"] = to_json(*v.first_death);
  return o;
}

// Reads the shape only; the ranges are tested by validate, which save_estate runs before it stores
// anything.
tl::expected<EstateRow, std::string> row_from_json(const fin_core::json::Json& v) {
  return rows::from_value<EstateRow>(v);
}

std::string_view default_relation() {
  return "child";
}

// Whatever is not exactly "grandchild" becomes "child", so the result is one of two relations that
// validate accepts.
std::string_view child_relation(std::string_view relationship) {
  return relationship == "grandchild" ? "grandchild" : "child";
}

// Returns the message for the first problem met, or nothing when the row may be saved. Rates are
// in basis points, so 10000 is 100%, 5000 is 50% and 2000 is 20%. The two optional rates pass when
// unset, and report_of then uses its own defaults.
std::optional<std::string> validate(const EstateRow& s) {
  if (!within(s.charity_bp, 10000))
    return "The gift to charity should be between 0% and 100% of the estate.";
  if (s.heir_rate_bp && !within(*s.heir_rate_bp, 5000))
    return "The heirs' tax rate should be between 0% and 50%.";
  if (s.admin_bp && !within(*s.admin_bp, 2000)) return "Estate costs should be between 0% and 20%.";
  if (s.heirs.size() > 50) return "Name at most 50 heirs.";
  for (const HeirRow& h : s.heirs) {
    if (!within(h.share_bp, 10000)) return "Each heir's share should be between 0% and 100%.";
    // An heir linked to a child may have a blank name, because heirs_of fills it in from the
    // child's record.
    if (!h.child_id && fin_core::text::trim_view(h.name).empty()) return "Give each heir a name.";
    if (h.relation != "child" && h.relation != "grandchild" && h.relation != "other")
      return "An heir is a child, a grandchild or someone else.";
  }
  return std::nullopt;
}

// The flag in the result is true when the heirs were made up from the children and false when they
// come from saved settings. An empty saved list counts as no choice and falls through to the
// children.
std::pair<std::vector<HeirRow>, bool> heirs_of(const Household& household) {
  std::vector<HeirRow> heirs;
  if (household.estate && !household.estate->heirs.empty()) {
    for (const HeirRow& saved : household.estate->heirs) {
      if (!saved.child_id) {
        heirs.push_back(saved);
        continue;
      }
      const auto child = std::find_if(household.children.begin(), household.children.end(),
                                      [&](const auto& c) { return c.id == *saved.child_id; });
      // A link to a child who is no longer in the household is dropped without an error. If that
      // empties the list, the result is still marked as saved and does not fall back to the
      // children.
      if (child == household.children.end()) continue;
      HeirRow linked = saved;
      // The child's current name wins over the saved one, so a rename in the household shows up
      // here without saving the estate again.
      linked.name = child->name;
      heirs.push_back(std::move(linked));
    }
    return {std::move(heirs), false};
  }
  // The division by count sits inside the loop over the children, so it never runs with a count of
  // zero. Integer division drops the remainder: two children get 5000 each, three get 3333 each.
  const auto count = static_cast<std::int32_t>(household.children.size());
  for (const auto& c : household.children)
    heirs.push_back(HeirRow{c.id, c.name, 10000 / count,
                            std::string(child_relation(c.relationship.value_or("child")))});
  return {std::move(heirs), true};
}

// Checks first, so a bad row leaves the household untouched. The estate is one field of the
// household, so the whole household is read for the active plan, changed in that field and written
// back.
Result<void> save_estate(App& app, EstateRow settings) {
  if (auto problem = validate(settings)) return fail(std::move(*problem));
  MARLOW_ASSIGN_OR_RETURN(const auto plan, plans::active_plan(app));
  MARLOW_ASSIGN_OR_RETURN(auto household, household::of_plan(app, plan));
  household.estate = std::move(settings);
  MARLOW_ASSIGN_OR_RETURN(const auto again, plans::active_plan(app));
  return household::save_in(app, again, std::move(household));
}

Result<EstateView> estate_report(const App& app, std::optional<std::int32_t> year) {
  MARLOW_ASSIGN_OR_RETURN(const auto plan, plans::active_plan(app));
  MARLOW_ASSIGN_OR_RETURN(const auto household, household::of_plan(app, plan));
  return report_of(household, year, app.today());
}

// Works in stages: resolve the plan's input with the household's picks, project it, choose one
// year's row, then turn that row, the home and the settings into the input for settle. An error at
// any stage ends the report, and nothing is stored.
Result<EstateView> report_of(const Household& household, std::optional<std::int32_t> year,
                             fin_core::day::Day today) {
  namespace pj = fin_plan::projection;
  auto input = household.plan_input(today);
  if (!input) return fail(std::move(input.error()));
  const fin_plan::params::Picks picks(household.picks.begin(), household.picks.end());
  auto resolved =
      fin_plan::scenario::resolve(*input, fin_plan::params::Assumptions::defaults(), picks);
  if (!resolved) return fail(resolved.error().text());
  const pj::Projection projection = pj::project_constant(resolved->input, resolved->real_return);
  if (projection.rows.empty()) return fail("The plan has no years to look at yet.");

  EstateView view;
  const pj::YearRow& first = projection.rows.front();
  const pj::YearRow& last = projection.rows.back();
  // A year outside the projection is pulled to the nearest end, and no year means the last one.
  // With rows from 2025 to 2060, asking for 2070 gives 2060.
  const std::int32_t chosen = year ? std::clamp(*year, first.year, last.year) : last.year;
  const auto at = std::find_if(projection.rows.begin(), projection.rows.end(),
                               [&](const pj::YearRow& r) { return r.year == chosen; });
  const pj::YearRow& row = at != projection.rows.end() ? *at : last;

  view.settings = household.estate.value_or(EstateRow{});
  auto [heirs, from_family] = heirs_of(household);
  // The view carries the heirs actually used, which can differ from the saved ones. This must come
  // before the loop that fills in.heirs, since that loop reads them through s.
  view.settings.heirs = std::move(heirs);
  view.heirs_from_family = from_family;
  const EstateRow& s = view.settings;

  std::int64_t home_value = 0;
  std::int64_t mortgage = 0;
  double selling_rate = 0;
  // The home counts only before its sale year: with a sale in 2040, a report for 2039 includes it
  // and one for 2040 does not. Without a sale year it stays in throughout.
  if (household.home && (!household.home->sellYear || chosen < *household.home->sellYear)) {
    const household::HomeRow& home = *household.home;
    const std::int32_t ahead = std::max(0, chosen - fin_core::day::year_of(today));
    const std::int64_t owed = fin_plan::housing::balance_after(
        home.mortgageBalanceCents, home.mortgageYearsLeft, ahead, home.mortgageRateBp / 10000.0);
    // The projection runs at the real return, so the future loan balance is brought back to
    // today's money before it is set against the home, whose value is used as entered.
    mortgage = deflated(owed, ahead);
    home_value = home.valueCents;
    // Keeping the home means no sale, so no selling cost is charged.
    selling_rate = s.keep_home ? 0.0 : home.sellingCostBp / 10000.0;
  }

  const pj::PlanInput& plan = resolved->input;
  fin_plan::estate_report::EstateInput in;
  in.state = plan.state;
  // From the move year onward the new state applies, that year included.
  if (plan.move_to && chosen >= plan.move_to->second) in.state = plan.move_to->first;
  for (const HeirRow& h : s.heirs)
    in.heirs.push_back(fin_plan::estate_report::Heir{
        h.name, static_cast<double>(std::max(0, h.share_bp)),
        h.relation == "child" || h.relation == "grandchild" || h.relation == "dependent"});
  in.cash = row.cash;
  in.taxable = row.taxable;
  in.gain_share = row.taxable_gain_share;
  in.deferred = row.traditional;
  in.roth = row.roth;
  in.real = home_value;
  in.debts = mortgage;
  in.final_return = row.income_tax;
  // Basis points become fractions, so 2500 is 0.25. An unset heirs' rate counts as 0.24 and unset
  // costs as 0.02; view.settings keeps them unset, so a reader can tell a default from a choice.
  in.charity_rate = s.charity_bp / 10000.0;
  in.heir_rate = s.heir_rate_bp ? *s.heir_rate_bp / 10000.0 : 0.24;
  in.admin_rate = s.admin_bp ? *s.admin_bp / 10000.0 : 0.02;
  in.selling_rate = selling_rate;
  in.year = row.year;
  in.couple = plan.filing == fin_plan::tax::federal::FilingStatus::MarriedJoint;
  auto report = fin_plan::estate_report::settle(in);
  if (!report) return fail(std::move(report.error()));
  view.report = std::move(*report);

  for (const auto& c : household.children)
    view.children.push_back(
        ChildOption{c.id, c.name, std::string(child_relation(c.relationship.value_or("child")))});

  // The survivor's index comes from the plan, so it is tested against the household before it is
  // used to look up a name.
  if (plan.survivor && plan.survivor->person < household.people.size()) {
    const std::size_t dies = plan.survivor->person;
    FirstDeath death;
    death.who = fin_core::text::trim(household.people[dies].name);
    death.year = plan.survivor->death_year;
    // The survivor is the first person other than the one who dies; with nobody else the name
    // keeps its initial value.
    for (std::size_t i = 0; i < household.people.size(); ++i) {
      if (i == dies) continue;
      death.survivor = fin_core::text::trim(household.people[i].name);
      break;
    }
    view.first_death = std::move(death);
  }

  view.year = row.year;
  view.age = row.age;
  view.first_year = first.year;
  view.last_year = last.year;
  view.first_age = first.age;
  // This follows the chosen year: it is false once the home has been sold, even though the
  // household still lists one.
  view.has_home = home_value > 0;
  view.couple = household.people.size() > 1;
  return view;
}

}  // namespace fin_app::estate
