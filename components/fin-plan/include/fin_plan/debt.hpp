// fin_plan/debt.hpp: paying a list of debts off month by month with a fixed monthly budget: every
// debt gets its minimum, and the rest of the budget (the minimums of debts already paid off
// included) goes to one target at a time, by highest rate or by smallest balance. Pure.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"

namespace fin_plan::debt {

struct Debt {
  std::string name;
  std::int64_t balance = 0;  // cents
  std::int64_t rate_bp = 0;  // yearly
  std::int64_t minimum = 0;  // cents a month
  bool operator==(const Debt&) const = default;
};

struct PaidOff {
  std::string name;
  std::uint32_t month = 0;  // counted from 1; 0 for a debt that owed nothing at the start
  bool operator==(const PaidOff&) const = default;
};

struct Payoff {
  bool feasible = false;  // every balance reached exactly 0
  std::uint32_t months = 0;
  std::int64_t total_interest_cents = 0;
  std::int64_t total_paid_cents = 0;
  std::vector<PaidOff> order;  // by month, then by name byte by byte; debts still owing left out
  bool operator==(const Payoff&) const = default;
};

// {"name","month"} and {"feasible","months","totalInterestCents","totalPaidCents","order"}.
fin_core::json::OrderedJson to_json(const PaidOff& paid);
fin_core::json::OrderedJson to_json(const Payoff& payoff);

class DebtError {
 public:
  enum class Kind { NegativeExtra, NegativeDebt };
  static DebtError negative_extra() { return DebtError(Kind::NegativeExtra, {}); }
  static DebtError negative_debt(std::string name) {
    return DebtError(Kind::NegativeDebt, std::move(name));
  }
  Kind kind() const { return kind_; }
  // "The extra payment can't be negative." or "{name} has a negative balance, rate or minimum
  // payment."
  std::string text() const;
  bool operator==(const DebtError&) const = default;

 private:
  DebtError(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
  Kind kind_;
  std::string name_;
};

// At most 600 months; a run stops at once, unpaid, when a balance grows past
// 1,000,000,000,000 cents. `smallest_first` picks the smallest balance (ties to the higher
// rate), else the highest rate (ties to the smaller balance); full ties to the earlier debt.
[[nodiscard]] tl::expected<Payoff, DebtError> payoff(std::span<const Debt> debts,
                                                     std::int64_t extra_cents, bool smallest_first);

}  // namespace fin_plan::debt
