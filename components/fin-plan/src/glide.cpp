// glide.cpp: the glide path's share, its volatility scale and its timeline.
#include "fin_plan/glide.hpp"

#include <algorithm>
#include <cmath>

#include "json_numbers.hpp"

namespace fin_plan::glide {

namespace {

// Describes how a plan's stock share moves with age, and what that does to its return and
// volatility. The plan's own figures are taken to stand for a mix of 60% stocks and 40% bonds:
// returns are shifted by the difference from that mix and volatility is multiplied by the ratio to
// it. timeline combines both for each age. The share is clamped on use, so share_at works without
// check having been called first.
double clamp01(double share) {
  if (std::isnan(share)) return 0.0;
  return std::clamp(share, 0.0, 1.0);
}

double sixty_forty(const AssetClasses& c) {
  return 0.6 * c.stock_return + 0.4 * c.bond_return;
}

}  // namespace

fin_core::json::OrderedJson to_json(const AssetClasses& c) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["stockReturn"] = finite_or_null(c.stock_return);
  out["stockVolatility"] = finite_or_null(c.stock_volatility);
  out["bondReturn"] = finite_or_null(c.bond_return);
  out["bondVolatility"] = finite_or_null(c.bond_volatility);
  out["correlation"] = finite_or_null(c.correlation);
  return out;
}

// Returns the first problem found, or nothing when the path is usable. A NaN share fails both
// comparisons and is refused. Equal ages are allowed and mean a sudden switch.
std::optional<std::string> GlidePath::check() const {
  const auto share_ok = [](double s) { return s >= 0.0 && s <= 1.0; };
  if (!share_ok(start_stock) || !share_ok(end_stock)) {
    return "Stock shares should be between 0 and 100 percent.";
  }
  if (end_age < start_age)
    return "The glide path should end at or after the age it starts falling.";
  if (start_age < 0 || end_age < 0 || start_age > 120 || end_age > 120) {
    return "Glide path ages should be between 0 and 120.";
  }
  return std::nullopt;
}

double GlidePath::share_at(std::int32_t age) const {
  const double start = clamp01(start_stock);
  const double end = clamp01(end_stock);
  // Must come before the division, which would be by zero for equal ages. With both at 65, age 64
  // gets the start share and 65 the end share.
  if (start_age >= end_age) return age >= end_age ? end : start;
  if (age <= start_age) return start;
  if (age >= end_age) return end;
  // From 0.9 at 40 to 0.4 at 65, age 50 gives 0.9 - 0.5 * 10 / 25 = 0.7.
  return start + (end - start) * static_cast<double>(age - start_age) /
                     static_cast<double>(end_age - start_age);
}

double Glide::scale(std::int32_t age) const {
  const double sv = classes.stock_volatility;
  const double bv = classes.bond_volatility;
  const double rho = classes.correlation;
  // Volatility of the 60/40 mix: 0.36 and 0.16 are the squared weights and 0.48 is twice their
  // product. The max stops rounding from giving sqrt a tiny negative number.
  const double h = std::sqrt(std::max(0.36 * sv * sv + 0.16 * bv * bv + 0.48 * rho * sv * bv, 0.0));
  // With no volatility to compare against, the plan's own is left unscaled.
  if (h == 0.0) return 1.0;
  const double s = path.share_at(age);
  const double v = std::sqrt(std::max(
      s * s * sv * sv + (1 - s) * (1 - s) * bv * bv + 2 * s * (1 - s) * rho * sv * bv, 0.0));
  // With volatilities 0.20 and 0.05 and no correlation, all stocks gives 0.20 / 0.1217, about
  // 1.64.
  return v / h;
}

fin_core::json::OrderedJson to_json(const GlideYear& y) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["year"] = y.year;
  out["age"] = y.age;
  out["stockShare"] = finite_or_null(y.stock_share);
  out["expectedReturn"] = finite_or_null(y.expected_return);
  out["volatility"] = finite_or_null(y.volatility);
  return out;
}

std::vector<GlideYear> timeline(const Glide& glide, std::int32_t year, std::int32_t from_age,
                                std::int32_t to_age) {
  std::vector<GlideYear> out;
  // A to_age below from_age still yields one row, for from_age.
  const std::int32_t last = std::max(from_age, to_age);
  out.reserve(static_cast<std::size_t>(static_cast<std::int64_t>(last) - from_age + 1));
  for (std::int64_t age = from_age; age <= last; ++age) {
    const auto a = static_cast<std::int32_t>(age);
    const double s = glide.path.share_at(a);
    GlideYear g;
    g.year = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(age + year - from_age, INT32_MIN, INT32_MAX));
    g.age = a;
    g.stock_share = s;
    // A share of 0.6 gives back plan_return. With plan 0.05, stocks 0.07 and bonds 0.02, a share
    // of 0.8 gives 0.05 + 0.06 - 0.05 = 0.06.
    g.expected_return = glide.plan_return + glide.classes.stock_return * s +
                        glide.classes.bond_return * (1 - s) - sixty_forty(glide.classes);
    g.volatility = glide.plan_volatility * glide.scale(a);
    out.push_back(g);
  }
  return out;
}

}  // namespace fin_plan::glide
