// fin_plan/tax/state.hpp: the state income tax of one year for the 51 jurisdictions, from the
// compiled-in state table: the income-tax step (deduction or exemption, phase-down, schedule,
// benefit recapture, minimum tax, income tables, flat credits) and the household year with
// retirement income (Social Security, age, military and retirement rules, federal-tax deduction,
// credits). Pure functions over an immutable table, callable from any thread.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_plan/tax/state_rules.hpp"

namespace fin_plan::tax::state {

struct StateTax {
  std::int64_t tax = 0;      // after the credits
  std::int64_t taxable = 0;  // income − subtract − deduction, at least 0
  bool operator==(const StateTax&) const = default;
};

struct StateTaxYear {
  std::int32_t year = 0;
  std::string source;
  std::map<std::string, StateRules, std::less<>> states;  // by upper-case code, in byte order

  // The compiled-in 2026 table, read once and shared. A table that does not read stops the
  // program with "bundled state data" (it cannot, but for a defective build).
  static const StateTaxYear& y2026();

  // The record of `code`, its ASCII letters compared in capitals; none for a code not in the
  // table.
  const StateRules* rules(std::string_view code) const;

  // The tax and taxable income on `income` less `subtract`; none for a code not in the table.
  std::optional<StateTax> tax_and_taxable(std::string_view code, FilingStatus status,
                                          std::int64_t income, std::int64_t subtract) const;
  std::optional<std::int64_t> income_tax(std::string_view code, FilingStatus status,
                                         std::int64_t income) const;

  // A household year: `income` is the federal adjusted gross income (taxable Social Security
  // included), `taxable_ss` the federally taxable Social Security. `r` is not changed.
  std::optional<StateTax> with_retirement(std::string_view code, FilingStatus status,
                                          std::int64_t income, std::int64_t taxable_ss,
                                          const RetirementIncome& r) const;

  bool operator==(const StateTaxYear&) const = default;
};

// `StateTaxYear::with_retirement` on a record already found.
StateTax with_retirement(const StateRules& rules, FilingStatus status, std::int64_t income,
                         std::int64_t taxable_ss, const RetirementIncome& r);

// The income-tax step of one record.
StateTax tax_of(const StateRules& rules, FilingStatus status, std::int64_t income,
                std::int64_t subtract);

// The recapture step: the bracket tax `bracket_tax` on `taxable` (above 0) raised toward the top
// rates as `income` passes the recapture's lines. `scale` is the schedule's bound scale.
std::int64_t recapture_tax(const Recapture& recapture, const std::vector<std::int64_t>& tops,
                           const BracketTable& schedule, double scale, std::int64_t income,
                           std::int64_t taxable, std::int64_t bracket_tax);

// Reads a state table from its JSON text by the table's rules; the error gives its line and
// column. Also refuses a table that breaks the computation's limits: an `agi_tables` list
// without all four statuses or without a pair, `recapture` tops without a bracket, a
// `phase_width` below 1.
[[nodiscard]] tl::expected<StateTaxYear, std::string> read_state_year(std::string_view text);

}  // namespace fin_plan::tax::state
