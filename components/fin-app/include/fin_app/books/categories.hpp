// fin_app/books/categories.hpp: the category list and its rows, and carrying a category's new name
// through the settings that name categories.
//
// Category names compare exactly (bytes, letter case counts). "Transfer" is the program's own
// category: it is always listed, locked, and can't be added, renamed, merged or hidden.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "fin_app/app_error.hpp"

#include "fin_core/json.hpp"

namespace fin_app {

// The total of one category in one period.
struct CategoryRow {
  std::string category;
  std::int64_t cents = 0;  // money in, or money out as a positive amount
  bool operator==(const CategoryRow&) const = default;
};

// {"category","cents"}.
fin_core::json::OrderedJson to_json(const CategoryRow& row);

}  // namespace fin_app

namespace fin_app::categories {

inline constexpr std::string_view kTransfer = "Transfer";
inline constexpr std::string_view kGroupsSetting = "categories.groups";
inline constexpr std::string_view kHiddenSetting = "categories.hidden";
inline constexpr std::string_view kAliasesSetting = "categories.aliases";

using GroupMap = std::map<std::string, std::string>;               // category to group
using Aliases = std::vector<std::pair<std::string, std::string>>;  // [old, new], oldest first

// True for "transfer" in any ASCII letter case.
bool is_transfer(std::string_view name);

// One entry of the category list.
struct CategoryRow {
  std::string name;
  std::string kind;        // "income", "expense" or "transfer"
  std::int64_t lines = 0;  // lines plus split parts filed under it
  bool hidden = false;
  std::optional<std::string> group;
  bool locked = false;
  bool operator==(const CategoryRow&) const = default;
};

// {"name","kind","lines","hidden","group","locked"}, null for no group.
fin_core::json::OrderedJson to_json(const CategoryRow& row);

struct KindAndUses {
  std::string kind;
  std::int64_t lines = 0;
};

// One row per entry of `by_name`, in its (byte) order.
std::vector<CategoryRow> category_rows(const std::map<std::string, KindAndUses>& by_name,
                                       const std::vector<std::string>& hidden,
                                       const GroupMap& groups);

// `names` without any entry equal to `name`; the others keep their order.
std::vector<std::string> without(std::vector<std::string> names, std::string_view name);
// `candidates` without the hidden names; the others keep their order.
std::vector<std::string> without_hidden(std::vector<std::string> candidates,
                                        const std::vector<std::string>& hidden);

// The settings in which a rename or merge rewrites the category name, in the order they are
// rewritten.
inline constexpr std::string_view kFollowingSettings[] = {
    "budgets",           "budgets.business", "budget.kinds",        "spending.needs",
    "schedule_c_map",    "split_rules",      "smart_rules",         "categories.hidden",
    "categories.groups", "budget.plan",      "budget.plan.business"};

// Rewrites the category `old_name` to `new_name` inside the JSON value of `setting`, only where
// that setting names categories: as keys of its category-keyed maps, as entries of its lists
// of names, and as the "category" of its records. Merchant stems, tags, record fields and other
// texts stay as they are, whatever their spelling. Within a list of names an `old_name` becomes
// `new_name`, or is dropped when the list holds `new_name` already; within a map the entry of
// `old_name` moves to `new_name`, two whole amounts adding up, otherwise the entry there
// winning; a map whose key moved is written back in byte order of its keys, as its writers keep
// it. A value of another shape is left alone, and so is any setting not listed above.
void rename_in(std::string_view setting, fin_core::json::OrderedJson& value,
               std::string_view old_name, std::string_view new_name);

// The merge result of a category.
struct MergeResult {
  std::uint64_t moved = 0;            // lines and split parts moved
  std::uint64_t rules_rewritten = 0;  // user rules whose category was rewritten
  bool operator==(const MergeResult&) const = default;
};

// {"moved","rulesRewritten"}.
fin_core::json::OrderedJson to_json(const MergeResult& result);

}  // namespace fin_app::categories

namespace fin_app {
class App;
}

namespace fin_app::categories {

// Every category of the store and of the rule set, and "Transfer", in byte order of names.
Result<std::vector<categories::CategoryRow>> category_list(const App& app);
// The names offered in pickers: store and rule-set names and "Transfer", sorted, without the
// hidden ones.
Result<std::vector<std::string>> category_choices(const App& app);
Result<void> add_category(App& app, std::string_view name, std::string_view kind,
                          std::optional<std::string_view> group);
// The store, the settings that name categories, the aliases and the user rules change
// together or not at all.
Result<void> rename_category(App& app, std::string_view old_name, std::string_view new_name);
// Moves the lines and split parts of `from` into `into` and deletes `from`; with
// `rewrite_rules` the user rules follow too. All or nothing, as a rename.
Result<categories::MergeResult> merge_category(App& app, std::string_view from,
                                               std::string_view into, bool rewrite_rules);
// Never fails: an unreadable list is empty.
std::vector<std::string> hidden_categories(const App& app);
Result<void> set_category_hidden(App& app, std::string_view name, bool hide);
// A blank or absent group takes the category out of its group. The name is kept as passed.
Result<void> set_category_group(App& app, std::string_view name,
                                std::optional<std::string_view> group);
// Carries a rename through the settings that name categories, the alias list and the rule
// set (the user rules too with `include_user`); the number of user rules renamed.
Result<std::size_t> follow_name(App& app, std::string_view old_name, std::string_view new_name,
                                bool include_user);

}  // namespace fin_app::categories
