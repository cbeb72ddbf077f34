// fin_plan/tax/brackets.hpp: rate schedules. A bracket table, its marginal rate and its bracket
// sum, the one bracket computation of the whole tax model, and the model's one rounding.
#pragma once
#include <cstdint>
#include <vector>

namespace fin_plan::tax {

// Cents computed from doubles round half away from zero (2.5 becomes 3, -2.5 becomes -3), and
// only where a step of the model says so. Beyond the 64-bit range the result saturates at its
// end; NaN gives 0.
std::int64_t round_cents(double amount);

}  // namespace fin_plan::tax

namespace fin_plan::tax::brackets {

struct Bracket {
  std::int64_t from = 0;  // cents of taxable income at which `rate` starts
  double rate = 0;        // fraction, up to the next bracket's `from`
  bool operator==(const Bracket&) const = default;
};

// Brackets in ascending `from`, the first at 0, the last open-ended. Every operation below also
// takes a `scale` for the bounds: each `from` then counts as round(from × scale), exactly as the
// scaled copy holds it, without making the copy (1.0 uses the bounds as they are).
struct BracketTable {
  std::vector<Bracket> brackets;

  // The rate of the last bracket whose `from` is at most `income`; the first bracket's rate when
  // none is (a negative income), 0 for a table without brackets.
  double marginal_rate(std::int64_t income, double scale = 1.0) const;

  // The tax on the slice of taxable income from `bottom` to `top`: each bracket's part of the
  // slice times its rate, summed in double arithmetic and rounded once. 0 when `top` is at or
  // below `bottom`.
  std::int64_t tax_between(std::int64_t bottom, std::int64_t top, double scale = 1.0) const;

  // A copy whose every `from` is round(from × factor), rates unchanged.
  BracketTable scaled(double factor) const;

  bool operator==(const BracketTable&) const = default;
};

}  // namespace fin_plan::tax::brackets
