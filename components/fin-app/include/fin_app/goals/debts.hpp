// fin_app/goals/debts.hpp: the household's debts beside the books. A debt is a ledger account the
// balance sheet lists among its debts; what the books do not know (rate, minimum payment, months
// left) is kept in the setting "debt_terms" by account name. From both comes a payoff plan
// comparing the avalanche, the snowball and the minimums only; and the mortgage payments of the
// last year for the plan check.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/books/add_accounts.hpp"
#include "fin_core/json_rows.hpp"
#include "fin_plan/debt.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::debts {

inline constexpr std::string_view kSetting = "debt_terms";
inline constexpr std::int64_t kMaxRateBp = 10'000;
inline constexpr std::int64_t kMaxMinCents = 1'000'000'000;
inline constexpr std::int64_t kMaxOwedCents = 100'000'000'000;

// A debt kind the page offers; the label is kept as the account's institution.
struct DebtKind {
  std::string_view label;
  std::string_view account_kind;
};
inline constexpr std::array<DebtKind, 9> kDebtKinds{{
    {"Mortgage", "loan"},
    {"Auto loan", "loan"},
    {"Student loan", "loan"},
    {"Credit card", "credit"},
    {"Personal loan", "loan"},
    {"HELOC", "loan"},
    {"Medical debt", "loan"},
    {"Family loan", "loan"},
    {"Other debt", "loan"},
}};

struct Terms {
  std::int64_t apr_bp = 0;
  std::int64_t min_cents = 0;
  std::optional<std::int64_t> term_months;
  bool operator==(const Terms&) const = default;
};
using TermsMap = std::map<std::string, Terms>;  // by account name, byte order

struct DebtRow {
  std::string name;
  std::int64_t balance_cents = 0;  // owed, as a positive amount
  std::int64_t apr_bp = 0;
  std::int64_t min_cents = 0;
  std::optional<std::int64_t> term_months;
  bool has_terms = false;
  bool operator==(const DebtRow&) const = default;
};

struct DebtPlan {
  std::vector<DebtRow> debts;  // the balance sheet's order
  std::int64_t extra_cents = 0;
  std::optional<fin_plan::debt::Payoff> avalanche;
  std::optional<fin_plan::debt::Payoff> snowball;
  std::optional<fin_plan::debt::Payoff> minimums_only;
  bool operator==(const DebtPlan&) const = default;
};

// {"name","balanceCents","aprBp","minCents","termMonths","hasTerms"}.
fin_core::json::OrderedJson to_json(const DebtRow& row);
// {"debts","extraCents","avalanche","snowball","minimumsOnly"}, null for an absent payoff.
fin_core::json::OrderedJson to_json(const DebtPlan& plan);

// The setting's text: names in byte order, "termMonths" only when known.
std::string write_terms(const TermsMap& terms);
// The reader's reason when the text is not such an object.
[[nodiscard]] tl::expected<TermsMap, std::string> read_terms(std::string_view text);

// The payoff comparison over rows already made; rows without terms take no part.
[[nodiscard]] tl::expected<DebtPlan, std::string> plan_of(std::vector<DebtRow> rows,
                                                          std::int64_t extra_cents);

Result<TermsMap> saved_terms(const App& app);
// Checks the terms and stores them under the name of one of the balance sheet's debts.
Result<void> save_debt_terms(App& app, std::string_view name, std::int64_t apr_bp,
                             std::int64_t min_cents, std::optional<std::int64_t> term_months);
// New rate and minimum; the saved months left stay.
Result<void> set_debt_terms(App& app, std::string_view name, std::int64_t apr_bp,
                            std::int64_t min_cents);
Result<DebtPlan> debt_plan(const App& app, std::int64_t extra_cents);
// The new account's id. Every check runs before anything is written, and the account, its
// opening balance and its terms are written together or not at all.
Result<std::int64_t> add_debt(App& app, const add_accounts::NewDebt& debt);
// Mortgage payments of today and the 365 days before it: money out, neither netted nor hidden,
// in the category "mortgage" or with "mortgage" in the payee (ASCII case ignored).
Result<std::int64_t> mortgage_paid_in_year(const App& app);

}  // namespace fin_app::debts

template <>
struct fin_core::json::rows::RowTable<fin_app::debts::Terms> {
  static const Table<fin_app::debts::Terms>& get();
};
