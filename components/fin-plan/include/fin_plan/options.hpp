// fin_plan/options.hpp: stock-option grants: the grant record and its JSON form, its check, its
// vesting schedule, and the alternative minimum tax that exercising incentive stock options can
// cause, on the compiled-in 2026 federal tables. Pure.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/day.hpp"
#include "fin_core/json.hpp"
#include "fin_plan/tax/federal.hpp"

namespace fin_plan::options {

// JSON "iso" (incentive stock option) or "nso" (non-qualified).
enum class OptionKind { Iso, Nso };

std::string_view kind_text(OptionKind kind);

struct OptionGrant {
  std::string name;
  OptionKind kind = OptionKind::Iso;
  std::int64_t shares = 0;  // granted
  std::int64_t strike_cents = 0;
  std::string grant_date;  // "%Y-%m-%d" as stored; the check reads it
  std::uint32_t cliff_months = 12;
  std::uint32_t vest_months = 48;
  std::int64_t exercised = 0;
  bool operator==(const OptionGrant&) const = default;

  // The grant day, or the first failing check's message: a blank name, shares outside 1 to
  // 100,000,000, a strike outside 0 to 100,000,000 cents, vesting outside 1 to 120 months or a
  // cliff longer than it, exercised shares outside 0 to the grant, a date that does not read.
  [[nodiscard]] tl::expected<fin_core::day::Day, std::string> validate() const;
};

// Reads the grant's keys out of the enclosing record's object, leaving its other keys to the
// record: "name", "kind", "shares", "strikeCents", "grantDate" required (the first missing named
// in that order), "cliffMonths" (12), "vestMonths" (48) and "exercised" (0) optional. Only the
// object form exists.
[[nodiscard]] tl::expected<OptionGrant, std::string> grant_from_json(
    const fin_core::json::Json& record);

// Writes the eight keys, in the order above, into the enclosing record's object.
void write_grant(const OptionGrant& grant, fin_core::json::OrderedJson& record);

struct VestEvent {
  fin_core::day::Day day;
  std::int64_t shares = 0;
  bool operator==(const VestEvent&) const = default;
};

struct YearTotal {
  std::int32_t year = 0;
  std::int64_t shares = 0;
  bool operator==(const YearTotal&) const = default;
};

// What accrued before the cliff vests at the cliff, then monthly, the last month bringing the
// total exactly to the grant; a vest day past the end of a shorter month is its last day. The
// check's message when the grant does not pass it.
[[nodiscard]] tl::expected<std::vector<VestEvent>, std::string> vests(const OptionGrant& grant);
// The vests from `first_year` on, summed per calendar year.
[[nodiscard]] tl::expected<std::vector<YearTotal>, std::string> by_year(const OptionGrant& grant,
                                                                        std::int32_t first_year);
// Shares vested on or before `day`.
[[nodiscard]] tl::expected<std::int64_t, std::string> vested_by(const OptionGrant& grant,
                                                                fin_core::day::Day day);

// The AMT owed on top of the regular tax of a year of `wages_cents` when `spread_cents` of
// incentive-option bargain element (a negative one counts as 0) is exercised. Both amounts are
// held within the tax pages' largest amount.
std::int64_t amt_cents(tax::federal::FilingStatus filing, std::int64_t wages_cents,
                       std::int64_t spread_cents);

// The largest bargain element, a whole multiple of 10,000 cents up to 1,000,000,000, that leaves
// the AMT at 0; 0 when the wages alone already owe AMT.
std::int64_t amt_free_spread_cents(tax::federal::FilingStatus filing, std::int64_t wages_cents);

}  // namespace fin_plan::options
