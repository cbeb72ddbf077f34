// fin_app/planning/interview.hpp: the getting-started interview's figures from the books: which of
// the plan's four savings pots each account's money belongs to, the debts, and yearly spending.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::interview {

// "cash", "taxable", "traditional" or "roth" from the account's kind and name (ASCII letters
// compared lower-cased); none for debts, "other", "property" and kinds that hold no savings.
std::optional<std::string> bucket_of(std::string_view kind, std::string_view name);

struct PrefillAccount {
  std::string name;
  std::string bucket;
  std::int64_t cents = 0;  // a negative balance counts as 0
};
// {"name","bucket","cents"}.
fin_core::json::OrderedJson to_json(const PrefillAccount& account);

struct Prefill {
  std::int64_t cash_cents = 0;
  std::int64_t taxable_cents = 0;
  std::int64_t traditional_cents = 0;
  std::int64_t roth_cents = 0;
  std::vector<PrefillAccount> accounts;
  std::optional<std::int64_t> spending_cents;
  std::int64_t spending_months = 0;
  std::int64_t debts_cents = 0;
};
// {"cashCents","taxableCents","traditionalCents","rothCents","accounts","spendingCents",
// "spendingMonths","debtsCents"}; spendingCents null when unknown.
fin_core::json::OrderedJson to_json(const Prefill& prefill);

// The open accounts sorted into the pots, the debts added up, and the books' yearly spending.
// "These amounts are too large to add up." past 64 bits.
Result<Prefill> interview_prefill(const App& app);

}  // namespace fin_app::interview
