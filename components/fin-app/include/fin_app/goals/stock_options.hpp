// fin_app/goals/stock_options.hpp: employee stock-option grants kept in the setting
// "option_grants": what has vested, the spread at today's share value, the vesting still to come by
// year, the alternative minimum tax hint for incentive options, and the future spread written into
// the base household as one-year income streams.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"
#include "fin_plan/options.hpp"

namespace fin_app {
class App;
}

namespace fin_app::stock_options {

inline constexpr std::string_view kSetting = "option_grants";
inline constexpr std::size_t kMaxGrants = 30;
// The label prefix of the income streams written into the plan.
inline constexpr std::string_view kStreamPrefix = "Stock options: ";

struct StoredGrant {
  fin_plan::options::OptionGrant grant;
  std::int64_t price_cents = 0;  // what one share is worth today
  bool operator==(const StoredGrant&) const = default;
};

// The grant's keys and "priceCents", required; only the object form.
[[nodiscard]] tl::expected<StoredGrant, std::string> grant_from_json(const fin_core::json::Json& v);
fin_core::json::OrderedJson to_json(const StoredGrant& grant);

struct YearVest {
  std::int32_t year = 0;
  std::int64_t shares = 0;  // still to vest in that year
  std::int64_t spread_cents = 0;
};

struct GrantSummary {
  std::size_t index = 0;
  std::string name;
  fin_plan::options::OptionKind kind = fin_plan::options::OptionKind::Iso;
  std::int64_t vested = 0;
  std::int64_t unvested = 0;
  std::int64_t exercisable = 0;
  std::int64_t exercisable_spread_cents = 0;
  std::optional<std::string> next_vest;
  std::int64_t next_vest_shares = 0;
  std::vector<YearVest> years;
};

struct AmtHint {
  std::int64_t wages_cents = 0;
  std::string filing;  // the household's text, as stored
  std::int64_t free_spread_cents = 0;
  std::int64_t iso_spread_cents = 0;
  std::int64_t amt_if_all_cents = 0;
};

struct OptionsSummary {
  std::vector<GrantSummary> grants;
  std::optional<AmtHint> amt;
};

fin_core::json::OrderedJson to_json(const YearVest& year);
fin_core::json::OrderedJson to_json(const GrantSummary& grant);
fin_core::json::OrderedJson to_json(const AmtHint& hint);
fin_core::json::OrderedJson to_json(const OptionsSummary& summary);

// Shares times a spread per share, at most the largest signed 64-bit value.
std::int64_t spread_of(std::int64_t shares, std::int64_t spread_per_share);

Result<std::vector<StoredGrant>> option_grants(const App& app);
Result<void> store_grants(App& app, const std::vector<StoredGrant>& grants);
// Replaces the grant at `index`, or adds one when none is given.
Result<OptionsSummary> save_option_grant(App& app, std::optional<std::uint64_t> index,
                                         StoredGrant grant);
Result<OptionsSummary> delete_option_grant(App& app, std::uint64_t index);
Result<OptionsSummary> options_summary(const App& app);
// The summary of `grants` as if they were stored.
Result<OptionsSummary> summary_of_list(const App& app, const std::vector<StoredGrant>& grants);
// Replaces the base household's option streams with one per grant and future year of spread;
// the number written.
Result<std::uint64_t> add_options_to_plan(App& app);

}  // namespace fin_app::stock_options
