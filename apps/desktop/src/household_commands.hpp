// household_commands.hpp: the household page's commands, who owns accounts, lines and split
// parts, and the mine, yours and ours report with its per-owner budgets.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dispatch.hpp"
#include "fin_app/household.hpp"
#include "fin_app/mine_yours.hpp"
#include "fin_app/owners.hpp"
#include "fin_plan/quickplan.hpp"

namespace marlow_desktop_lib {

// The household read from the argument: an object, or an array of its members in order.
Reply<fin_app::household::Household> household_from_json(const Json& value);

// A list element that may be null (a split part without an owner of its own).
template <class T>
struct ArgReader<std::optional<T>> {
  static Reply<std::optional<T>> read(const Json& value) {
    if (value.is_null()) return std::optional<T>();
    auto inner = ArgReader<T>::read(value);
    if (!inner) return tl::unexpected(std::move(inner.error()));
    return std::optional<T>(std::move(*inner));
  }
};

template <>
struct ArgReader<fin_app::household::Household>
    : RecordReader<fin_app::household::Household, &household_from_json> {};

// The viewed plan's household.
Reply<fin_core::json::OrderedJson> household(Books& books);
Reply<void> save_household(Books& books, fin_app::household::Household household);
Reply<bool> household_is_saved(Books& books);
// Checked and built under the lock; the quick plan runs after it is released.
Reply<fin_plan::quickplan::QuickPlanResult> preview_household(
    Books& books, fin_app::household::Household household);

Reply<std::vector<fin_app::owners::OwnerChoice>> owner_choices(Books& books);
Reply<void> set_account_owner(Books& books, std::int64_t account_id, std::string owner);
Reply<void> set_txn_owner(Books& books, std::int64_t id, std::optional<std::string> owner);
Reply<void> set_split_owners(Books& books, std::int64_t id,
                             std::vector<std::optional<std::string>> owners);
Reply<void> set_txn_private(Books& books, std::int64_t id, bool is_private);
Reply<fin_app::mine_yours::MineYoursOurs> mine_yours_ours(Books& books, std::string from,
                                                          std::string to);
Reply<void> set_owner_budget(Books& books, std::string owner, std::string category,
                             std::optional<std::int64_t> monthly_cents);

}  // namespace marlow_desktop_lib
