// fin_plan/estate_report.hpp: an estate settled on paper: what a household leaves in one year,
// in five pots, pays its selling costs, debts, final income-tax return, administration and gifts
// to charity in fixed orders, then the state and federal estate taxes, each heir's state
// inheritance tax and the heirs' income tax on inherited pre-tax money; what is left reaches the
// heirs. Every movement of money is a link from a pot to a destination. Pure.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"

namespace fin_plan::estate_report {

struct Heir {
  std::string name;
  double share = 0;    // a weight; only heirs with a share above 0 take part
  bool close = false;  // a child or grandchild of the deceased
};

// Negative money counts as 0; rates are held to their ranges (a NaN rate to the low end).
struct EstateInput {
  std::string state;  // trimmed and compared in upper case
  std::vector<Heir> heirs;
  std::int64_t cash = 0;
  std::int64_t taxable = 0;
  double gain_share = 0;      // of the taxable pot, unrealised gain; 0..1
  std::int64_t deferred = 0;  // pre-tax retirement money
  std::int64_t roth = 0;
  std::int64_t real = 0;  // real estate
  std::int64_t debts = 0;
  std::int64_t final_return = 0;  // the final return's income tax
  double charity_rate = 0;        // of the gross estate; 0..1
  double heir_rate = 0;           // heirs' income-tax rate on inherited pre-tax money; 0..0.5
  double admin_rate = 0;          // of the probate pots; 0..0.2
  double selling_rate = 0;        // of the real estate; 0..0.2
  std::int32_t year = 0;
  bool couple = false;  // a late spouse's federal exemption carried over
};

// The pots, in the order of `EstateReport::assets`; links name them "deferred", "taxable",
// "roth", "real", "cash".
enum Pot : std::size_t { Deferred, Taxable, Roth, Real, Cash };

struct Link {
  std::string_view from;  // a pot's name
  std::string_view to;    // "selling", "debts", "finalReturn", "admin", "charity", "stateTax",
                          // "federalTax", "inheritanceTax", "heirIncomeTax" or "heirs"
  std::int64_t cents = 0;
  bool operator==(const Link&) const = default;
};

// The working state: five balances and the links made so far.
struct Pots {
  std::array<std::int64_t, 5> balance{};
  std::vector<Link> links;

  // None when the balances add up beyond 64 bits.
  std::optional<std::int64_t> sum() const;
  // Adds to the link of the same pot and destination, else appends one; the balances are the
  // caller's to lower.
  void add(Pot pot, std::string_view to, std::int64_t cents);
  // Pays `owed` from the pots in `order`, each giving what it can; gives what was paid.
  std::int64_t pay_in_order(std::initializer_list<Pot> order, std::string_view to,
                            std::int64_t owed);
  // Takes `wanted`, held to 0..sum, from the pots in proportion to their balances; gives what
  // was taken.
  std::int64_t take_even(std::string_view to, std::int64_t wanted);
};

struct HeirResult {
  std::string name;
  std::int64_t share_bp = 0;
  std::int64_t inherited_cents = 0;  // after estate taxes, before the heir's own
  std::int64_t inheritance_tax_cents = 0;
  std::int64_t income_tax_cents = 0;
  std::int64_t net_cents = 0;           // the first heir also absorbs the rounding
  std::int64_t ira_per_year_cents = 0;  // the inherited pre-tax part over ten years
  bool operator==(const HeirResult&) const = default;
};

struct EstateReport {
  std::int32_t year = 0;
  std::string state;  // trimmed, upper case
  std::int64_t gross_cents = 0;
  std::array<std::int64_t, 5> assets{};  // deferred, taxable, roth, real, cash
  std::int64_t debts_cents = 0;          // actually paid
  std::int64_t final_return_cents = 0;
  std::int64_t admin_cents = 0;
  std::int64_t selling_cents = 0;
  std::int64_t charity_cents = 0;
  std::int64_t charity_from_deferred_cents = 0;
  std::int64_t giving_tax_saved_cents = 0;
  std::int64_t federal_exemption_cents = 0;
  std::int64_t federal_tax_cents = 0;
  std::int64_t state_tax_cents = 0;
  bool state_cliff = false;
  std::int64_t inheritance_tax_cents = 0;
  std::int64_t heir_income_tax_cents = 0;
  std::int64_t drag_cents = 0;
  std::int64_t heirs_cents = 0;
  std::int64_t net_legacy_cents = 0;
  double heirs_share_of_intended = 0;
  std::int64_t step_up_gain_cents = 0;
  std::int64_t roth_to_heirs_cents = 0;
  std::vector<HeirResult> heirs;
  std::vector<Link> links;  // amounts above 0, in the order first made
  std::vector<std::string> notes;
  bool operator==(const EstateReport&) const = default;
};

fin_core::json::OrderedJson to_json(const Link& link);            // {"from","to","cents"}
fin_core::json::OrderedJson to_json(const HeirResult& heir);      // "name","shareBp",...
fin_core::json::OrderedJson to_json(const EstateReport& report);  // "year","state",...

// Fails only with "That amount is too large." when the pots add up beyond 64 bits.
[[nodiscard]] tl::expected<EstateReport, std::string> settle(const EstateInput& input);

// A state's estate-tax rule, amounts in whole dollars.
struct StateRule {
  std::string_view code;
  double exemption = 0;
  double first_rate = 0;
  double top_rate = 0;
  double top_from = 0;  // the estate at which the top rate is reached
  bool cliff = false;   // above 105% of the exemption the whole estate is taxed
};

// Lookups trim the code and upper-case its ASCII letters; anything but two letters matches none.
std::optional<StateRule> state_rules(std::string_view state);
// The state estate tax on a taxable estate, in cents, and whether the cliff applied.
std::pair<std::int64_t, bool> state_estate_tax(std::string_view state, std::int64_t taxable_cents);
// The heir's state inheritance tax on `amount_cents` (a negative one counting as 0).
std::int64_t inheritance_tax(std::string_view state, std::int64_t amount_cents, bool close);
bool has_inheritance_tax(std::string_view state);

}  // namespace fin_plan::estate_report
