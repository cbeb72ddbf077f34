// brackets.cpp: the marginal rate and the bracket sum.
#include "fin_plan/tax/brackets.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fin_plan::tax {

std::int64_t round_cents(double amount) {
  // 2^63 is exact as a double; below it every double rounds to a value that fits.
  constexpr double kTop = 9223372036854775808.0;
  // NaN fails both comparisons below, so without this line it would reach llround, whose result
  // for it is unspecified.
  if (std::isnan(amount)) return 0;
  if (amount >= kTop) return std::numeric_limits<std::int64_t>::max();
  // Strictly less, because -2^63 itself still fits.
  if (amount < -kTop) return std::numeric_limits<std::int64_t>::min();
  return std::llround(amount);
}

}  // namespace fin_plan::tax

namespace fin_plan::tax::brackets {

namespace {

std::int64_t bound(const Bracket& b, double scale) {
  // An unscaled bound skips the trip through double, which would lose cents above 2^53.
  return scale == 1.0 ? b.from : round_cents(static_cast<double>(b.from) * scale);
}

}  // namespace

double BracketTable::marginal_rate(std::int64_t income, double scale) const {
  if (brackets.empty()) return 0.0;
  // Searches from the top for the first bracket that starts at or below the income, so the list
  // must be in ascending order. Income below the lowest start falls through to the first rate.
  for (auto it = brackets.rbegin(); it != brackets.rend(); ++it) {
    if (bound(*it, scale) <= income) return it->rate;
  }
  return brackets.front().rate;
}

// Taxes only the slice from bottom to top. With 10% from 0 and 20% from 1000000, the slice 500000
// to 1500000 costs 50000 + 100000 = 150000. An empty or reversed slice costs 0.
std::int64_t BracketTable::tax_between(std::int64_t bottom, std::int64_t top, double scale) const {
  double sum = 0.0;
  for (std::size_t i = 0; i < brackets.size(); ++i) {
    const std::int64_t lo = std::max(bound(brackets[i], scale), bottom);
    const std::int64_t hi =
        i + 1 < brackets.size() ? std::min(top, bound(brackets[i + 1], scale)) : top;
    if (hi > lo) sum += brackets[i].rate * static_cast<double>(hi - lo);
  }
  // Rounded once over the sum, so brackets do not each add a rounding error.
  return round_cents(sum);
}

// Moves the starts in a copy and leaves the rates and this table as they were.
BracketTable BracketTable::scaled(double factor) const {
  BracketTable out = *this;
  for (Bracket& b : out.brackets) b.from = round_cents(static_cast<double>(b.from) * factor);
  return out;
}

}  // namespace fin_plan::tax::brackets
