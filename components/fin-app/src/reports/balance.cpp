// balance.cpp: the balance sheet of today's accounts.
#include "fin_app/reports/balance.hpp"

#include <algorithm>
#include <array>

#include "fin_app/app.hpp"
#include "fin_app/books/account_groups.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_app/books/add_accounts.hpp"
#include "fin_core/text.hpp"
#include "fin_db/accounts.hpp"
#include "wide_sum.hpp"

namespace fin_app::balance {

using fin_core::json::OrderedJson;

// Builds the balance sheet: places each account among assets or debts, totals both sides and the
// groups, and writes the result as JSON. balance_sheet settles the kind of an account, then
// is_debt_kind and the sign of the balance choose its side. Debts are held as positive amounts
// owed. The totals are summed in 128 bits, and one that can't be narrowed fails the whole sheet.
bool is_debt_kind(std::string_view kind) {
  static constexpr std::array<std::string_view, 7> kWords = {
      "credit", "card", "loan", "mortgage", "line of credit", "heloc", "debt"};
  // The words are matched as parts of the lowercase kind, so "Student Loan" counts through "loan".
  const std::string lower = fin_core::text::ascii_lower(kind);
  return std::any_of(kWords.begin(), kWords.end(),
                     [&](std::string_view w) { return lower.find(w) != std::string::npos; });
}

// Matches the whole label with its letter case, unlike the loose search in is_debt_kind.
bool is_asset_label(std::string_view institution) {
  static constexpr std::array<std::string_view, 7> kLabels = {
      "Crypto",      "Vehicle",       "Property",       "Collectible",
      "Other asset", "Private stock", "Precious metals"};
  return std::find(kLabels.begin(), kLabels.end(), institution) != kLabels.end();
}

OrderedJson to_json(const SheetLine& line) {
  OrderedJson out = OrderedJson::object();
  out["name"] = line.name;
  out["kind"] = line.kind;
  out["cents"] = line.cents;
  // An account without a group gets null, so the key is there for each line.
  out["group"] = line.group ? OrderedJson(*line.group) : OrderedJson();
  return out;
}

OrderedJson to_json(const BalanceSheet& sheet) {
  OrderedJson out = OrderedJson::object();
  auto lines = [](const std::vector<SheetLine>& list) {
    OrderedJson a = OrderedJson::array();
    for (const auto& l : list) a.push_back(to_json(l));
    return a;
  };
  out["assets"] = lines(sheet.assets);
  out["debts"] = lines(sheet.debts);
  out["assetsCents"] = sheet.assets_cents;
  out["debtsCents"] = sheet.debts_cents;
  out["netWorthCents"] = sheet.net_worth_cents;
  OrderedJson groups = OrderedJson::array();
  for (const auto& g : sheet.groups) groups.push_back(account_groups::to_json(g));
  out["groups"] = std::move(groups);
  return out;
}

Result<BalanceSheet> balance_sheet(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto institutions,
                          from_store(fin_db::accounts::account_institutions(app.db())));
  MARLOW_ASSIGN_OR_RETURN(auto accounts, accounts::list(app));

  BalanceSheet sheet;
  __int128 assets = 0;
  __int128 debts = 0;
  for (const AccountRow& a : accounts) {
    std::string kind = a.kind;
    // A known label in the institution replaces the kind, both for choosing the side and in the
    // line shown. Other institution names leave the kind as it is.
    if (const auto it = institutions.find(a.id);
        it != institutions.end() &&
        (is_asset_label(it->second) || add_accounts::is_kind_label(it->second)))
      kind = it->second;
    const std::int64_t balance = a.balance_cents;
    // Zero stays with the debts for a debt kind, so a paid-off card is listed there at 0. A card
    // with 20 in credit is an asset of 20, and a checking account at -50 is a debt of 50.
    const bool debt = is_debt_kind(kind) ? balance <= 0 : balance < 0;
    // The amount owed of the most negative balance does not fit; it is held, as every stored
    // balance is.
    const std::int64_t cents =
        debt ? fin_core::money::held(-static_cast<__int128>(balance)) : balance;
    (debt ? sheet.debts : sheet.assets)
        .push_back(SheetLine{a.name, std::move(kind), cents, a.group});
    (debt ? debts : assets) += cents;
  }
  // Equal amounts are ordered by name, and the stable sort keeps the account order when the names
  // match too.
  const auto larger_first = [](const SheetLine& x, const SheetLine& y) {
    if (x.cents != y.cents) return x.cents > y.cents;
    return x.name < y.name;
  };
  std::stable_sort(sheet.assets.begin(), sheet.assets.end(), larger_first);
  std::stable_sort(sheet.debts.begin(), sheet.debts.end(), larger_first);

  auto assets_cents = wide_sum::narrow(assets);
  auto debts_cents = wide_sum::narrow(debts);
  auto net = wide_sum::narrow(assets - debts);
  if (!assets_cents || !debts_cents || !net) return fail(wide_sum::kTooLarge);
  sheet.assets_cents = *assets_cents;
  sheet.debts_cents = *debts_cents;
  sheet.net_worth_cents = *net;

  // Built after the sorting, so the groups receive their lines in sheet order. Debts are positive
  // here as well; the flag tells the sides apart.
  std::vector<account_groups::BalanceLine> grouped;
  for (const auto& l : sheet.assets) grouped.push_back({l.group, l.name, l.cents, false});
  for (const auto& l : sheet.debts) grouped.push_back({l.group, l.name, l.cents, true});
  sheet.groups = account_groups::group_totals(grouped);
  return sheet;
}

}  // namespace fin_app::balance
