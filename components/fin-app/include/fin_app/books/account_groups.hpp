// fin_app/books/account_groups.hpp: named groups of accounts and their subtotals.
//
// Groups are no rows of the store: the setting "account_groups" maps account ids (decimal text
// keys, written in ascending order) to group names. A group exists while an account names it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

namespace fin_app::account_groups {

inline constexpr std::string_view kSetting = "account_groups";
// The label of the accounts in no group; no group may take it.
inline constexpr std::string_view kNoGroup = "Not in a group";
inline constexpr std::size_t kMaxNameChars = 40;
inline constexpr std::size_t kMaxGroups = 20;

using GroupMap = std::map<std::int64_t, std::string>;

// Reads the setting's text; the error is the reader's message.
[[nodiscard]] tl::expected<GroupMap, std::string> read_group_map(std::string_view text);
std::string write_group_map(const GroupMap& map);

// The group names of every account but `account_id`, in ascending account id, repeats kept.
std::vector<std::string> other_groups(const GroupMap& map, std::int64_t account_id);

// One account of the balance sheet.
struct BalanceLine {
  std::optional<std::string> group;
  std::string account;
  std::int64_t cents = 0;  // with the sign the balance sheet gives it
  bool debt = false;
};

struct GroupTotal {
  std::string name;
  std::int64_t assets_cents = 0;
  std::int64_t debts_cents = 0;
  std::int64_t net_cents = 0;  // assets minus debts
  std::vector<std::string> accounts;
  bool operator==(const GroupTotal&) const = default;
};

// {"name","assetsCents","debtsCents","netCents","accounts"}.
fin_core::json::OrderedJson to_json(const GroupTotal& total);

// One total per group, "Not in a group" for the accounts without one, the real groups first,
// then the largest net first, then by name. Empty when no line has a group.
std::vector<GroupTotal> group_totals(const std::vector<BalanceLine>& lines);

}  // namespace fin_app::account_groups

namespace fin_app {
class App;
}

namespace fin_app::account_groups {

// Absent: empty. "account groups are unreadable: {}" when the setting does not read.
Result<account_groups::GroupMap> account_group_map(const App& app);
// Puts an open account into the group (an existing one in any ASCII case is joined under
// its spelling); a blank or absent name takes it out of its group.
Result<void> set_account_group(App& app, std::int64_t account_id,
                               std::optional<std::string_view> group);
// The names in display order: by Unicode lower case, equal forms keeping their order.
std::vector<std::string> account_group_names(std::vector<std::string> names);

}  // namespace fin_app::account_groups
