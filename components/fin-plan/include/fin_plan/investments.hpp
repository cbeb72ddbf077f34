// fin_plan/investments.hpp: one investment holding of the household's portfolio and its JSON
// form, as the holdings list, the page and plan files carry it; and the checkup of a list of
// holdings against a target mix for a risk level and age, with its fee figures and flags. Pure.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"

namespace fin_plan::investments {

// In this order; JSON "stock", "bond", "cash", "other".
enum class Class { Stock, Bond, Cash, Other };

std::string_view class_name(Class c);

struct Holding {
  std::string name;  // as the user or the file gave it
  std::int64_t value_cents = 0;
  Class asset_class = Class::Other;
  std::int64_t expense_bp = 0;  // yearly fee; 50 is 0.50%
  bool single_stock = false;    // one company's stock
  std::optional<std::string> ticker;
  std::optional<double> shares;  // fractions allowed
  std::optional<std::int64_t> price_cents;
  std::optional<std::string> price_day;
  bool operator==(const Holding&) const = default;
};

// {"name","valueCents","class","expenseBp","singleStock"} always, then "ticker", "shares",
// "priceCents", "priceDay" only when they hold a value (a share count that is not finite is
// written as null).
fin_core::json::OrderedJson to_json(const Holding& h);

// Reads an object, or an array of the values in key order (the first three required, at most
// nine). Null stands for an absent optional key; unknown keys are ignored. The error names the
// offending key, or the accepted class names.
[[nodiscard]] tl::expected<Holding, std::string> holding_from_json(const fin_core::json::Json& v);

// In this order; JSON "conservative", "moderate", "aggressive".
enum class Risk { Conservative, Moderate, Aggressive };

// Reads a risk level: its name, or the object whose one key is the name (with null).
[[nodiscard]] tl::expected<Risk, std::string> risk_from_json(const fin_core::json::Json& v);

// One line of the mix.
struct Slice {
  Class asset_class = Class::Stock;
  double share = 0;   // of the total
  double target = 0;  // at the risk level and age
  bool operator==(const Slice&) const = default;
};

// One finding about one holding.
struct Flag {
  std::string name;  // the holding's
  double share = 0;  // of the total
  std::string reason;
  bool operator==(const Flag&) const = default;
};

struct Checkup {
  std::int64_t total_cents = 0;
  std::vector<Slice> mix;   // stock, bond, cash, other
  double stock_gap = 0;     // stock share less its target
  double weighted_fee = 0;  // the year's fees over the total
  std::int64_t yearly_fee_cents = 0;
  std::int64_t fee_cost_20y_cents = 0;  // what the fees cost over 20 years of 5% growth
  std::vector<Flag> flags;              // in holding order
  bool operator==(const Checkup&) const = default;
};

// {"class","share","target"}, {"name","share","reason"} and {"totalCents","mix","stockGap",
// "weightedFee","yearlyFeeCents","feeCost20yCents","flags"}; a share that is not finite as null.
fin_core::json::OrderedJson to_json(const Slice& slice);
fin_core::json::OrderedJson to_json(const Flag& flag);
fin_core::json::OrderedJson to_json(const Checkup& checkup);

// Fails, testing in this order, with "Add at least one holding.", "Values and fees cannot be
// negative.", "A fee above 5% a year looks like a typo.", "That amount is too large." (the total
// beyond 64 bits) and "The holdings add up to nothing.".
[[nodiscard]] tl::expected<Checkup, std::string> checkup(std::span<const Holding> holdings,
                                                         Risk risk, std::int32_t age);

}  // namespace fin_plan::investments
