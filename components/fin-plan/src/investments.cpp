// investments.cpp: the holding record's JSON reader and writer.
#include "fin_plan/investments.hpp"

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "variant_text.hpp"

namespace fin_plan::investments {

using fin_core::json::Json;
using fin_core::json::OrderedJson;

namespace {

constexpr std::array<std::pair<Class, std::string_view>, 4> kClasses{{
    {Class::Stock, "stock"},
    {Class::Bond, "bond"},
    {Class::Cash, "cash"},
    {Class::Other, "other"},
}};

}  // namespace

std::string_view class_name(Class c) {
  for (const auto& [known, text] : kClasses)
    if (known == c) return text;
  return "other";
}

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

}  // namespace fin_plan::investments
