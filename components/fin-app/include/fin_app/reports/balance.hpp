// fin_app/reports/balance.hpp: today's balance sheet (accounts as assets and debts, with totals and
// group totals) and the debt-kind test that the net worth classes share.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_app/books/account_groups.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}

namespace fin_app::balance {

// The lower-cased kind holds "credit", "card", "loan", "mortgage", "line of credit", "heloc" or
// "debt".
bool is_debt_kind(std::string_view kind);

// The labels of manually added assets, kept as the account's institution.
bool is_asset_label(std::string_view institution);

struct SheetLine {
  std::string name;
  std::string kind;
  std::int64_t cents = 0;  // the balance of an asset; the amount owed of a debt
  std::optional<std::string> group;
  bool operator==(const SheetLine&) const = default;
};

struct BalanceSheet {
  std::vector<SheetLine> assets;  // largest first, then by name
  std::vector<SheetLine> debts;   // largest owed first, then by name
  std::int64_t assets_cents = 0;
  std::int64_t debts_cents = 0;
  std::int64_t net_worth_cents = 0;
  std::vector<account_groups::GroupTotal> groups;
  bool operator==(const BalanceSheet&) const = default;
};

// {"name","kind","cents","group"}.
fin_core::json::OrderedJson to_json(const SheetLine& line);
// {"assets","debts","assetsCents","debtsCents","netWorthCents","groups"}.
fin_core::json::OrderedJson to_json(const BalanceSheet& sheet);

// The open accounts at their current balances. Totals beyond 64 bits: "These amounts are too
// large to add up.".
Result<BalanceSheet> balance_sheet(const App& app);

}  // namespace fin_app::balance
