// investments.cpp: the holding record's JSON reader and writer, and the checkup.
#include "fin_plan/investments.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "fin_plan/tax/amounts.hpp"
#include "fin_plan/tax/brackets.hpp"
#include "json_numbers.hpp"
#include "variant_text.hpp"
#include "wide.hpp"

namespace fin_plan::investments {

using fin_core::json::Json;
using fin_core::json::OrderedJson;

namespace {

// Holdings are read from and written to JSON, and a set of them is measured against a target mix.
// The name tables serve both directions, so a class is written with the same text it is read by.
// The reader checks only the form of a record; the checkup refuses negative values, excessive fees
// and empty totals before it divides by the total. It then compares class shares with targets set
// by risk and age, prices the fees, and flags large or costly holdings.
constexpr std::array<std::pair<Class, std::string_view>, 4> kClasses{{
    {Class::Stock, "stock"},
    {Class::Bond, "bond"},
    {Class::Cash, "cash"},
    {Class::Other, "other"},
}};

constexpr std::array<std::pair<Risk, std::string_view>, 3> kRisks{{
    {Risk::Conservative, "conservative"},
    {Risk::Moderate, "moderate"},
    {Risk::Aggressive, "aggressive"},
}};

// Indexed by the numeric value of Risk, so the order here must follow the enumerators.
constexpr std::array<double, 3> kBaseStockTarget{0.4, 0.6, 0.8};
constexpr double kCashTarget = 0.05;
// Fees are in basis points, hundredths of a percent. Both limits are tested with a strict
// comparison, so exactly 500 is accepted and exactly 75 is not flagged.
constexpr std::int64_t kHighestFeeBp = 500;
constexpr std::int64_t kHighFeeBp = 75;
// Must stay in step with the 1.05 used in the checkup's fee cost, or a portfolio without fees
// would show a cost.
constexpr double kGrowth20y = 2.653297705144422;  // 1.05^20

}  // namespace

std::string_view class_name(Class c) {
  for (const auto& [known, text] : kClasses)
    if (known == c) return text;
  return "other";
}

// Absent optional members are left out altogether, while a share count that is not finite is
// written as null, since JSON has no number for it.
OrderedJson to_json(const Holding& h) {
  OrderedJson out = OrderedJson::object();
  out["name"] = h.name;
  out["valueCents"] = h.value_cents;
  out["class"] = class_name(h.asset_class);
  out["expenseBp"] = h.expense_bp;
  out["singleStock"] = h.single_stock;
  if (h.ticker) out["ticker"] = *h.ticker;
  if (h.shares) out["shares"] = std::isfinite(*h.shares) ? OrderedJson(*h.shares) : OrderedJson();
  if (h.price_cents) out["priceCents"] = *h.price_cents;
  if (h.price_day) out["priceDay"] = *h.price_day;
  return out;
}

// Members are read one at a time and the first failure is returned, so no half-filled holding gets
// out. A missing fee becomes 0 and a missing single-stock mark becomes false; the other optional
// members stay empty.
tl::expected<Holding, std::string> holding_from_json(const Json& v) {
  auto r = fin_core::json::Record::from(v,
                                        {"name", "valueCents", "class", "expenseBp", "singleStock",
                                         "ticker", "shares", "priceCents", "priceDay"},
                                        "struct Holding");
  if (!r) return tl::unexpected(r.error());
  Holding h;
  auto name = r->str("name");
  if (!name) return tl::unexpected(name.error());
  h.name = std::move(*name);
  auto value = r->i64("valueCents");
  if (!value) return tl::unexpected(value.error());
  h.value_cents = *value;
  auto class_value = r->value("class");
  if (!class_value) return tl::unexpected(class_value.error());
  auto asset_class = read_variant(*class_value, kClasses, "class");
  if (!asset_class) return tl::unexpected(asset_class.error());
  h.asset_class = *asset_class;
  auto expense = r->opt_i64("expenseBp");
  if (!expense) return tl::unexpected(expense.error());
  h.expense_bp = expense->value_or(0);
  auto single = r->opt_bool("singleStock");
  if (!single) return tl::unexpected(single.error());
  h.single_stock = single->value_or(false);
  auto ticker = r->opt_str("ticker");
  if (!ticker) return tl::unexpected(ticker.error());
  h.ticker = std::move(*ticker);
  auto shares = r->opt_f64("shares");
  if (!shares) return tl::unexpected(shares.error());
  h.shares = *shares;
  auto price = r->opt_i64("priceCents");
  if (!price) return tl::unexpected(price.error());
  h.price_cents = *price;
  auto price_day = r->opt_str("priceDay");
  if (!price_day) return tl::unexpected(price_day.error());
  h.price_day = std::move(*price_day);
  return h;
}

tl::expected<Risk, std::string> risk_from_json(const Json& v) {
  return read_variant(v, kRisks);
}

OrderedJson to_json(const Slice& s) {
  OrderedJson out = OrderedJson::object();
  out["class"] = class_name(s.asset_class);
  out["share"] = finite_or_null(s.share);
  out["target"] = finite_or_null(s.target);
  return out;
}

OrderedJson to_json(const Flag& f) {
  OrderedJson out = OrderedJson::object();
  out["name"] = f.name;
  out["share"] = finite_or_null(f.share);
  out["reason"] = f.reason;
  return out;
}

OrderedJson to_json(const Checkup& c) {
  OrderedJson out = OrderedJson::object();
  out["totalCents"] = c.total_cents;
  out["mix"] = json_list(c.mix);
  out["stockGap"] = finite_or_null(c.stock_gap);
  out["weightedFee"] = finite_or_null(c.weighted_fee);
  out["yearlyFeeCents"] = c.yearly_fee_cents;
  out["feeCost20yCents"] = c.fee_cost_20y_cents;
  out["flags"] = json_list(c.flags);
  return out;
}

tl::expected<Checkup, std::string> checkup(std::span<const Holding> holdings, Risk risk,
                                           std::int32_t age) {
  if (holdings.empty()) return tl::unexpected(std::string("Add at least one holding."));
  const auto refused = [&](auto test) {
    return std::any_of(holdings.begin(), holdings.end(), test);
  };
  // Refusing negative values first is what lets the later code take every class sum as no larger
  // than the total, and every share as lying between 0 and 1.
  if (refused([](const Holding& h) { return h.value_cents < 0 || h.expense_bp < 0; }))
    return tl::unexpected(std::string("Values and fees cannot be negative."));
  if (refused([](const Holding& h) { return h.expense_bp > kHighestFeeBp; }))
    return tl::unexpected(std::string("A fee above 5% a year looks like a typo."));
  // Holdings can come from a plan file: their sum is formed wide.
  Wide sum = 0;
  for (const Holding& h : holdings) sum += h.value_cents;
  const auto total = narrow(sum);
  if (!total) return tl::unexpected(tax::amount_too_large());
  // With negatives already refused, this catches holdings that are all worth 0, which would make
  // the shares divide by zero.
  if (*total <= 0) return tl::unexpected(std::string("The holdings add up to nothing."));

  double stock = kBaseStockTarget[static_cast<std::size_t>(risk)];
  // Both steps apply from 70 on. A moderate investor of 72 gets 0.6 - 0.1 - 0.1 = 0.4 in stock,
  // which leaves 1 - 0.4 - 0.05 = 0.55 for bonds.
  if (age >= 60) stock -= 0.1;
  if (age >= 70) stock -= 0.1;
  stock = std::max(stock, 0.1);
  const double whole = static_cast<double>(*total);
  // Each class's sum is at most the total, which fits.
  const auto share_of = [&](Class c) {
    std::int64_t cents = 0;
    for (const Holding& h : holdings)
      if (h.asset_class == c) cents += h.value_cents;
    return static_cast<double>(cents) / whole;
  };

  Checkup out;
  out.total_cents = *total;
  // Stock must stay first, because the gap below reads mix[0]. The four targets add up to 1, with
  // bonds taking whatever stock and cash leave.
  out.mix = {{Class::Stock, share_of(Class::Stock), stock},
             {Class::Bond, share_of(Class::Bond), 1.0 - stock - kCashTarget},
             {Class::Cash, share_of(Class::Cash), kCashTarget},
             {Class::Other, share_of(Class::Other), 0.0}};
  out.stock_gap = out.mix[0].share - stock;
  double fees = 0;
  for (const Holding& h : holdings)
    fees += static_cast<double>(h.value_cents) * static_cast<double>(h.expense_bp) / 10000.0;
  out.weighted_fee = fees / whole;
  out.yearly_fee_cents = tax::round_cents(fees);
  // The fee is taken off the yearly growth, so its cost compounds. On $100,000 at a 1% fee,
  // 1.05^20 - 1.04^20 is about 0.4622, or some $46,217 lost over 20 years.
  out.fee_cost_20y_cents =
      tax::round_cents(whole * kGrowth20y - whole * std::pow(1.05 - out.weighted_fee, 20));
  for (const Holding& h : holdings) {
    const double share = static_cast<double>(h.value_cents) / whole;
    // A lone holding is necessarily the whole portfolio, so its size is not flagged, and neither
    // is that of cash. At a 7% share a single stock is flagged but a fund is not.
    if (holdings.size() > 1 && h.asset_class != Class::Cash) {
      if (h.single_stock && share > 0.05)
        out.flags.push_back({h.name, share, "One company's stock above 5% of the portfolio"});
      else if (!h.single_stock && share > 0.10)
        out.flags.push_back({h.name, share, "Above 10% of the portfolio in one holding"});
    }
    // Tested apart from size, so one holding can receive two flags, and cash or a lone holding can
    // still be flagged for its fee.
    if (h.expense_bp > kHighFeeBp) {
      out.flags.push_back(
          {h.name, share,
           fmt::format("Fee of {}.{:02}% a year is high", h.expense_bp / 100, h.expense_bp % 100)});
    }
  }
  return out;
}

}  // namespace fin_plan::investments
