// equity.cpp: the restricted-stock vest and the employee stock purchase.
#include "fin_plan/equity.hpp"

#include <algorithm>

#include "fin_plan/tax/amounts.hpp"
#include "fin_plan/tax/brackets.hpp"
#include "wide.hpp"

namespace fin_plan::equity {

using fin_core::json::OrderedJson;

OrderedJson to_json(const VestResult& v) {
  OrderedJson out = OrderedJson::object();
  out["valueCents"] = v.value_cents;
  out["withheldCents"] = v.withheld_cents;
  out["sharesSold"] = v.shares_sold;
  out["sharesKept"] = v.shares_kept;
  out["cashBackCents"] = v.cash_back_cents;
  return out;
}

OrderedJson to_json(const EsppResult& e) {
  OrderedJson out = OrderedJson::object();
  out["purchasePriceCents"] = e.purchase_price_cents;
  out["shares"] = e.shares;
  out["leftoverCents"] = e.leftover_cents;
  out["discountGainCents"] = e.discount_gain_cents;
  return out;
}

// Sells just enough whole shares to cover the withholding and returns the surplus as cash.
tl::expected<VestResult, std::string> rsu_vest(std::uint64_t shares, std::int64_t price_cents,
                                               double federal_rate, double other_rate) {
  if (price_cents <= 0)
    return tl::unexpected(std::string("The share price must be more than zero."));
  const double rate = federal_rate + other_rate;
  if (!(rate >= 0.0 && rate < 1.0)) {  // NaN is refused too
    return tl::unexpected(std::string("Tax rates must add up to between 0% and 100%."));
  }
  // Multiplied wide, since price times share count can pass 64 bits; a value that doesn't fit is
  // refused.
  const auto value = narrow(Wide(price_cents) * Wide(shares));
  if (!value) return tl::unexpected(tax::amount_too_large());
  VestResult out;
  out.value_cents = *value;
  out.withheld_cents = tax::round_cents(rate * static_cast<double>(*value));
  if (out.withheld_cents > 0) {
    // Rounded up: the smallest whole number of shares whose price covers the withholding.
    const std::int64_t whole = out.withheld_cents / price_cents;
    // Withholding of 2,500 cents at 1,000 a share gives 2 whole shares and a remainder of 500, so
    // 3 are sold. They raise 3,000, and 500 comes back as cash.
    const std::int64_t covering = whole + (out.withheld_cents % price_cents != 0 ? 1 : 0);
    // The cap keeps the unsigned subtraction for the shares kept from wrapping around.
    out.shares_sold = std::min(static_cast<std::uint64_t>(covering), shares);
  }
  out.shares_kept = shares - out.shares_sold;
  // The shares sold are worth at most the whole vest, which fits.
  const std::int64_t raised = price_cents * static_cast<std::int64_t>(out.shares_sold);
  // Held at zero for the case where even all the shares raise less than the withholding.
  out.cash_back_cents = std::max<std::int64_t>(raised - out.withheld_cents, 0);
  return out;
}

// Buys whole shares at the discounted price and reports the gain against the price on the purchase
// date.
tl::expected<EsppResult, std::string> espp_purchase(std::int64_t contributions_cents,
                                                    std::int64_t offering_cents,
                                                    std::int64_t purchase_cents, bool lookback,
                                                    double discount) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
  if (!(discount >= 0.0 && discount <= 0.15)) {
    return tl::unexpected(std::string("The ESPP discount can be at most 15%."));
  }
  if (offering_cents <= 0 || purchase_cents <= 0) {
    return tl::unexpected(std::string("Share prices must be more than zero."));
  }
  if (contributions_cents < 0)
    return tl::unexpected(std::string("Contributions can't be negative."));
  // With a lookback the discount applies to the lower of the two prices; without one the offering
  // price has no effect beyond having to be positive.
  const std::int64_t base = lookback ? std::min(offering_cents, purchase_cents) : purchase_cents;
  // At least 85% of a price of at least one cent: never below one cent.
  const std::int64_t price = tax::round_cents((1.0 - discount) * static_cast<double>(base));
  // Whole shares only. Contributions of 100,000 cents, prices of 2,000 and 2,500, a lookback and
  // 15% off give a price of 1,700 and 58 shares. They cost 98,600, so 1,400 is left over; they are
  // worth 145,000, a gain of 46,400.
  const std::int64_t shares = contributions_cents / price;
  const std::int64_t cost = price * shares;  // at most the contributions
  // The purchase-date price can be far above the discounted lookback price, so the worth can
  // overflow even though the cost is bounded by the contributions.
  const auto worth = narrow(Wide(purchase_cents) * Wide(shares));
  if (!worth) return tl::unexpected(tax::amount_too_large());
  return EsppResult{price, static_cast<std::uint64_t>(shares), contributions_cents - cost,
                    *worth - cost};
}

}  // namespace fin_plan::equity
