// estate.cpp: the legacy view.
#include "fin_plan/estate.hpp"

#include <algorithm>

#include "cents.hpp"

namespace fin_plan::estate {

namespace {

// In cents: $15 million for one person and $30 million for a married couple filing jointly.
constexpr std::int64_t kExemption = 1500000000;
constexpr std::int64_t kExemptionJoint = 3000000000;
constexpr double kEstateRate = 0.4;
constexpr double kHeirRate = 0.24;
constexpr std::int64_t kDrawYears = 10;

}  // namespace

fin_core::json::OrderedJson to_json(const LegacyView& v) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["grossCents"] = v.gross_cents;
  out["exemptionCents"] = v.exemption_cents;
  out["estateTaxCents"] = v.estate_tax_cents;
  out["inheritedIraPerYearCents"] = v.inherited_ira_per_year_cents;
  out["heirIncomeTaxCents"] = v.heir_income_tax_cents;
  out["netToHeirsCents"] = v.net_to_heirs_cents;
  return out;
}

LegacyView legacy(tax::federal::FilingStatus filing, std::int64_t cash, std::int64_t taxable,
                  std::int64_t traditional, std::int64_t roth) {
  LegacyView v;
  v.gross_cents = cents::add(cents::add(cash, taxable), cents::add(traditional, roth));
  v.exemption_cents =
      filing == tax::federal::FilingStatus::MarriedJoint ? kExemptionJoint : kExemption;
  // Only the part above the exemption is taxed; an estate below it gives 0, not a negative tax.
  v.estate_tax_cents = cents::round(
      static_cast<double>(std::max<std::int64_t>(cents::sub(v.gross_cents, v.exemption_cents), 0)) *
      kEstateRate);
  // A gross of zero or less has no meaningful share, so the division is skipped.
  const double share = v.gross_cents >= 1 ? static_cast<double>(v.estate_tax_cents) /
                                                static_cast<double>(v.gross_cents)
                                          : 0.0;
  // The traditional account bears its proportional part of the estate tax before heirs are taxed
  // on it. For a single filer with $20 million, the tax is $2 million, a share of 0.1. A $5
  // million account then keeps $4.5 million, which is $450,000 a year and $1.08 million of income
  // tax, leaving $16.92 million net.
  const std::int64_t kept = cents::round((1 - share) * static_cast<double>(traditional));
  v.inherited_ira_per_year_cents = kept / kDrawYears;
  v.heir_income_tax_cents = cents::round(kHeirRate * static_cast<double>(kept));
  v.net_to_heirs_cents =
      cents::sub(cents::sub(v.gross_cents, v.estate_tax_cents), v.heir_income_tax_cents);
  return v;
}

}  // namespace fin_plan::estate
