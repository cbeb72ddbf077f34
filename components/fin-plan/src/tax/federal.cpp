// federal.cpp: the filing status, the federal year's reader and the federal income and payroll
// tax. Each step is written as the model gives it: rounding happens only where a step says so.
#include "fin_plan/tax/federal.hpp"

#include <algorithm>

#include "fin_plan/tax/bundled.hpp"
#include "table_reader.hpp"
#include "variant_text.hpp"

namespace fin_plan::tax::federal {

namespace {

// The order must follow the enum's values, because filing_text and per_status index this list by
// position. The same texts serve for reading and writing.
constexpr std::array<std::pair<FilingStatus, std::string_view>, 4> kFilingNames{{
    {FilingStatus::Single, "single"},
    {FilingStatus::MarriedJoint, "married_joint"},
    {FilingStatus::MarriedSeparate, "married_separate"},
    {FilingStatus::HeadOfHousehold, "head_of_household"},
}};

// Per-status constants of the computation itself; a tax-law change leaves them as they are.
constexpr PerStatus<std::int64_t> kAmtExemption{9010000, 14020000, 7010000, 9010000};
// Above this start the exemption shrinks at kAmtPhaseOutRate. For a single filer 9010000 is used
// up after 18020000 more, at 68020000.
constexpr PerStatus<std::int64_t> kAmtPhaseOutStart{50000000, 100000000, 50000000, 50000000};
constexpr PerStatus<std::int64_t> kAmt28Above{24450000, 24450000, 12225000, 24450000};
constexpr PerStatus<std::int64_t> kNiitThreshold{20000000, 25000000, 12500000, 20000000};
// None for married filing separately, which never gets the senior deduction.
constexpr PerStatus<std::int64_t> kSeniorThreshold{7500000, 15000000, 0, 7500000};

constexpr std::int64_t kSeniorPerPerson = 600000;
// Six cents are lost for each dollar over the threshold, so the 600000 per person is gone 10000000
// above it.
constexpr double kSeniorPhaseOutRate = 0.06;
constexpr double kNiitRate = 0.038;
constexpr double kAmtPhaseOutRate = 0.5;
constexpr double kAmtLowRate = 0.26;
constexpr double kAmtHighRate = 0.28;

// A joint return can count two people aged, the other statuses one; a larger count is cut down,
// not refused.
unsigned qualifying_aged(FilingStatus status, unsigned aged) {
  return std::min(aged, status == FilingStatus::MarriedJoint ? 2u : 1u);
}

}  // namespace

std::string_view filing_text(FilingStatus status) {
  // Indexes without a bounds check, so the status must be one of the four named values.
  return kFilingNames[static_cast<std::size_t>(status)].second;
}

tl::expected<FilingStatus, std::string> filing_from_json(const fin_core::json::Json& value) {
  return read_variant(value, kFilingNames);
}

// Both income_tax and amt compare itemized deductions with this figure, so the two agree on
// whether a filer itemizes.
std::int64_t FederalTaxYear::standard_with_aged(FilingStatus status, unsigned aged) const {
  return of(standard_deduction, status) +
         of(aged_extra_deduction, status) *
             static_cast<std::int64_t>(qualifying_aged(status, aged));
}

// The steps build on each other: AGI, deduction, taxable income, its split into ordinary and
// gains, then the taxes. Later steps read the fields already set in the result.
FederalTax FederalTaxYear::income_tax(FilingStatus status, const FederalIncome& in) const {
  FederalTax out;
  out.agi = std::max<std::int64_t>(0, in.ordinary + in.gains - in.adjustments);
  const auto aged = static_cast<std::int64_t>(qualifying_aged(status, in.aged));
  // The larger of standard and itemized wins. The senior deduction is added afterwards, so it
  // comes on top of either one.
  out.deduction = std::max(standard_with_aged(status, in.aged), in.itemized);
  // The status test is needed: a threshold of 0 would only start the phase-out at the first cent
  // and still leave a deduction at low incomes.
  if (in.senior_deduction && status != FilingStatus::MarriedSeparate) {
    const std::int64_t over = std::max<std::int64_t>(0, out.agi - of(kSeniorThreshold, status));
    // A single filer with an AGI of 8500000 is 1000000 over, loses 60000 and keeps 540000.
    const std::int64_t per_person = std::max<std::int64_t>(
        0, kSeniorPerPerson - round_cents(kSeniorPhaseOutRate * static_cast<double>(over)));
    out.deduction += per_person * aged;
  }
  // The business income deduction is held apart from out.deduction, because amt adds that field
  // back and this part must stay deducted there.
  const std::int64_t all_deductions = out.deduction + std::max<std::int64_t>(0, in.qbi_allowed);
  out.taxable = std::max<std::int64_t>(0, out.agi - all_deductions);
  // The deductions come out of ordinary income first; gains are taxed on top of it.
  const std::int64_t ordinary_taxable =
      std::max<std::int64_t>(0, in.ordinary - in.adjustments - all_deductions);
  // Deductions that ordinary income could not absorb reduce the gains. With ordinary 1000000,
  // gains 5000000 and deductions of 1500000, ordinary taxable is 0 and 4500000 of gains is taxed.
  const std::int64_t gains_part =
      std::min(std::max<std::int64_t>(0, out.taxable - ordinary_taxable), in.gains);
  out.ordinary_tax = ordinary_taxable < 1 ? 0 : brackets(status).tax_between(0, ordinary_taxable);
  // Ordinary income fills the lower gains brackets, so the gains are taxed from where it ends and
  // not from 0.
  out.gains_tax =
      gains_part < 1
          ? 0
          : of(ltcg, status).tax_between(ordinary_taxable, ordinary_taxable + gains_part);
  // Charged on the smaller of the AGI above the threshold and the investment income including
  // gains. Net losses can make this negative, which the max in the next step turns into no tax.
  const std::int64_t niit_base =
      std::min(std::max<std::int64_t>(0, out.agi - of(kNiitThreshold, status)),
               in.gains + in.investment_income);
  out.niit = round_cents(std::max(0.0, kNiitRate * static_cast<double>(niit_base)));
  // The rate on ordinary income alone; the tax on gains, the investment income tax and the AMT do
  // not enter it.
  out.marginal_rate = brackets(status).marginal_rate(ordinary_taxable);
  // Must follow the lines above, since amt reads the deduction, taxable income, ordinary tax and
  // gains tax from out.
  out.amt = amt(status, in, out, 0);
  out.total = out.ordinary_tax + out.gains_tax + out.niit + out.amt;
  return out;
}

// Rebuilds a wider income from the regular result, taxes it by its own rates and returns only what
// exceeds the regular tax. A caller can pass extra_amt_income to add income that counts here
// alone; income_tax passes 0.
std::int64_t FederalTaxYear::amt(FilingStatus status, const FederalIncome& in,
                                 const FederalTax& so_far, std::int64_t extra_amt_income) const {
  // A tie counts as the standard deduction, and then the whole deduction is added back. An
  // itemizer adds back only amt_addback, and no more than was deducted.
  const bool itemizes = in.itemized > standard_with_aged(status, in.aged);
  const std::int64_t addback =
      itemizes ? std::min(so_far.deduction, in.amt_addback) : so_far.deduction;
  const std::int64_t amti = extra_amt_income + addback + so_far.taxable;
  const std::int64_t over_start = std::max<std::int64_t>(0, amti - of(kAmtPhaseOutStart, status));
  // For a single filer with 60000000 of AMT income, 10000000 lies over the start, so 5000000 is
  // lost and 4010000 of exemption remains.
  const std::int64_t exemption = std::max<std::int64_t>(
      0,
      of(kAmtExemption, status) - round_cents(static_cast<double>(over_start) * kAmtPhaseOutRate));
  const std::int64_t base = std::max<std::int64_t>(0, amti - exemption);
  // Gains sit at the top of the base, so the exemption reduces ordinary income first. They keep
  // their own lower brackets instead of the two AMT rates.
  const std::int64_t gains_in_base = std::min(base, in.gains);
  const std::int64_t ordinary_base = base - gains_in_base;
  const std::int64_t gains_tax =
      gains_in_base < 1
          ? 0
          : of(ltcg, status).tax_between(ordinary_base, ordinary_base + gains_in_base);
  const std::int64_t high = of(kAmt28Above, status);
  // The low rate applies up to the limit and the high rate beyond it. For a single filer with
  // 30000000 of ordinary base that is 6357000 + 1554000 = 7911000 before gains.
  const std::int64_t tentative =
      round_cents(kAmtHighRate *
                  static_cast<double>(std::max<std::int64_t>(0, ordinary_base - high))) +
      gains_tax + round_cents(kAmtLowRate * static_cast<double>(std::min(high, ordinary_base)));
  // The comparison leaves out the investment income tax, which income_tax adds separately.
  return std::max<std::int64_t>(0, tentative - (so_far.ordinary_tax + so_far.gains_tax));
}

// The wage base caps only the Social Security part; Medicare applies to all wages, and the
// additional rate to those above the status threshold. Each part is rounded on its own.
std::int64_t FederalTaxYear::fica_for_wages(FilingStatus status, std::int64_t wages) const {
  const std::int64_t w = std::max<std::int64_t>(0, wages);
  return round_cents(fica.medicare_rate * static_cast<double>(w)) +
         round_cents(fica.ss_rate * static_cast<double>(std::min(fica.ss_wage_base, w))) +
         round_cents(fica.addl_medicare_rate *
                     static_cast<double>(
                         std::max<std::int64_t>(0, w - of(fica.addl_medicare_threshold, status))));
}

// Each earner has a separate wage base, but the additional Medicare threshold applies to the sum.
// With a joint threshold of 25000000, two earners at 15000000 are 5000000 over together, though
// neither is alone.
std::int64_t FederalTaxYear::fica_for_earners(FilingStatus status,
                                              std::span<const std::int64_t> wages) const {
  if (wages.empty()) return 0;
  std::int64_t household = 0;
  std::int64_t tax = 0;
  for (const std::int64_t earner : wages) {
    // Clamped per earner, so a negative entry cannot lower the household's sum.
    const std::int64_t w = std::max<std::int64_t>(0, earner);
    household += w;
    tax += round_cents(fica.medicare_rate * static_cast<double>(w)) +
           round_cents(fica.ss_rate * static_cast<double>(std::min(fica.ss_wage_base, w)));
  }
  return tax + round_cents(fica.addl_medicare_rate *
                           static_cast<double>(std::max<std::int64_t>(
                               0, household - of(fica.addl_medicare_threshold, status))));
}

// ---- Reading the table ----

namespace {

using table::At;
using table::Context;
using table::Fields;
using table::Json;
using table::Key;
using table::Need;
using table::Read;

// A map from filing-status text to a figure. `fallback` stands for a missing status; without it
// every status must be there.
template <class T>
Read<PerStatus<T>> per_status(const Json& v, const At& at, const Context& cx, table::Reader<T> read,
                              std::optional<T> fallback) {
  // Optional slots tell a status that was not given from one given as zero.
  PerStatus<std::optional<T>> got;
  auto done = table::map(
      v, at, [&](const std::string& key, const Json& value, const At& here) -> Read<void> {
        auto status = read_variant(Json(key), kFilingNames);
        if (!status) return table::fail(here, status.error());
        auto figure = read(value, here, cx);
        if (!figure) return tl::unexpected(std::move(figure.error()));
        got[static_cast<std::size_t>(*status)] = std::move(*figure);
        return {};
      });
  if (!done) return tl::unexpected(std::move(done.error()));
  PerStatus<T> out;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Reported at the map itself, because a missing status has no place of its own. The first one
    // missing in enum order is named.
    if (!got[i] && !fallback) {
      return table::fail(at, fmt::format("missing filing status `{}`", kFilingNames[i].second));
    }
    // The fallback is copied, not moved, since several statuses may need it.
    out[i] = got[i] ? std::move(*got[i]) : *fallback;
  }
  return out;
}

// With no fallback, leaving out any of the four statuses is an error.
Read<PerStatus<std::int64_t>> cents_by_status(const Json& v, const At& at, const Context& cx) {
  return per_status<std::int64_t>(v, at, cx, &table::cents, std::nullopt);
}
// A status left out reads as 0, which read_year accepts only for the aged extra.
Read<PerStatus<std::int64_t>> cents_by_status_or_zero(const Json& v, const At& at,
                                                      const Context& cx) {
  return per_status<std::int64_t>(v, at, cx, &table::cents, std::int64_t{0});
}
Read<PerStatus<BracketTable>> tables_by_status(const Json& v, const At& at, const Context& cx) {
  return per_status<BracketTable>(v, at, cx, &table::bracket_table, std::nullopt);
}

// Order matters: is_status_map finds addl_medicare_threshold by its position, 4, as well as by
// name.
constexpr Key kFicaKeys[] = {
    {"ss_wage_base", Need::Required},
    {"ss_rate", Need::Required},
    {"medicare_rate", Need::Required},
    {"addl_medicare_rate", Need::Required},
    {"addl_medicare_threshold", Need::Required},
};

Read<Fica> read_fica(const Json& v, const At& at, const Context& cx) {
  auto f = Fields::open(v, at, cx, kFicaKeys);
  if (!f) return tl::unexpected(std::move(f.error()));
  Fica out;
  return table::Fill(*f)
      .required("ss_wage_base", out.ss_wage_base, &table::cents)
      .required("ss_rate", out.ss_rate, &table::number)
      .required("medicare_rate", out.medicare_rate, &table::number)
      .required("addl_medicare_rate", out.addl_medicare_rate, &table::number)
      .required("addl_medicare_threshold", out.addl_medicare_threshold, &cents_by_status)
      .done(std::move(out));
}

// Order matters here too: is_status_map takes positions 2 to 5 for the maps by status and 6 for
// fica. Move or insert a key and those numbers must change with it.
constexpr Key kYearKeys[] = {
    {"year", Need::Required},
    {"source", Need::Required},
    {"standard_deduction", Need::Required},
    {"aged_extra_deduction", Need::Required},
    {"brackets", Need::Required},
    {"ltcg", Need::Required},
    {"fica", Need::Required},
};

Read<FederalTaxYear> read_year(const Json& v, const Context& cx) {
  const At top;
  auto f = Fields::open(v, top, cx, kYearKeys);
  if (!f) return tl::unexpected(std::move(f.error()));
  FederalTaxYear out;
  return table::Fill(*f)
      .required("year", out.year, &table::year)
      .required("source", out.source, &table::text)
      .required("standard_deduction", out.standard_deduction, &cents_by_status)
      .required("aged_extra_deduction", out.aged_extra_deduction, &cents_by_status_or_zero)
      .required("brackets", out.ordinary, &tables_by_status)
      .required("ltcg", out.ltcg, &tables_by_status)
      .required("fica", out.fica, &read_fica)
      .done(std::move(out));
}

// The objects keyed by filing status; a status given twice keeps the later figure.
bool is_status_map(const table::Path& path) {
  if (path.size() == 1) {
    const table::Step& s = path[0];
    // A step with an empty key is known by its index alone, so both forms have to be tested.
    return s.key.empty() ? (s.index >= 2 && s.index <= 5)
                         : (s.key == "standard_deduction" || s.key == "aged_extra_deduction" ||
                            s.key == "brackets" || s.key == "ltcg");
  }
  if (path.size() == 2) {
    // The one status map below the top level is the threshold inside fica, so both steps of the
    // path must match.
    const bool in_fica = path[0].key.empty() ? path[0].index == 6 : path[0].key == "fica";
    return in_fica &&
           (path[1].key.empty() ? path[1].index == 4 : path[1].key == "addl_medicare_threshold");
  }
  return false;
}

}  // namespace

tl::expected<FederalTaxYear, std::string> read_federal_year(std::string_view text) {
  return table::read_text<FederalTaxYear>(text, &is_status_map, &read_year);
}

// Read on the first call and kept for the life of the program, so the reference stays valid; C++
// runs this initialization once even when threads race.
const FederalTaxYear& FederalTaxYear::y2026() {
  static const FederalTaxYear year = [] {
    auto read = read_federal_year(bundled::federal_2026());
    // The line after this uses the value unchecked, so it relies on table::stop not returning.
    if (!read) table::stop("bundled 2026 data", read.error());
    return std::move(*read);
  }();
  return year;
}

}  // namespace fin_plan::tax::federal
