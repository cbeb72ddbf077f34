// add_accounts.cpp: kind labels, the new-debt record and the loan payment.
#include "fin_app/books/add_accounts.hpp"

#include <algorithm>
#include <cmath>

#include "books/records.hpp"

namespace fin_app::add_accounts {

namespace {

// The size is written out, so it must change with the list. One label too many does not compile,
// but a size too large would fill the rest with empty text and make "" a valid label.
constexpr std::array<std::string_view, 16> kKindLabels{"Checking",
                                                       "Savings",
                                                       "Cash",
                                                       "Brokerage",
                                                       "Retirement",
                                                       "HSA",
                                                       "529 college savings",
                                                       "Mortgage",
                                                       "Auto loan",
                                                       "Student loan",
                                                       "Credit card",
                                                       "Personal loan",
                                                       "HELOC",
                                                       "Medical debt",
                                                       "Family loan",
                                                       "Other debt"};

}  // namespace

// The match is exact: "Checking" is a label, "checking" is not.
bool is_kind_label(std::string_view text) {
  return std::find(kKindLabels.begin(), kKindLabels.end(), text) != kKindLabels.end();
}

// Finds the level monthly payment that clears the principal in the given months. 100000 cents at
// 1200 basis points over 12 months gives about 8884.9, so 8885.
std::optional<std::uint64_t> amortized_payment(std::uint64_t principal_cents, std::uint64_t rate_bp,
                                               std::int64_t months) {
  // Without at least one month there is no payment to give, and zero would divide by zero below.
  if (months <= 0) return std::nullopt;
  const double principal = static_cast<double>(principal_cents);
  const double n = static_cast<double>(months);
  // Basis points a year become a fraction a month: 600 is 0.06 a year and 0.005 a month.
  const double r = static_cast<double>(rate_bp) / 10'000.0 / 12.0;
  // A zero rate needs its own case, since the general formula would become 0 divided by 0.
  const double payment = r == 0.0 ? principal / n : r * principal / (1.0 - std::pow(1.0 + r, -n));
  // Rounding up keeps the payments from falling short: 100000 over 3 months without interest is
  // 33334, where 33333 would leave a cent owed.
  const double cents = std::ceil(payment);
  // 2^64 as a double: anything at or above it has no 64-bit answer.
  if (!std::isfinite(cents) || cents >= 18446744073709551616.0) return std::nullopt;
  // The test above makes this cast defined; converting a double outside the target's range is
  // undefined behaviour.
  return static_cast<std::uint64_t>(cents);
}

// Reads the fields one by one and reports the first that fails.
Result<NewDebt> new_debt_from_json(const fin_core::json::Json& value) {
  auto record = fin_core::json::Record::from(
      value, {"name", "kind", "owedCents", "aprBp", "paymentCents", "termMonths"},
      "struct NewDebt");
  if (!record) return fail(record.error());
  auto name = record->str("name");
  if (!name) return fail(name.error());
  auto kind = record->str("kind");
  if (!kind) return fail(kind.error());
  auto owed = record->i64("owedCents");
  if (!owed) return fail(owed.error());
  auto apr = record->i64("aprBp");
  if (!apr) return fail(apr.error());
  auto payment = record->i64("paymentCents");
  if (!payment) return fail(payment.error());
  auto term = record->opt_i64("termMonths");
  if (!term) return fail(term.error());
  // Reading term once gives the optional inside the result, so a debt without a term keeps an
  // empty one.
  return NewDebt{std::move(*name), std::move(*kind), *owed, *apr, *payment, *term};
}

}  // namespace fin_app::add_accounts
