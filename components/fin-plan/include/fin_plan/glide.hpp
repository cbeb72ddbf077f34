// fin_plan/glide.hpp: the glide path, a stock share that falls with age, and what it does to a
// plan's returns: the share at an age, the volatility of that mix against a 60/40 mix, and the
// year-by-year timeline the glide page shows. Pure.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fin_core/json.hpp"

namespace fin_plan::glide {

struct AssetClasses {
  double stock_return = 0;
  double stock_volatility = 0;
  double bond_return = 0;
  double bond_volatility = 0;
  double correlation = 0;
  bool operator==(const AssetClasses&) const = default;
};

// {"stockReturn","stockVolatility","bondReturn","bondVolatility","correlation"}.
fin_core::json::OrderedJson to_json(const AssetClasses& classes);

struct GlidePath {
  double start_stock = 0;  // shares are clamped to 0..1 when used
  double end_stock = 0;
  std::int32_t start_age = 0;
  std::int32_t end_age = 0;

  // The first failing rule's message, else none: the shares, the order of the ages, the ages'
  // range.
  std::optional<std::string> check() const;
  // The start share up to the start age, the end share from the end age on, linear between (no
  // blending when the start age is not below the end age).
  double share_at(std::int32_t age) const;
  bool operator==(const GlidePath&) const = default;
};

// The glide path as the projection uses it, with the returns it is built around.
struct Glide {
  GlidePath path;
  AssetClasses classes;
  double plan_return = 0;      // mean real return of the plan's return source
  double plan_volatility = 0;  // its volatility

  // The volatility of the mix at `age` over that of a 60/40 mix; 1 when the 60/40 mix has none.
  double scale(std::int32_t age) const;
  bool operator==(const Glide&) const = default;
};

struct GlideYear {
  std::int32_t year = 0;
  std::int32_t age = 0;
  double stock_share = 0;
  double expected_return = 0;
  double volatility = 0;
  bool operator==(const GlideYear&) const = default;
};

// {"year","age","stockShare","expectedReturn","volatility"}.
fin_core::json::OrderedJson to_json(const GlideYear& year);

// One year for each age from `from_age` to max(from_age, to_age); `year` is the calendar year of
// `from_age`.
std::vector<GlideYear> timeline(const Glide& glide, std::int32_t year, std::int32_t from_age,
                                std::int32_t to_age);

}  // namespace fin_plan::glide
