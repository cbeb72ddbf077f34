// fin_app/reports/net_worth.hpp: net worth over weeks, months, quarters or years: assets and debts
// by class, change, income and spending per period, and each account's line; for the whole
// household or one owner, and for one side while the business books are on.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_app/household/owners.hpp"
#include "fin_core/day.hpp"
#include "fin_core/json.hpp"
#include "fin_db/net_worth_reads.hpp"
#include "fin_db/sides.hpp"

namespace fin_app {
class App;
}

namespace fin_app::net_worth {

using fin_core::day::Day;

inline constexpr std::uint32_t kMaxPeriods = 260;

struct Class {
  bool debt = false;
  std::size_t index = 0;  // into the debt classes when `debt`, else the asset classes
  bool operator==(const Class&) const = default;
};

// "Cash", "Taxable investments", "Tax-deferred", "Tax-free", "Home and property", "Other assets".
const std::vector<std::string>& asset_classes();
// "Credit cards", "Mortgage", "Loans and other debts".
const std::vector<std::string>& debt_classes();

// The class of an account with `balance`: a card or loan in credit is cash, an overdrawn asset
// a loan; otherwise by kind, name and the asset label kept as its institution.
Class class_of(std::string_view kind, std::string_view name,
               std::optional<std::string_view> institution, std::int64_t balance);

// One amount that counts toward income or spending.
struct Flow {
  std::optional<std::string> owner;  // a person key; none for Joint
  std::int64_t cents = 0;
  Day day{};
  fin_db::sides::Side side;
  bool spending = false;  // money out, or a refund
};

// The flows of `lines` (in their order) as the cash-flow totals count them: netted and hidden
// lines and "Transfer" amounts left out, a split line by its parts.
Result<std::vector<Flow>> counted_flows(
    const App& app, const std::vector<fin_db::net_worth_reads::LineAmount>& lines,
    const owners::Owners& owners);

struct NetWorthPeriod {
  std::string period;                // "2026-W07", "2026-10", "2026-Q4", "2026"
  std::string end;                   // the valuation day: the period's last day, or today
  std::vector<std::int64_t> assets;  // per asset class
  std::vector<std::int64_t> debts;   // owed per debt class, positive
  std::int64_t assets_cents = 0;
  std::int64_t debts_cents = 0;
  std::int64_t net_worth_cents = 0;
  std::int64_t change_cents = 0;
  std::int64_t income_cents = 0;
  std::int64_t spending_cents = 0;
  bool operator==(const NetWorthPeriod&) const = default;
};

struct AccountSeries {
  std::int64_t id = 0;
  std::string name;
  std::string kind;  // the asset label kept as institution, else the account's kind
  bool owed = false;
  std::uint64_t class_index = 0;
  std::vector<std::int64_t> values;  // one per period
  bool operator==(const AccountSeries&) const = default;
};

struct NetWorthSeries {
  std::string grain;
  std::vector<NetWorthPeriod> periods;  // oldest first, the current one last
  std::vector<AccountSeries> accounts;  // largest latest value (either sign) first
  std::optional<std::string> first_day;
  std::vector<owners::OwnerChoice> owners;
  bool business = false;
};

fin_core::json::OrderedJson to_json(const NetWorthPeriod& period);
fin_core::json::OrderedJson to_json(const AccountSeries& account);
// {"grain","assetClasses","debtClasses","periods","accounts","firstDay","owners","business"}.
fin_core::json::OrderedJson to_json(const NetWorthSeries& series);

// `periods` 0 covers the books from their first line (at least 2 periods), else at most 260
// ("Choose at most 260 periods."). `owner`: absent, blank or "all" for everyone, else "joint" or
// a person key. `side` is read only while the business books are on.
Result<NetWorthSeries> net_worth_series(const App& app, std::string_view grain,
                                        std::uint32_t periods,
                                        std::optional<std::string_view> owner,
                                        std::optional<std::string_view> side);

}  // namespace fin_app::net_worth
