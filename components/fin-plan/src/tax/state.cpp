// state.cpp: the income-tax step of a state: finding the record, the deduction, the schedule,
// benefit recapture, the minimum tax, the income-table path and the flat credits.
#include "fin_plan/tax/state.hpp"

#include <algorithm>
#include <cmath>

#include "fin_plan/tax/bundled.hpp"
#include "table_reader.hpp"

namespace fin_plan::tax::state {

// Single shares the final return with any status value outside the switch, so the function has a
// result on every path. The reference points into this object and is valid only while it lives.
template <class V>
const std::vector<std::pair<std::int64_t, V>>& ByStatusName<V>::of(FilingStatus status) const {
  switch (status) {
    case FilingStatus::MarriedJoint:
      return joint;
    case FilingStatus::MarriedSeparate:
      return separate;
    case FilingStatus::HeadOfHousehold:
      return head;
    case FilingStatus::Single:
      break;
  }
  return single;
}

// The member is defined in this source file, so other sources can link only against the two value
// types instantiated here.
template struct ByStatusName<std::int64_t>;
template struct ByStatusName<double>;

namespace {

// The value of the last pair whose income is strictly below `income`; the first pair's when
// none is. REQUIRES: `list` is not empty (the reader refuses an empty one).
std::int64_t below(const std::vector<std::pair<std::int64_t, std::int64_t>>& list,
                   std::int64_t income) {
  // The scan does not stop early, so the last match in list order wins and the incomes must
  // ascend. With (0, 10) and (100, 20), an income of 100 gives 10 and 101 gives 20.
  std::int64_t value = list.front().second;
  for (const auto& [at, v] : list) {
    if (at < income) value = v;
  }
  return value;
}

// Four decimals, as the recapture's fraction is kept.
double four_decimals(double f) {
  return std::round(f * 10000) / 10000;
}

// The width must be positive, as it divides. From 100 to 125 over a width of 50 gives 0.5; the
// clamp holds anything past the width at 1.
double phase_fraction(std::int64_t from, std::int64_t to, std::int64_t width) {
  const double f = static_cast<double>(to - from) / static_cast<double>(width);
  return four_decimals(std::clamp(f, 0.0, 1.0));
}

// The schedule of a status and the scale of its bounds.
struct Schedule {
  // Borrowed from the StateRules given to schedule_of, so a Schedule must not outlive that record.
  const BracketTable* table;
  double scale;
};

// A table of the status's own is used with its bounds as written. Only a joint filer on the shared
// table has the bounds scaled, and the income-table path turns even that off.
Schedule schedule_of(const StateRules& r, FilingStatus status, bool income_tables) {
  switch (status) {
    case FilingStatus::MarriedJoint:
      if (r.joint_brackets) return {&*r.joint_brackets, 1.0};
      return {&r.brackets, income_tables ? 1.0 : r.joint_multiplier};
    case FilingStatus::HeadOfHousehold:
      if (r.head_brackets) return {&*r.head_brackets, 1.0};
      break;
    case FilingStatus::Single:
    case FilingStatus::MarriedSeparate:
      break;
  }
  return {&r.brackets, 1.0};
}

std::int64_t bracket_tax(const Schedule& s, std::int64_t taxable) {
  if (taxable <= 0 || s.table->brackets.empty()) return 0;
  return s.table->tax_between(0, taxable, s.scale);
}

StateTax income_tables_path(const StateRules& r, const AgiTables& tables, FilingStatus status,
                            std::int64_t income, std::int64_t subtract) {
  // The exemption is looked up by the full income, before `subtract` is taken off. A negative
  // result gives no bracket tax, yet the add-back and recapture amounts in AgiTables::tax still
  // apply.
  const std::int64_t taxable = income - subtract - below(tables.exemption.of(status), income);
  const std::int64_t x = bracket_tax(schedule_of(r, status, true), taxable);
  return {tables.tax(status, income, x), std::max<std::int64_t>(taxable, 0)};
}

}  // namespace

std::int64_t AgiTables::tax(FilingStatus status, std::int64_t income, std::int64_t bracket) const {
  const std::int64_t total =
      bracket + below(addback.of(status), income) + below(recapture.of(status), income);
  double share = 1.0;  // at or below the first income the whole tax is credited
  for (const auto& [at, d] : credit.of(status)) {
    if (at < income) share = d;
  }
  // The credit share applies to the sum of all three parts: a total of 1000 with a share of 0.25
  // leaves 750.
  return std::max<std::int64_t>(total - round_cents(share * static_cast<double>(total)), 0);
}

std::int64_t recapture_tax(const Recapture& rc, const std::vector<std::int64_t>& tops,
                           const BracketTable& schedule, double scale, std::int64_t income,
                           std::int64_t taxable, std::int64_t x) {
  // This return also guards the `tops[0]` and `tops.back()` reads further down, which need a
  // non-empty list.
  if (tops.empty() || income <= rc.agi_over) return x;
  if (income > rc.agi_full) {
    const double top_rate = schedule.brackets.empty() ? 0.0 : schedule.brackets.back().rate;
    return round_cents(top_rate * static_cast<double>(taxable));
  }
  const std::size_t n = tops.size();
  // Counts the tops strictly below the taxable amount, so `tops` must ascend. With tops 100 and
  // 200, a taxable amount of 200 gives 1, because reaching a top does not pass it.
  std::size_t e = 0;
  while (e < n && tops[e] < taxable) ++e;
  // What a tier takes back: its top taxed wholly at the rate just below it, less the bracket sum.
  const auto tier = [&](std::size_t i) {
    const std::int64_t t = i < n ? tops[i] : tops.back();
    const double r = schedule.marginal_rate(i < n ? tops[i] - 1 : tops.back(), scale);
    // With 4% up to 400 and 6% above, a top of 1000 gives 60 less 52 (16 + 36), so the tier takes
    // back 8.
    return round_cents(r * static_cast<double>(t)) -
           (t > 0 ? schedule.tax_between(0, t, scale) : 0);
  };
  // No top has been passed, so there is no earlier tier to build on. The gap to a flat rate on the
  // whole taxable amount phases in from `agi_over`, and is held at zero or more so it cannot lower
  // the tax.
  if (e == 0) {
    const double r0 = schedule.marginal_rate(tops[0] - 1, scale);
    const std::int64_t gap =
        std::max<std::int64_t>(round_cents(r0 * static_cast<double>(taxable)) - x, 0);
    const double f = phase_fraction(rc.agi_over, income, rc.phase_width);
    return x + round_cents(f * static_cast<double>(gap));
  }
  // The tier already passed counts in full and only the step to the next one is phased in, by
  // income rather than taxable amount. With v = 10, w = 30 and f = 0.5, 20 is added to `x`.
  const std::int64_t v = tier(e - 1);
  const std::int64_t w = tier(e);
  const double f = phase_fraction(tops[e - 1], income, rc.phase_width);
  return x + v + round_cents(f * static_cast<double>(w - v));
}

StateTax tax_of(const StateRules& r, FilingStatus status, std::int64_t income,
                std::int64_t subtract) {
  if (r.kind == StateKind::None) return {};
  // Income tables replace everything below: the standard deduction, recapture, floor tax and flat
  // credits do not apply to such a record.
  if (r.agi_tables) return income_tables_path(r, *r.agi_tables, status, income, subtract);
  const bool joint = status == FilingStatus::MarriedJoint;
  std::int64_t d =
      joint ? r.std_joint
            : (status == FilingStatus::HeadOfHousehold && r.std_head ? *r.std_head : r.std_single);
  // The steps replace the standard deduction, and the first limit at or above the income wins.
  // With (1000, 500) and (2000, 300), an income of 1000 gives 500, 1001 gives 300 and 2001 gives
  // nothing.
  if (r.exemption_steps) {
    d = 0;
    for (const auto& [limit, amount] : *r.exemption_steps) {
      if (limit >= income) {
        d = joint ? 2 * amount : amount;
        break;
      }
    }
  }
  if (r.std_phase_down) {
    const StdPhaseDown& p = *r.std_phase_down;
    const std::int64_t start = joint ? p.start_joint : p.start_single;
    const std::int64_t end = joint ? p.end_joint : p.end_single;
    std::int64_t floor =
        joint ? p.floor_joint
              : (status == FilingStatus::HeadOfHousehold && p.floor_head ? *p.floor_head
                                                                         : p.floor_single);
    const std::int64_t fade = joint ? p.floor_fade_joint : p.floor_fade_single;
    // The floor fades before it is used. A floor of 4000 with a fade from 10000 over 2000 is down
    // to 2000 at an income of 11000.
    if (fade > 0 && income > fade && p.floor_fade_width >= 1) {
      const double gone = std::min(
          static_cast<double>(income - fade) / static_cast<double>(p.floor_fade_width), 1.0);
      floor -= round_cents(gone * static_cast<double>(floor));
    }
    if (income > start && end > start) {
      // Taking the smaller value keeps a floor above the deduction from raising it.
      const std::int64_t low = std::min(d, floor);
      if (income >= end) {
        d = low;
      } else {
        // From 5000 to 9000, an income of 6000 is a quarter of the way, so a deduction of 1000
        // with a low of 200 becomes 800.
        const double part = static_cast<double>(income - start) / static_cast<double>(end - start);
        d -= round_cents(part * static_cast<double>(d - low));
      }
    }
  }
  const std::int64_t taxable = income - subtract - d;
  const Schedule s = schedule_of(r, status, false);
  std::int64_t x = bracket_tax(s, taxable);
  if (r.recapture && taxable > 0) {
    x = recapture_tax(*r.recapture, joint ? r.recapture->tops_joint : r.recapture->tops_single,
                      *s.table, s.scale, income, taxable, x);
  }
  // The minimum is a rate on the whole income, not on the taxable part. It comes before the
  // credit, which can therefore bring the tax below it.
  if (r.agi_floor_tax && income > r.agi_floor_tax->agi_over) {
    x = std::max(x, round_cents(r.agi_floor_tax->rate * static_cast<double>(income)));
  }
  const std::int64_t credit = joint ? r.credit_joint : r.credit_single;
  return {std::max<std::int64_t>(x - credit, 0), std::max<std::int64_t>(taxable, 0)};
}

// Only ASCII letters are raised to capitals, so a code in the map must be in capitals to be found.
// The pointer is null for an unknown code and otherwise borrows from `states`.
const StateRules* StateTaxYear::rules(std::string_view code) const {
  std::string key(code);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const auto it = states.find(key);
  return it == states.end() ? nullptr : &it->second;
}

std::optional<StateTax> StateTaxYear::tax_and_taxable(std::string_view code, FilingStatus status,
                                                      std::int64_t income,
                                                      std::int64_t subtract) const {
  const StateRules* r = rules(code);
  // An unknown code gives no value, which differs from a known state of kind None, whose tax is
  // zero.
  if (r == nullptr) return std::nullopt;
  return tax_of(*r, status, income, subtract);
}

std::optional<std::int64_t> StateTaxYear::income_tax(std::string_view code, FilingStatus status,
                                                     std::int64_t income) const {
  const auto got = tax_and_taxable(code, status, income, 0);
  if (!got) return std::nullopt;
  return got->tax;
}

const StateTaxYear& StateTaxYear::y2026() {
  // The data is read once, on the first call, and later calls share the result. Initialising a
  // local static is thread-safe in C++.
  static const StateTaxYear year = [] {
    auto read = read_state_year(bundled::states_2026());
    // `stop` must not return, since the next line dereferences the result.
    if (!read) table::stop("bundled state data", read.error());
    return std::move(*read);
  }();
  return year;
}

}  // namespace fin_plan::tax::state
