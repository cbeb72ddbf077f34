// estate_report.cpp: the settlement's steps, the state estate and inheritance taxes, and the
// report's JSON form.
#include "fin_plan/estate_report.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fin_core/money.hpp"
#include "fin_plan/tax/amounts.hpp"
#include "fin_plan/tax/brackets.hpp"
#include "json_numbers.hpp"
#include "state_code.hpp"

namespace fin_plan::estate_report {

using fin_core::json::OrderedJson;
using fin_core::money::Money;
using tax::round_cents;

namespace {

// Indexed by Pot, so the order must match the enumerators, the balances filled in by settle and
// the assets array in the JSON.
constexpr std::array<std::string_view, 5> kPotNames{"deferred", "taxable", "roth", "real", "cash"};

// Amounts are whole dollars, unlike the cents used elsewhere here. Each row gives the code, the
// exemption, the marginal rate at the start, the top rate, the estate size from which the top rate
// applies, and whether a cliff exists.
constexpr std::array<StateRule, 13> kStateRules{{
    {"CT", 15'000'000, 0.12, 0.12, 15'000'000, false},
    {"DC", 4'988'400, 0.112, 0.16, 10'040'000, false},
    {"HI", 5'490'000, 0.10, 0.20, 10'000'000, false},
    {"IL", 4'000'000, 0.008, 0.16, 10'040'000, false},
    {"MA", 2'000'000, 0.008, 0.16, 10'040'000, false},
    {"MD", 5'000'000, 0.008, 0.16, 10'040'000, false},
    {"ME", 7'160'000, 0.08, 0.12, 13'160'000, false},
    {"MN", 3'000'000, 0.13, 0.16, 10'100'000, false},
    {"NY", 7'350'000, 0.0306, 0.16, 10'100'000, true},
    {"OR", 1'000'000, 0.10, 0.16, 9'500'000, false},
    {"RI", 1'838'056, 0.008, 0.16, 10'040'000, false},
    {"VT", 5'000'000, 0.16, 0.16, 5'000'000, false},
    {"WA", 3'000'000, 0.10, 0.20, 9'000'000, false},
}};

constexpr double kConnecticutCap = 15'000'000;  // dollars of tax
constexpr double kFederalRate = 0.40;
constexpr std::int64_t kExemption = 1'500'000'000;
// Turns fractional shares into the whole-number weights that the split needs.
constexpr double kWeightScale = 1e12;

// The inheritance tax of one kind of heir: `rate` of the amount above `free`.
struct InheritanceRule {
  double rate;
  // In cents: 10'000'000 is $100,000.
  std::int64_t free;
};

struct InheritanceRules {
  std::string_view code;
  InheritanceRule close;
  InheritanceRule other;
};

// A zero rate still keeps the state in the list, so has_inheritance_tax is true there even if all
// heirs are close. MD is also in kStateRules, so an estate there can meet both taxes.
constexpr std::array<InheritanceRules, 5> kInheritance{{
    {"PA", {0.045, 0}, {0.15, 0}},
    {"NE", {0.01, 10'000'000}, {0.15, 2'500'000}},
    {"NJ", {0.0, 0}, {0.15, 0}},
    {"KY", {0.0, 0}, {0.10, 100'000}},
    {"MD", {0.0, 0}, {0.10, 100'000}},
}};

const InheritanceRules* inheritance_rules(std::string_view state) {
  const std::string code = state_code(state);
  if (code.size() != 2) return nullptr;
  for (const InheritanceRules& r : kInheritance)
    if (r.code == code) return &r;
  return nullptr;
}

// A rate held to [lo, hi]; NaN counts as `lo`.
double held(double rate, double lo, double hi) {
  if (!(rate >= lo)) return lo;
  return std::min(rate, hi);
}

// The heirs' weights for splitting an amount: share ÷ sum × 10^12 each. When that cannot be
// formed (a sum that is not finite, a weight that is not a number, or every weight rounding to
// 0) every heir weighs the same, so the split never divides by nothing.
std::vector<std::uint64_t> weights_of(const std::vector<Heir>& heirs, double sum) {
  std::vector<std::uint64_t> weights(heirs.size(), 1);
  if (!std::isfinite(sum)) return weights;
  bool any = false;
  for (std::size_t i = 0; i < heirs.size(); ++i) {
    // Shares of 1 and 3 give weights of 250,000,000,000 and 750,000,000,000; the shares needn't
    // add up to 1 or 100.
    const double w = std::round(heirs[i].share / sum * kWeightScale);
    // One unusable weight makes all heirs equal, not just that one. The negated test also catches
    // NaN, as from 0 / 0.
    if (!(w >= 0.0 && w <= kWeightScale)) return std::vector<std::uint64_t>(heirs.size(), 1);
    weights[i] = static_cast<std::uint64_t>(w);
    any = any || weights[i] > 0;
  }
  if (!any) return std::vector<std::uint64_t>(heirs.size(), 1);
  return weights;
}

// Parts come back in the order of the weights, so callers can index them by pot or by heir.
std::vector<std::int64_t> split(std::int64_t amount, const std::vector<std::uint64_t>& weights) {
  std::vector<std::int64_t> out;
  out.reserve(weights.size());
  for (const Money part : Money(amount).allocate(weights)) out.push_back(part.cents());
  return out;
}

}  // namespace

// Empty on overflow, which lets settle refuse the input before any step relies on the total.
std::optional<std::int64_t> Pots::sum() const {
  std::int64_t total = 0;
  for (const std::int64_t b : balance)
    if (__builtin_add_overflow(total, b, &total)) return std::nullopt;
  return total;
}

// Keeps one link for each pair of source and destination: a second payment along the same path
// raises the existing amount. It only records the flow; the caller changes the balance.
void Pots::add(Pot pot, std::string_view to, std::int64_t cents) {
  const std::string_view from = kPotNames[pot];
  for (Link& link : links) {
    if (link.from == from && link.to == to) {
      link.cents += cents;
      return;
    }
  }
  links.push_back({from, to, cents});
}

// Drains the pots one after another. With 500 owed, 300 in cash and 1,000 in taxable, it takes 300
// and then 200. The result is less than `owed` when the listed pots run out.
std::int64_t Pots::pay_in_order(std::initializer_list<Pot> order, std::string_view to,
                                std::int64_t owed) {
  std::int64_t paid = 0;
  for (const Pot pot : order) {
    const std::int64_t take = std::min(owed - paid, balance[pot]);
    // Skips an empty pot, and also every remaining pot once the debt is met.
    if (take <= 0) continue;
    balance[pot] -= take;
    add(pot, to, take);
    paid += take;
  }
  return paid;
}

// Draws from all pots in proportion to their balances, so a tax doesn't favour one kind of asset.
std::int64_t Pots::take_even(std::string_view to, std::int64_t wanted) {
  // A tax larger than the estate is cut to what is there, and a negative one to 0.
  const std::int64_t amount =
      std::clamp<std::int64_t>(wanted, 0, sum().value_or(std::numeric_limits<std::int64_t>::max()));
  if (amount == 0) return 0;  // also when every pot is empty: nothing to weigh by
  // Needs balances of zero or more, because a negative one would become a huge unsigned weight.
  // settle raises negative inputs to 0 and no step overdraws a pot.
  const std::vector<std::uint64_t> weights(balance.begin(), balance.end());
  const std::vector<std::int64_t> parts = split(amount, weights);
  for (std::size_t pot = 0; pot < balance.size(); ++pot) {
    // The cap keeps a rounded part from taking a pot below zero.
    const std::int64_t take = std::min(parts[pot], balance[pot]);
    balance[pot] -= take;
    if (take >= 1) add(static_cast<Pot>(pot), to, take);
  }
  return amount;
}

std::optional<StateRule> state_rules(std::string_view state) {
  const std::string code = state_code(state);
  if (code.size() != 2) return std::nullopt;
  for (const StateRule& r : kStateRules)
    if (r.code == code) return r;
  return std::nullopt;
}

// Returns the tax in cents and whether the cliff applied. The work is done in dollars to match the
// rule table.
std::pair<std::int64_t, bool> state_estate_tax(std::string_view state, std::int64_t taxable_cents) {
  const auto rule = state_rules(state);
  const double estate = static_cast<double>(taxable_cents) / 100.0;
  // An estate exactly at the exemption owes nothing.
  if (!rule || estate <= rule->exemption) return {0, false};
  // Past the cliff the exemption is lost and the tax runs from the first dollar. For NY the line
  // is 1.05 × $7,350,000 = $7,717,500.
  const bool cliff = rule->cliff && estate > 1.05 * rule->exemption;
  const double base = cliff ? 0.0 : rule->exemption;
  const double x = estate - base;
  const double r0 = rule->first_rate;
  const double r1 = rule->top_rate;
  double tax = 0;
  // One flat rate needs no ramp, as with CT and VT.
  if (r0 == r1) {
    tax = r1 * x;
  } else {
    // The marginal rate rises in a straight line from r0 at the base to r1 at `top_from`.
    const double w = std::max(rule->top_from - base, 0.0);
    // A ramp of no width would divide by zero below, so the top rate applies at once.
    if (w == 0) {
      tax = r1 * x;
    } else if (x <= w) {
      // The area under the rising rate. For WA an estate of $6 million has x = 3 million and w = 6
      // million: 300,000 + 75,000 = $375,000.
      tax = r0 * x + x * x * (r1 - r0) / (2 * w);
    } else {
      // The full ramp at its average rate, then the top rate on the rest. For WA at $12 million:
      // 900,000 + 600,000 = $1.5 million. Both formulas agree at x = w, so the tax doesn't jump
      // there.
      tax = (r0 + r1) * w / 2 + r1 * (x - w);
    }
  }
  if (rule->code == "CT") tax = std::min(tax, kConnecticutCap);
  return {round_cents(tax * 100.0), cliff};
}

std::int64_t inheritance_tax(std::string_view state, std::int64_t amount_cents, bool close) {
  const InheritanceRules* rules = inheritance_rules(state);
  if (rules == nullptr) return 0;
  const InheritanceRule& r = close ? rules->close : rules->other;
  // For a KY heir who isn't close, $5,000 is 500,000 cents; 100,000 is free, and 10% of the other
  // 400,000 is 40,000 cents.
  const std::int64_t above = std::max<std::int64_t>(amount_cents, 0) - r.free;
  return above > 0 ? round_cents(r.rate * static_cast<double>(above)) : 0;
}

bool has_inheritance_tax(std::string_view state) {
  return inheritance_rules(state) != nullptr;
}

// Runs the estate through its steps in a fixed order. Each step takes from the pots what earlier
// ones left and records links, so moving a step changes the amounts after it.
tl::expected<EstateReport, std::string> settle(const EstateInput& in) {
  EstateReport r;
  r.year = in.year;
  r.state = state_code(in.state);
  // Negative inputs count as zero, which the proportional draws depend on.
  const auto positive = [](std::int64_t v) { return std::max<std::int64_t>(v, 0); };

  // 1. The pots and the gross estate.
  Pots pots;
  pots.balance = {positive(in.deferred), positive(in.taxable), positive(in.roth), positive(in.real),
                  positive(in.cash)};
  // A copy from before any deduction; the step-up gain at the end is worked out from it.
  r.assets = pots.balance;
  const std::optional<std::int64_t> gross = pots.sum();
  if (!gross) return tl::unexpected(tax::amount_too_large());
  r.gross_cents = *gross;
  // Every later step only lowers the pots, so what is left always adds up.
  const auto left = [&pots] { return *pots.sum(); };
  // Leaves out the deferred and Roth pots. It is taken before selling costs and debts, so those
  // don't lower the administration fee.
  const std::int64_t probate = pots.balance[Taxable] + pots.balance[Real] + pots.balance[Cash];

  // 2 to 6. Selling costs, debts, the final return, administration and charity.
  r.selling_cents = std::clamp<std::int64_t>(
      round_cents(held(in.selling_rate, 0, 0.2) * static_cast<double>(pots.balance[Real])), 0,
      pots.balance[Real]);
  // Must come before the debts, so that real estate pays them only with what a sale leaves.
  pots.balance[Real] -= r.selling_cents;
  if (r.selling_cents > 0) pots.add(Real, "selling", r.selling_cents);
  const std::int64_t debts = positive(in.debts);
  r.debts_cents = pots.pay_in_order({Cash, Taxable, Real, Roth, Deferred}, "debts", debts);
  // Noted here for the warning at the end; the final return and administration are still paid from
  // whatever remains.
  const bool debts_left = r.debts_cents < debts;
  r.final_return_cents = pots.pay_in_order({Cash, Taxable, Real, Roth, Deferred}, "finalReturn",
                                           positive(in.final_return));
  const std::int64_t admin =
      positive(round_cents(held(in.admin_rate, 0, 0.2) * static_cast<double>(probate)));
  r.admin_cents = pots.pay_in_order({Cash, Taxable, Real, Roth, Deferred}, "admin", admin);
  // The rate applies to the gross estate, not to what is left, so the gift can exceed the
  // remaining pots; pay_in_order then gives what there is.
  const std::int64_t gift =
      positive(round_cents(held(in.charity_rate, 0, 1) * static_cast<double>(r.gross_cents)));
  // The deferred pot goes first: what charity takes from it is gone before the heirs' income tax
  // is charged on that pot.
  r.charity_cents = pots.pay_in_order({Deferred, Taxable, Cash, Real, Roth}, "charity", gift);
  for (const Link& link : pots.links)
    if (link.from == kPotNames[Deferred] && link.to == "charity")
      r.charity_from_deferred_cents = link.cents;

  // 7, 8. The state estate tax, then the federal one on what the state leaves.
  const std::int64_t before_taxes = left();
  const auto [state_tax, cliff] = state_estate_tax(r.state, before_taxes);
  r.state_cliff = cliff;
  r.state_tax_cents = pots.take_even("stateTax", state_tax);
  r.federal_exemption_cents = in.couple ? 2 * kExemption : kExemption;
  // State tax lowers the federal base. With $20 million before taxes, $1 million of state tax and
  // one exemption, the base is $4 million and the tax $1.6 million.
  const std::int64_t federal_base = before_taxes - r.state_tax_cents - r.federal_exemption_cents;
  r.federal_tax_cents = pots.take_even(
      "federalTax",
      federal_base > 0 ? round_cents(kFederalRate * static_cast<double>(federal_base)) : 0);

  // 9, 10. The heirs taking part and their weights.
  std::vector<Heir> heirs;
  double share_sum = 0;
  for (const Heir& h : in.heirs) {
    // The negated test drops NaN as well as zero and negative shares.
    if (!(h.share > 0)) continue;
    heirs.push_back(h);
    share_sum += h.share;
  }
  if (heirs.empty()) {
    // With nobody taking part, one close heir receives everything. This also keeps the list from
    // being empty, which the divisions and front() below rely on.
    heirs.push_back({"Heirs", 1.0, true});
    share_sum = 1.0;
  }
  const std::vector<std::uint64_t> weights = weights_of(heirs, share_sum);

  // 11, 12. What each inherits, and their inheritance taxes.
  const std::vector<std::int64_t> inherited = split(left(), weights);
  std::vector<std::int64_t> inheritance(heirs.size());
  std::int64_t inheritance_sum = 0;
  for (std::size_t i = 0; i < heirs.size(); ++i) {
    inheritance[i] = inheritance_tax(r.state, inherited[i], heirs[i].close);
    inheritance_sum += inheritance[i];
  }
  r.inheritance_tax_cents = pots.take_even("inheritanceTax", inheritance_sum);

  // 13, 14. The heirs' income tax on the pre-tax pot; the rest goes to them.
  const std::int64_t deferred_before = pots.balance[Deferred];
  r.heir_income_tax_cents = std::clamp<std::int64_t>(
      round_cents(held(in.heir_rate, 0, 0.5) * static_cast<double>(deferred_before)), 0,
      deferred_before);
  pots.balance[Deferred] -= r.heir_income_tax_cents;
  if (r.heir_income_tax_cents > 0) pots.add(Deferred, "heirIncomeTax", r.heir_income_tax_cents);
  // Records the final flows without emptying the pots; the two results below still read the
  // balances.
  for (const Pot pot : {Deferred, Taxable, Roth, Real, Cash})
    if (pots.balance[pot] > 0) pots.add(pot, "heirs", pots.balance[pot]);
  r.roth_to_heirs_cents = pots.balance[Roth];
  r.heirs_cents = left();

  // 15 to 17. Each heir's line; the first absorbs the rounding.
  const std::vector<std::int64_t> income_tax = split(r.heir_income_tax_cents, weights);
  // Uses the pot before income tax, so the yearly IRA amount is a gross withdrawal.
  const std::vector<std::int64_t> pre_tax = split(deferred_before, weights);
  std::int64_t nets = 0;
  for (std::size_t i = 0; i < heirs.size(); ++i) {
    HeirResult h;
    h.name = heirs[i].name;
    // Shares too large to add up are taken as equal, as the split took them.
    h.share_bp = std::isfinite(share_sum)
                     ? round_cents(heirs[i].share / share_sum * 10000.0)
                     : round_cents(10000.0 / static_cast<double>(heirs.size()));
    h.inherited_cents = inherited[i];
    h.inheritance_tax_cents = inheritance[i];
    h.income_tax_cents = income_tax[i];
    h.net_cents = inherited[i] - inheritance[i] - income_tax[i];
    // A tenth a year for ten years; cents that don't divide evenly are dropped.
    h.ira_per_year_cents = pre_tax[i] / 10;
    nets += h.net_cents;
    r.heirs.push_back(std::move(h));
  }
  // Makes the heirs' net amounts add up to exactly what the pots hold for them.
  r.heirs.front().net_cents += r.heirs_cents - nets;

  // 18. Notes.
  if (debts_left)
    r.notes.emplace_back(
        "The estate does not cover every debt; what is left unpaid is not passed on to heirs.");
  if (state_rules(r.state))
    r.notes.push_back(r.state +
                      " estate tax brackets are smoothed, and its exemption is held in today's "
                      "dollars.");
  if (r.state_cliff)
    r.notes.emplace_back(
        "New York's cliff applies: an estate more than 5% over the exemption is taxed from the "
        "first dollar.");
  if (has_inheritance_tax(r.state))
    r.notes.emplace_back(
        "Inheritance tax uses each state's rate for children and grandchildren, and a middle "
        "rate for other heirs.");
  if (pots.balance[Deferred] > 0)
    r.notes.emplace_back(
        "A surviving spouse, a minor child or a disabled heir can stretch an inherited IRA past "
        "ten years; the report assumes the ten-year rule.");

  // 19. The report.
  std::erase_if(pots.links, [](const Link& l) { return l.cents <= 0; });
  // Moves the links out, so nothing after this may read them from the pots.
  r.links = std::move(pots.links);
  r.giving_tax_saved_cents =
      round_cents(held(in.heir_rate, 0, 0.5) * static_cast<double>(r.charity_from_deferred_cents));
  // Charity isn't part of the drag; it counts towards the net legacy instead.
  r.drag_cents = r.selling_cents + r.debts_cents + r.final_return_cents + r.admin_cents +
                 r.state_tax_cents + r.federal_tax_cents + r.inheritance_tax_cents +
                 r.heir_income_tax_cents;
  r.net_legacy_cents = r.heirs_cents + r.charity_cents;
  // What the heirs would get with no costs or taxes; below one cent the ratio is set to 0 to avoid
  // dividing by zero.
  const std::int64_t intended = r.gross_cents - r.charity_cents;
  r.heirs_share_of_intended =
      intended < 1 ? 0.0 : static_cast<double>(r.heirs_cents) / static_cast<double>(intended);
  r.step_up_gain_cents =
      round_cents(held(in.gain_share, 0, 1) * static_cast<double>(r.assets[Taxable]));
  return r;
}

OrderedJson to_json(const Link& l) {
  OrderedJson out = OrderedJson::object();
  out["from"] = l.from;
  out["to"] = l.to;
  out["cents"] = l.cents;
  return out;
}

OrderedJson to_json(const HeirResult& h) {
  OrderedJson out = OrderedJson::object();
  out["name"] = h.name;
  out["shareBp"] = h.share_bp;
  out["inheritedCents"] = h.inherited_cents;
  out["inheritanceTaxCents"] = h.inheritance_tax_cents;
  out["incomeTaxCents"] = h.income_tax_cents;
  out["netCents"] = h.net_cents;
  out["iraPerYearCents"] = h.ira_per_year_cents;
  return out;
}

OrderedJson to_json(const EstateReport& r) {
  OrderedJson out = OrderedJson::object();
  out["year"] = r.year;
  out["state"] = r.state;
  out["grossCents"] = r.gross_cents;
  // An array without names, in pot order: deferred, taxable, Roth, real estate, cash.
  out["assets"] = r.assets;
  out["debtsCents"] = r.debts_cents;
  out["finalReturnCents"] = r.final_return_cents;
  out["adminCents"] = r.admin_cents;
  out["sellingCents"] = r.selling_cents;
  out["charityCents"] = r.charity_cents;
  out["charityFromDeferredCents"] = r.charity_from_deferred_cents;
  out["givingTaxSavedCents"] = r.giving_tax_saved_cents;
  out["federalExemptionCents"] = r.federal_exemption_cents;
  out["federalTaxCents"] = r.federal_tax_cents;
  out["stateTaxCents"] = r.state_tax_cents;
  out["stateCliff"] = r.state_cliff;
  out["inheritanceTaxCents"] = r.inheritance_tax_cents;
  out["heirIncomeTaxCents"] = r.heir_income_tax_cents;
  out["dragCents"] = r.drag_cents;
  out["heirsCents"] = r.heirs_cents;
  out["netLegacyCents"] = r.net_legacy_cents;
  // JSON has no form for NaN or infinity, so the ratio goes through a helper.
  out["heirsShareOfIntended"] = finite_or_null(r.heirs_share_of_intended);
  out["stepUpGainCents"] = r.step_up_gain_cents;
  out["rothToHeirsCents"] = r.roth_to_heirs_cents;
  out["heirs"] = json_list(r.heirs);
  out["links"] = json_list(r.links);
  out["notes"] = r.notes;
  return out;
}

}  // namespace fin_plan::estate_report
