// debt.cpp: the payoff month loop and the paid-off list.
#include "fin_plan/debt.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include "json_numbers.hpp"
#include "wide.hpp"

namespace fin_plan::debt {

using fin_core::json::OrderedJson;

namespace {

// Fifty years; a debt still owing by then makes the plan infeasible.
constexpr std::uint32_t kMostMonths = 600;
// A balance above this, in cents, ends the simulation early, because interest is outrunning the
// payments.
constexpr std::int64_t kRunaway = 1'000'000'000'000;
constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

// The debt that receives what is left of the budget, among those still owing.
std::size_t target(std::span<const Debt> debts, const std::vector<std::int64_t>& balance,
                   bool smallest_first) {
  // At least one balance must be above zero, or `best` is still empty when it is read at the end.
  // The payoff loop checks owing() before each call.
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < debts.size(); ++i) {
    if (balance[i] <= 0) continue;
    if (!best) {
      best = i;
      continue;
    }
    const std::size_t b = *best;
    // Smallest balance first breaks ties by the higher rate; highest rate first breaks them by the
    // smaller balance. On a full tie the earlier debt stays, so the choice is repeatable.
    const bool better = smallest_first
                            ? balance[i] < balance[b] ||
                                  (balance[i] == balance[b] && debts[i].rate_bp > debts[b].rate_bp)
                            : debts[i].rate_bp > debts[b].rate_bp ||
                                  (debts[i].rate_bp == debts[b].rate_bp && balance[i] < balance[b]);
    if (better) best = i;
  }
  return *best;
}

}  // namespace

std::string DebtError::text() const {
  switch (kind_) {
    case Kind::NegativeExtra:
      return "The extra payment can't be negative.";
    case Kind::NegativeDebt:
      return name_ + " has a negative balance, rate or minimum payment.";
  }
  return {};
}

OrderedJson to_json(const PaidOff& p) {
  OrderedJson out = OrderedJson::object();
  out["name"] = p.name;
  out["month"] = p.month;
  return out;
}

OrderedJson to_json(const Payoff& p) {
  OrderedJson out = OrderedJson::object();
  out["feasible"] = p.feasible;
  out["months"] = p.months;
  out["totalInterestCents"] = p.total_interest_cents;
  out["totalPaidCents"] = p.total_paid_cents;
  out["order"] = json_list(p.order);
  return out;
}

// Each month adds interest, pays the minimums, then puts the rest of the budget on one target debt
// at a time.
tl::expected<Payoff, DebtError> payoff(std::span<const Debt> debts, std::int64_t extra_cents,
                                       bool smallest_first) {
  if (extra_cents < 0) return tl::unexpected(DebtError::negative_extra());
  for (const Debt& d : debts) {
    if (d.balance < 0 || d.rate_bp < 0 || d.minimum < 0)
      return tl::unexpected(DebtError::negative_debt(d.name));
  }
  const std::size_t n = debts.size();
  std::vector<std::int64_t> balance(n);
  std::vector<std::optional<std::uint32_t>> paid_in(n);
  // The budget never changes; page amounts can sum past 64 bits, so it is kept wide.
  Wide budget = extra_cents;
  for (std::size_t i = 0; i < n; ++i) {
    balance[i] = debts[i].balance;
    // A debt that starts at zero counts as paid in month 0, so it heads the order.
    if (balance[i] == 0) paid_in[i] = 0;
    budget += debts[i].minimum;
  }
  const auto owing = [&] {
    return std::any_of(balance.begin(), balance.end(), [](std::int64_t b) { return b > 0; });
  };

  Payoff out;
  Wide interest_total = 0;
  Wide paid_total = 0;
  std::uint32_t months = 0;
  while (owing() && months < kMostMonths) {
    for (std::size_t i = 0; i < n; ++i) {
      if (balance[i] <= 0) continue;
      // A monthly rate of rate_bp / 120,000, rounded half up.
      const Wide interest = (Wide(balance[i]) * debts[i].rate_bp + 60'000) / 120'000;
      // At 1,200 basis points a balance of 100,000 cents gains 1,000 cents in a month. Saturating
      // keeps a huge balance positive, so the runaway check below still sees it.
      balance[i] = saturate(Wide(balance[i]) + interest);
      interest_total = std::min<Wide>(interest_total + interest, kLargest);
    }
    // Counted before the runaway check, so a month that stops the loop is included although
    // nothing was paid in it.
    ++months;
    if (std::any_of(balance.begin(), balance.end(), [](std::int64_t b) { return b > kRunaway; }))
      break;
    // The whole budget is available each month, including the minimums of debts already cleared.
    // With minimums of 50 and 30 and 20 extra, 100 is paid every month while enough is owed.
    Wide left = budget;
    const auto pay = [&](std::size_t i, Wide amount) {
      // The callers cap `amount` at the balance, so the cast fits and the balance can't go below
      // zero.
      balance[i] -= static_cast<std::int64_t>(amount);
      left -= amount;
      paid_total += amount;
    };
    for (std::size_t i = 0; i < n; ++i) {
      if (balance[i] > 0) pay(i, std::min({Wide(debts[i].minimum), Wide(balance[i]), left}));
    }
    // Each pass either spends the rest of the budget or clears the target, so the loop ends. Money
    // freed by a cleared debt moves to the next one in the same month.
    while (left > 0 && owing()) {
      const std::size_t t = target(debts, balance, smallest_first);
      pay(t, std::min(left, Wide(balance[t])));
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (balance[i] == 0 && !paid_in[i]) paid_in[i] = months;
    }
  }

  // Also true for an empty list or one with only zero balances, with 0 months.
  out.feasible = !owing();
  out.months = months;
  out.total_interest_cents = saturate(interest_total);
  out.total_paid_cents = saturate(paid_total);
  for (std::size_t i = 0; i < n; ++i) {
    // Debts still owing have no month and are left out of the order.
    if (paid_in[i]) out.order.push_back({debts[i].name, *paid_in[i]});
  }
  std::stable_sort(out.order.begin(), out.order.end(), [](const PaidOff& a, const PaidOff& b) {
    // Debts cleared in the same month are listed by name; the stable sort keeps input order for
    // equal names.
    return a.month != b.month ? a.month < b.month : a.name < b.name;
  });
  return out;
}

}  // namespace fin_plan::debt
