// fin_plan/tax/federal.hpp: the federal income-tax model of one year: the filing status that keys
// every per-status figure, the year's table (read from the compiled-in JSON), the income tax with
// its deduction, stacked gains, net investment income tax and alternative minimum tax, and the
// employee's payroll tax. Pure: no state, no input or output, callable from any thread.
//
// Money is int64 cents; rates are doubles holding fractions (0.22 is 22%).
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"
#include "fin_plan/tax/brackets.hpp"

namespace fin_plan::taxlaw {
struct TaxLaw;
}

namespace fin_plan::tax::federal {

using brackets::BracketTable;

// In this order, which indexes every per-status figure.
enum class FilingStatus { Single, MarriedJoint, MarriedSeparate, HeadOfHousehold };

inline constexpr std::array<FilingStatus, 4> kFilingStatuses{
    FilingStatus::Single, FilingStatus::MarriedJoint, FilingStatus::MarriedSeparate,
    FilingStatus::HeadOfHousehold};

// "single", "married_joint", "married_separate", "head_of_household".
std::string_view filing_text(FilingStatus status);

// Reads a filing status: its text, or the object whose one key is the text (with null). Any
// other text fails with the error that names the four texts.
[[nodiscard]] tl::expected<FilingStatus, std::string> filing_from_json(
    const fin_core::json::Json& value);

// A figure for each filing status, indexed in the enumeration's order.
template <class T>
using PerStatus = std::array<T, 4>;

template <class T>
const T& of(const PerStatus<T>& figures, FilingStatus status) {
  return figures[static_cast<std::size_t>(status)];
}

struct Fica {
  std::int64_t ss_wage_base = 0;
  double ss_rate = 0;
  double medicare_rate = 0;
  double addl_medicare_rate = 0;
  PerStatus<std::int64_t> addl_medicare_threshold{};
  bool operator==(const Fica&) const = default;
};

// The income of one tax year as the computation sees it.
struct FederalIncome {
  std::int64_t ordinary =
      0;                   // wages, business profit, taxable retirement income and Social Security
  std::int64_t gains = 0;  // long-term gains and qualified dividends
  std::int64_t adjustments = 0;
  std::int64_t itemized = 0;           // 0 when the household does not itemize
  std::int64_t investment_income = 0;  // besides `gains`, for the net investment income tax only
  std::int64_t amt_addback = 0;        // the part of `itemized` the AMT does not allow
  std::int64_t qbi_allowed = 0;  // the QBI deduction the caller worked out; used when positive
  std::uint8_t aged = 0;         // people aged 65 or older
  bool senior_deduction = false;
};

struct FederalTax {
  std::int64_t agi = 0;
  std::int64_t deduction = 0;  // standard with aged extras or itemized, plus the senior deduction
  std::int64_t taxable = 0;    // after the deduction and the QBI deduction
  std::int64_t ordinary_tax = 0;
  std::int64_t gains_tax = 0;
  std::int64_t niit = 0;
  std::int64_t amt = 0;
  std::int64_t total = 0;
  double marginal_rate = 0;  // the ordinary rate at ordinary taxable income
  bool operator==(const FederalTax&) const = default;
};

// One year of federal figures. A value: the operations that change it give a changed copy.
struct FederalTaxYear {
  std::int32_t year = 0;
  std::string source;
  PerStatus<std::int64_t> standard_deduction{};
  PerStatus<std::int64_t> aged_extra_deduction{};  // per person aged 65 or older
  PerStatus<BracketTable> ordinary;                // JSON "brackets"
  PerStatus<BracketTable> ltcg;                    // long-term gains and qualified dividends
  Fica fica;

  // The compiled-in 2026 year, read once and shared. A table that does not read stops the
  // program with "bundled 2026 data" (it cannot, but for a defective build).
  static const FederalTaxYear& y2026();

  const BracketTable& brackets(FilingStatus status) const { return of(ordinary, status); }

  // The standard deduction plus the aged extra for each aged person, counting at most two people
  // for a joint return and one otherwise.
  std::int64_t standard_with_aged(FilingStatus status, unsigned aged) const;

  FederalTax income_tax(FilingStatus status, const FederalIncome& income) const;

  // The AMT on the regular result so far (its deduction, taxable income, ordinary and gains tax),
  // with income only the AMT counts (not negative). `income_tax` passes 0.
  std::int64_t amt(FilingStatus status, const FederalIncome& income, const FederalTax& so_far,
                   std::int64_t extra_amt_income) const;

  // Payroll tax of one earner who is the whole household.
  std::int64_t fica_for_wages(FilingStatus status, std::int64_t wages) const;
  // Payroll tax of a household: the wage base per earner, the additional Medicare tax on the
  // combined wages.
  std::int64_t fica_for_earners(FilingStatus status, std::span<const std::int64_t> wages) const;

  // Every ordinary rate changed by the law, bounds kept (taxlaw.cpp).
  FederalTaxYear with_change(const taxlaw::TaxLaw& law) const;
  // Every standard deduction and aged extra times `factor` (0 for a negative or NaN factor).
  FederalTaxYear with_deduction_scale(double factor) const;

  bool operator==(const FederalTaxYear&) const = default;
};

// Reads a federal year from its JSON text by the table's rules; the error gives its line and
// column.
[[nodiscard]] tl::expected<FederalTaxYear, std::string> read_federal_year(std::string_view text);

}  // namespace fin_plan::tax::federal
