// options.cpp: the stock-option grant, its JSON form, its check and vesting, and the AMT of an
// exercise with the bisection for the largest AMT-free bargain element.
#include "fin_plan/options.hpp"

#include <algorithm>
#include <array>

#include "fin_core/text.hpp"
#include "fin_plan/tax/amounts.hpp"
#include "json_numbers.hpp"
#include "variant_text.hpp"
#include "wide.hpp"

namespace fin_plan::options {

using fin_core::day::Day;
using fin_core::json::Json;
using fin_core::json::OrderedJson;
using tax::federal::FederalTaxYear;
using tax::federal::FilingStatus;

namespace {

// Turns a stock-option grant into dated vesting events and prices the AMT of exercising it. A
// grant is read from JSON field by field, and its ranges are checked separately by `validate`,
// which `vests` calls before computing anything; `by_year` and `vested_by` then regroup the events
// that `vests` returns. The AMT half builds a wages-only tax year once and measures spreads
// against it, either for a single amount or inside a bisection.
constexpr std::array<std::pair<OptionKind, std::string_view>, 2> kKinds{{
    {OptionKind::Iso, "iso"},
    {OptionKind::Nso, "nso"},
}};

constexpr std::int64_t kMostShares = 100'000'000;
// In cents, so a strike of up to 1,000,000 dollars a share.
constexpr std::int64_t kMostStrike = 100'000'000;
constexpr std::uint32_t kMostVestMonths = 120;
// The search for an AMT-free spread covers 0 to 10,000,000 dollars and answers in steps of 100
// dollars, both held in cents.
constexpr std::int64_t kSpreadTop = 1'000'000'000;
constexpr std::int64_t kSpreadStep = 10'000;

std::int64_t within_largest(std::int64_t cents) {
  return std::clamp(cents, -tax::kLargestAmount, tax::kLargestAmount);
}

// The regular tax of a year of wages only, which the AMT is measured against.
struct WagesYear {
  FilingStatus filing;
  tax::federal::FederalIncome income;
  tax::federal::FederalTax regular;
};

WagesYear wages_year(FilingStatus filing, std::int64_t wages_cents) {
  WagesYear y{filing, {}, {}};
  y.income.ordinary = within_largest(wages_cents);
  // The regular tax is computed from the income set on the line above, so the two have to stay in
  // this order.
  y.regular = FederalTaxYear::y2026().income_tax(filing, y.income);
  return y;
}

std::int64_t amt_of(const WagesYear& y, std::int64_t spread_cents) {
  // A negative spread, as when the strike is above the share's value, counts as zero.
  const std::int64_t spread = std::clamp<std::int64_t>(spread_cents, 0, tax::kLargestAmount);
  return FederalTaxYear::y2026().amt(y.filing, y.income, y.regular, spread);
}

}  // namespace

std::string_view kind_text(OptionKind kind) {
  // The enum value is used as the index, so the rows of `kKinds` must stay in the order of
  // `OptionKind`.
  return kKinds[static_cast<std::size_t>(kind)].second;
}

// Returns the parsed grant day, so a caller that has checked the grant needn't parse the date
// again. The first failing check decides the message. A strike of 0, a cliff of 0 and a fully
// exercised grant all pass.
tl::expected<Day, std::string> OptionGrant::validate() const {
  const auto refuse = [](const char* message) { return tl::unexpected(std::string(message)); };
  if (fin_core::text::trim_view(name).empty())
    return refuse("Give the grant a name, such as \"Acme 2025 ISO\".");
  if (shares < 1 || shares > kMostShares) return refuse("Enter how many shares the grant has.");
  if (strike_cents < 0 || strike_cents > kMostStrike)
    return refuse("Enter the strike (exercise) price per share.");
  if (vest_months < 1 || vest_months > kMostVestMonths || cliff_months > vest_months)
    return refuse("Vesting must run 1 to 120 months, with the cliff no longer than that.");
  if (exercised < 0 || exercised > shares)
    return refuse("Exercised shares can't be more than the grant.");
  const auto day = fin_core::day::parse_day(fin_core::text::trim_view(grant_date));
  if (!day) return refuse("Enter the grant date as YYYY-MM-DD.");
  return *day;
}

// Stops at the first field that can't be read and returns its error. Ranges aren't checked here: a
// record with 0 shares parses, and `vests` refuses it later. Left-out fields take a 12-month
// cliff, 48 months of vesting and 0 exercised.
tl::expected<OptionGrant, std::string> grant_from_json(const Json& record) {
  if (!record.is_object())
    return tl::unexpected(fin_core::json::invalid_type(record, "struct OptionGrant"));
  auto r =
      fin_core::json::Record::from(record, {"name", "kind", "shares", "strikeCents", "grantDate",
                                            "cliffMonths", "vestMonths", "exercised"});
  if (!r) return tl::unexpected(r.error());
  OptionGrant g;
  auto name = r->str("name");
  if (!name) return tl::unexpected(name.error());
  g.name = std::move(*name);
  auto kind_value = r->value("kind");
  if (!kind_value) return tl::unexpected(kind_value.error());
  auto kind = read_variant(*kind_value, kKinds, "kind");
  if (!kind) return tl::unexpected(kind.error());
  g.kind = *kind;
  auto shares = r->i64("shares");
  if (!shares) return tl::unexpected(shares.error());
  g.shares = *shares;
  auto strike = r->i64("strikeCents");
  if (!strike) return tl::unexpected(strike.error());
  g.strike_cents = *strike;
  auto date = r->str("grantDate");
  if (!date) return tl::unexpected(date.error());
  g.grant_date = std::move(*date);
  auto cliff = read_opt_u32(*r, "cliffMonths");
  if (!cliff) return tl::unexpected(cliff.error());
  g.cliff_months = cliff->value_or(12);
  auto vest = read_opt_u32(*r, "vestMonths");
  if (!vest) return tl::unexpected(vest.error());
  g.vest_months = vest->value_or(48);
  auto exercised = r->opt_i64("exercised");
  if (!exercised) return tl::unexpected(exercised.error());
  g.exercised = exercised->value_or(0);
  return g;
}

// Uses the same field names as `grant_from_json`, so a renamed field has to change in both. The
// cliff and vesting months are written even when they came from the defaults.
void write_grant(const OptionGrant& g, OrderedJson& record) {
  record["name"] = g.name;
  record["kind"] = kind_text(g.kind);
  record["shares"] = g.shares;
  record["strikeCents"] = g.strike_cents;
  record["grantDate"] = g.grant_date;
  record["cliffMonths"] = g.cliff_months;
  record["vestMonths"] = g.vest_months;
  record["exercised"] = g.exercised;
}

// Each event is the rise in the rounded-down running total, so rounding never loses a share. With
// 100 shares, a 12-month cliff and 48 months, month 12 vests 25, month 13 brings the total to 27
// and so vests 2, and month 48 brings it to 100.
tl::expected<std::vector<VestEvent>, std::string> vests(const OptionGrant& grant) {
  const auto day = grant.validate();
  if (!day) return tl::unexpected(day.error());
  std::vector<VestEvent> out;
  std::int64_t before = 0;
  // A cliff of 0 starts at month 1, as nothing vests on the grant day itself.
  for (std::uint32_t month = std::max<std::uint32_t>(grant.cliff_months, 1);
       month <= grant.vest_months; ++month) {
    const std::int64_t accrued =
        month == grant.vest_months
            ? grant.shares
            : static_cast<std::int64_t>(Wide(grant.shares) * month / grant.vest_months);
    // Small grants have months that add no whole share and get no event: 10 shares over 48 months
    // without a cliff first vest in month 5.
    if (accrued > before) {
      // A four-digit year plus at most ten years stays inside the calendar.
      out.push_back({fin_core::day::add_months(*day, static_cast<int>(month)), accrued - before});
      before = accrued;
    }
  }
  return out;
}

tl::expected<std::vector<YearTotal>, std::string> by_year(const OptionGrant& grant,
                                                          std::int32_t first_year) {
  auto events = vests(grant);
  if (!events) return tl::unexpected(events.error());
  std::vector<YearTotal> out;
  for (const VestEvent& e : *events) {
    const std::int32_t year = fin_core::day::year_of(e.day);
    if (year < first_year) continue;
    // The events come in date order, so comparing with the last total is enough to group them. A
    // 100-share grant of January 2025 on the default schedule gives 47, 25, 25 and 3 for 2026 to
    // 2029.
    if (out.empty() || out.back().year != year) out.push_back({year, 0});
    out.back().shares += e.shares;
  }
  return out;
}

// Shares vesting on `day` itself count. Exercised shares aren't subtracted.
tl::expected<std::int64_t, std::string> vested_by(const OptionGrant& grant, Day day) {
  auto events = vests(grant);
  if (!events) return tl::unexpected(events.error());
  std::int64_t shares = 0;
  for (const VestEvent& e : *events)
    if (e.day <= day) shares += e.shares;
  return shares;
}

std::int64_t amt_cents(FilingStatus filing, std::int64_t wages_cents, std::int64_t spread_cents) {
  return amt_of(wages_year(filing, wages_cents), spread_cents);
}

std::int64_t amt_free_spread_cents(FilingStatus filing, std::int64_t wages_cents) {
  const WagesYear year = wages_year(filing, wages_cents);
  if (amt_of(year, 0) > 0) return 0;
  if (amt_of(year, kSpreadTop) == 0) return kSpreadTop;
  std::int64_t lo = 0;
  std::int64_t hi = kSpreadTop;
  // Throughout the loop `lo` owes no AMT and `hi` does, which relies on AMT not falling as the
  // spread grows. Seventeen halvings bring the range of 1,000,000,000 cents below the step.
  while (hi - lo > kSpreadStep) {
    const std::int64_t middle = lo + (hi - lo) / 2;
    (amt_of(year, middle) == 0 ? lo : hi) = middle;
  }
  // Rounding goes down so that the answer stays on the AMT-free side: 12,345,678 cents becomes
  // 12,340,000.
  return lo / kSpreadStep * kSpreadStep;
}

}  // namespace fin_plan::options
