// fin_plan/investments.hpp: one investment holding of the household's portfolio and its JSON
// form, as the holdings list, the page and plan files carry it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace fin_plan::investments
