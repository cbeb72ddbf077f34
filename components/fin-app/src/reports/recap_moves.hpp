// recap_moves.hpp: the saving moves of the weekly recap from plain rows: bank fees, prices that
// went up, costly debt beside idle cash and an employer match left unclaimed.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_app/budgets/recurring.hpp"
#include "fin_app/reports/recap.hpp"
#include "fin_db/ledger.hpp"

namespace fin_app::recap::moves {

// A debt of the payoff plan, as far as the move reads it.
struct Debt {
  std::string name;
  std::int64_t balance_cents = 0;  // owed
  std::int64_t apr_bp = 0;
  bool has_terms = false;
};

// The fee lines of the last 90 days (`lines`), as a yearly figure.
Result<std::optional<SavingMove>> fees(const std::vector<fin_db::ledger::Txn>& lines);
// Monthly and yearly payments charged at least three times whose price went up by a dollar and
// a tenth; `lines` hold the money out of the last 400 days (of the payments' payees at least).
Result<std::vector<SavingMove>> price_rises(const std::vector<fin_db::ledger::Txn>& lines,
                                            const std::vector<recurring::Recurring>& repeating);
// The costliest debt of at least 10% with saved terms, paid from the cash beyond a month of
// spending (`extra` > 0).
Result<std::optional<SavingMove>> debt_against_cash(std::int64_t extra,
                                                    const std::vector<Debt>& debts);
SavingMove employer_match(std::string_view label, std::int64_t match_cents);

// "24.99", "20", "10.5" from basis points.
std::string rate_text(std::int64_t basis_points);

}  // namespace fin_app::recap::moves
