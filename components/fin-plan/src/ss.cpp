// ss.cpp: the claiming-age explorer.
#include "fin_plan/ss.hpp"

#include <algorithm>

#include "cents.hpp"
#include "fin_core/day.hpp"
#include "fin_plan/scenario.hpp"
#include "json_numbers.hpp"

namespace fin_plan::ss {

namespace {

using fin_core::json::OrderedJson;

// Compares claiming ages 62 to 70 by running the plan once for each, then finds the age at which
// waiting pays off for three pairs of them. explore sets the claiming age on every record itself
// and tells run_inner not to apply the picked one, which would otherwise make all nine runs alike.
// claim_adjustment scales the benefits shown in each row, and after_tax_legacy is shared with the
// Roth comparison.
OrderedJson optional_year(const std::optional<std::int32_t>& y) {
  return y ? OrderedJson(*y) : OrderedJson();
}

}  // namespace

OrderedJson to_json(const ClaimOutcome& r) {
  OrderedJson out = OrderedJson::object();
  out["claimAge"] = r.claim_age;
  out["annualCents"] = r.annual_cents;
  out["lifetimeCents"] = r.lifetime_cents;
  out["legacyCents"] = r.legacy_cents;
  out["successRate"] = finite_or_null(r.success_rate);
  out["depletedYear"] = optional_year(r.depleted_year);
  return out;
}

OrderedJson to_json(const BreakEven& b) {
  OrderedJson out = OrderedJson::object();
  out["earlier"] = b.earlier;
  out["later"] = b.later;
  out["age"] = b.age ? finite_or_null(*b.age) : OrderedJson();
  return out;
}

OrderedJson to_json(const SsExplore& e) {
  OrderedJson out = OrderedJson::object();
  OrderedJson rows = OrderedJson::array();
  for (const ClaimOutcome& r : e.rows) rows.push_back(to_json(r));
  OrderedJson evens = OrderedJson::array();
  for (const BreakEven& b : e.break_evens) evens.push_back(to_json(b));
  out["rows"] = std::move(rows);
  out["breakEvens"] = std::move(evens);
  return out;
}

// Works in months from full retirement age. With full retirement at 804 months (67), claiming at
// 62 is 60 months early: 36 * 5/9 + 24 * 5/12 = 30%, a factor of 0.70. Claiming at 70 is 36 months
// late and adds 24%, a factor of 1.24.
double claim_adjustment(std::int32_t birth_year, std::int32_t claim_age) {
  const std::int64_t full = projection::full_retirement_months(birth_year);
  const std::int64_t asked = 12 * static_cast<std::int64_t>(claim_age);
  // 744 and 840 months are ages 62 and 70; claims outside them earn no further cut or credit.
  const std::int64_t months = std::clamp<std::int64_t>(asked, 744, 840);
  if (asked < full) {
    return 1 - (static_cast<double>(std::min<std::int64_t>(full - months, 36)) * (5.0 / 9.0) +
                static_cast<double>(std::max<std::int64_t>(full - months - 36, 0)) * (5.0 / 12.0)) /
                   100;
  }
  return 1 + static_cast<double>(months - full) * (2.0 / 3.0) / 100;
}

std::int64_t after_tax_legacy(const projection::ProjectionSummary& s) {
  // Traditional money counts at 78% because it is still to be taxed; the other three balances
  // count in full.
  return cents::add(cents::add(s.cash, s.taxable),
                    cents::add(s.roth, cents::round(0.78 * static_cast<double>(s.traditional))));
}

tl::expected<SsExplore, params::ParamError> explore(const projection::PlanInput& input,
                                                    const params::Assumptions& assumptions,
                                                    const params::Picks& picks, std::uint64_t runs,
                                                    std::uint64_t seed, compute::Pool& pool) {
  SsExplore out;
  for (std::int32_t age = 62; age <= 70; ++age) {
    projection::PlanInput plan = input;
    for (auto& record : plan.social_security) record.claim_age = age;
    const auto run = scenario::run_inner(plan, assumptions, picks, runs, seed, false, pool);
    if (!run) return tl::unexpected(run.error());
    ClaimOutcome row;
    row.claim_age = age;
    for (const auto& record : input.social_security) {
      std::int32_t birth_year = 0;
      if (!input.people.empty()) {
        // A person index past the end falls back to the last person.
        const auto& person = input.people[std::min(record.person, input.people.size() - 1)];
        birth_year = fin_core::day::year_of(person.birth);
      }
      row.annual_cents.push_back(
          cents::round(claim_adjustment(birth_year, age) * static_cast<double>(record.benefit)));
    }
    // Lifetime benefits are summed from the constant-return projection, not from the simulated
    // runs.
    for (const auto& r : run->projection.rows) {
      row.lifetime_cents = cents::add(row.lifetime_cents, r.social_security);
    }
    row.legacy_cents = after_tax_legacy(run->projection.summary);
    row.success_rate = run->monte_carlo.success_rate;
    row.depleted_year = run->projection.summary.depleted_year();
    out.rows.push_back(std::move(row));
  }
  // Usable only after the loop above, since it finds a row by its age minus 62. It reads the first
  // record alone, so the break-even ages describe that one benefit.
  const auto first_benefit = [&](std::int32_t age) -> std::optional<std::int64_t> {
    const ClaimOutcome& row = out.rows[static_cast<std::size_t>(age - 62)];
    if (row.annual_cents.empty()) return std::nullopt;
    return row.annual_cents.front();
  };
  for (const auto& [earlier, later] : {std::pair{62, 67}, std::pair{67, 70}, std::pair{62, 70}}) {
    BreakEven b{earlier, later, std::nullopt};
    const auto e = first_benefit(earlier);
    const auto l = first_benefit(later);
    // Without a strictly larger later benefit there is no crossing, and the division below could
    // be by zero.
    if (e && l && *l > *e) {
      const double de = static_cast<double>(*e);
      const double dl = static_cast<double>(*l);
      // The age where both totals are equal: $7,000 from 62 and $10,000 from 67 give (670,000 -
      // 434,000) / 3,000, about 78.7.
      b.age = (later * dl - de * earlier) / (dl - de);
    }
    out.break_evens.push_back(b);
  }
  return out;
}

}  // namespace fin_plan::ss
