// fin_plan/equity.hpp: pay in company stock: what a vest of restricted stock units leaves after
// the tax withheld on it, and what an employee stock purchase buys. Pure.
//
// Money is int64 cents; rates are doubles holding fractions (0.22 is 22%).
#pragma once
#include <cstdint>
#include <string>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"

namespace fin_plan::equity {

struct VestResult {
  std::int64_t value_cents = 0;     // price × shares
  std::int64_t withheld_cents = 0;  // at the combined rate
  std::uint64_t shares_sold = 0;    // to cover the withholding
  std::uint64_t shares_kept = 0;
  std::int64_t cash_back_cents = 0;  // what the sale raised beyond the withholding, never negative
  bool operator==(const VestResult&) const = default;
};

// {"valueCents","withheldCents","sharesSold","sharesKept","cashBackCents"}.
fin_core::json::OrderedJson to_json(const VestResult& vest);

// Fails with "The share price must be more than zero.", "Tax rates must add up to between 0% and
// 100%." (100% itself refused), or "That amount is too large." when the vest's value is beyond
// 64 bits.
[[nodiscard]] tl::expected<VestResult, std::string> rsu_vest(std::uint64_t shares,
                                                             std::int64_t price_cents,
                                                             double federal_rate,
                                                             double other_rate);

struct EsppResult {
  std::int64_t purchase_price_cents = 0;  // the discounted price paid per share
  std::uint64_t shares = 0;               // whole shares bought
  std::int64_t leftover_cents = 0;        // contributions not spent
  std::int64_t discount_gain_cents = 0;   // market value on the purchase day less the cost
  bool operator==(const EsppResult&) const = default;
};

// {"purchasePriceCents","shares","leftoverCents","discountGainCents"}.
fin_core::json::OrderedJson to_json(const EsppResult& purchase);

// With `lookback` the base price is the lower of the two days' prices, else the purchase day's.
// Fails, testing in this order, with "The ESPP discount can be at most 15%." (outside 0..0.15),
// "Share prices must be more than zero.", "Contributions can't be negative.", or "That amount is
// too large." when the shares' market value is beyond 64 bits.
[[nodiscard]] tl::expected<EsppResult, std::string> espp_purchase(std::int64_t contributions_cents,
                                                                  std::int64_t offering_cents,
                                                                  std::int64_t purchase_cents,
                                                                  bool lookback, double discount);

}  // namespace fin_plan::equity
