// fin_app/books/add_accounts.hpp: what the ways of adding an account share: the kind labels, the
// record of a new debt and the payment of an amortised loan.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

namespace fin_app::add_accounts {

// A label the page offers for a manual asset account, and the kind it is stored with.
struct ManualKind {
  std::string_view label;
  std::string_view kind;
};

// In the order the page lists them.
inline constexpr std::array<ManualKind, 7> kManualKinds{{
    {"Checking", "checking"},
    {"Savings", "savings"},
    {"Cash", "other"},
    {"Brokerage", "investment"},
    {"Retirement", "retirement"},
    {"HSA", "investment"},
    {"529 college savings", "investment"},
}};

// True exactly when `text` is one of the built-in account and debt kind labels (case counts).
bool is_kind_label(std::string_view text);

// The monthly payment, rounded up to a whole cent, that pays `principal_cents` off over
// `months` at `rate_bp` a year; none for months <= 0 or a payment beyond 64 bits.
std::optional<std::uint64_t> amortized_payment(std::uint64_t principal_cents, std::uint64_t rate_bp,
                                               std::int64_t months);

// A debt as the page sends it.
struct NewDebt {
  std::string name;
  std::string kind;  // a debt kind label
  std::int64_t owed_cents = 0;
  std::int64_t apr_bp = 0;
  std::int64_t payment_cents = 0;
  std::optional<std::int64_t> term_months;
  bool operator==(const NewDebt&) const = default;
};

// Reads {"name","kind","owedCents","aprBp","paymentCents","termMonths"?}, or an array of the
// values in that order. Errors: "missing field `x`", "invalid type for field `x`: ...", and
// "invalid type: expected struct NewDebt" for anything but an object or array.
[[nodiscard]] Result<NewDebt> new_debt_from_json(const fin_core::json::Json& value);

}  // namespace fin_app::add_accounts
