// interview.cpp: the savings pot of an account, and the interview's figures from the books.
#include "fin_app/planning/interview.hpp"

#include <array>
#include <cstdlib>

#include "fin_app/books/accounts.hpp"
#include "fin_app/planning/plan_link.hpp"
#include "fin_app/reports/balance.hpp"
#include "fin_core/text.hpp"
#include "wide_sum.hpp"

namespace fin_app::interview {

// Sorts accounts into savings pots by their kind and name, and totals them for the interview
// together with debts and spending. `bucket_of` tests in a fixed order: debts and property drop
// out first, then retirement words, so a brokerage account named "Roth IRA" is roth and not
// taxable. `interview_prefill` adds up each pot over the listed accounts and then takes spending
// from the books, and `to_json` writes the result.
std::optional<std::string> bucket_of(std::string_view kind, std::string_view name) {
  const std::string k = fin_core::text::ascii_lower(kind);
  const std::string n = fin_core::text::ascii_lower(name);
  const auto has = [](const std::string& text, std::string_view word) {
    return text.find(word) != std::string::npos;
  };
  if (balance::is_debt_kind(kind) || k == "other" || k == "property") return std::nullopt;
  static constexpr std::array<std::string_view, 5> kPlans = {"401", "403", "ira", "457", "tsp"};
  bool workplace = has(k, "retire");
  for (std::string_view w : kPlans) workplace = workplace || has(k, w) || has(n, w);
  if (workplace) return has(n, "roth") ? "roth" : "traditional";
  if (has(k, "invest") || has(k, "brokerage")) return "taxable";
  if (k == "savings" || k == "checking" || has(k, "money market") || has(k, "cd")) return "cash";
  return std::nullopt;
}

fin_core::json::OrderedJson to_json(const PrefillAccount& account) {
  fin_core::json::OrderedJson out;
  out["name"] = account.name;
  out["bucket"] = account.bucket;
  out["cents"] = account.cents;
  return out;
}

fin_core::json::OrderedJson to_json(const Prefill& p) {
  using fin_core::json::OrderedJson;
  OrderedJson out;
  out["cashCents"] = p.cash_cents;
  out["taxableCents"] = p.taxable_cents;
  out["traditionalCents"] = p.traditional_cents;
  out["rothCents"] = p.roth_cents;
  out["accounts"] = OrderedJson::array();
  for (const PrefillAccount& a : p.accounts) out["accounts"].push_back(to_json(a));
  // Unknown spending is written as null, so it stays distinct from a spending of 0.
  out["spendingCents"] = p.spending_cents ? OrderedJson(*p.spending_cents) : OrderedJson();
  out["spendingMonths"] = p.spending_months;
  out["debtsCents"] = p.debts_cents;
  return out;
}

Result<Prefill> interview_prefill(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(const auto accounts, accounts::list(app));
  // cash, taxable, traditional, roth, debts
  std::array<__int128, 5> sums{};
  // The order matches the first four places of `sums`, as the loop below uses one index for both.
  static constexpr std::array<std::string_view, 4> kPots = {"cash", "taxable", "traditional",
                                                            "roth"};
  Prefill out;
  for (const AccountRow& a : accounts) {
    if (balance::is_debt_kind(a.kind)) {
      // A debt counts as a positive amount whichever sign it is stored with: -250000 and 250000
      // both add 250000. Widening before the negation keeps the smallest 64-bit value from
      // overflowing.
      sums[4] += a.balance_cents < 0 ? -static_cast<__int128>(a.balance_cents) : a.balance_cents;
      continue;
    }
    auto pot = bucket_of(a.kind, a.name);
    if (!pot) continue;
    // An overdrawn account counts as 0 and is still listed, so it does not lower the other
    // accounts in its pot.
    const std::int64_t cents = std::max<std::int64_t>(a.balance_cents, 0);
    for (std::size_t i = 0; i < kPots.size(); ++i)
      if (kPots[i] == *pot) sums[i] += cents;
    out.accounts.push_back({a.name, std::move(*pot), cents});
  }
  // The sums are narrowed only once complete; a failure to narrow ends the prefill with that
  // error.
  MARLOW_ASSIGN_OR_RETURN(out.cash_cents, wide_sum::narrow(sums[0]));
  MARLOW_ASSIGN_OR_RETURN(out.taxable_cents, wide_sum::narrow(sums[1]));
  MARLOW_ASSIGN_OR_RETURN(out.traditional_cents, wide_sum::narrow(sums[2]));
  MARLOW_ASSIGN_OR_RETURN(out.roth_cents, wide_sum::narrow(sums[3]));
  MARLOW_ASSIGN_OR_RETURN(out.debts_cents, wide_sum::narrow(sums[4]));
  MARLOW_ASSIGN_OR_RETURN(const plan_link::PlanFromBooks books, plan_link::plan_from_books(app));
  out.spending_cents = books.spending_cents;
  out.spending_months = books.months_with_data;
  return out;
}

}  // namespace fin_app::interview
