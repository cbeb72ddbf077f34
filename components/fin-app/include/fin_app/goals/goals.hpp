// fin_app/goals/goals.hpp: the plan's savings goals (the plan-scoped setting "goals"), each with a
// target, a date, and a saved amount typed or drawn from linked accounts; and the rows the Goals
// page shows, with the months left, the monthly need and a status against typical saving.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/books/accounts.hpp"
#include "fin_app/business/business.hpp"
#include "fin_app/days.hpp"
#include "fin_core/json_rows.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::goals {

inline constexpr std::string_view kSetting = "goals";
inline constexpr std::size_t kMaxGoals = 30;
inline constexpr std::size_t kMaxNameBytes = 60;
inline constexpr std::int64_t kMaxCents = 100'000'000'000;

struct GoalLink {
  std::int64_t account_id = 0;
  std::optional<std::int64_t> cents;  // a set amount; none takes what is left of the balance
  bool operator==(const GoalLink&) const = default;
};

struct Goal {
  std::string id;  // 12 lower-case hexadecimal digits when made here
  std::string name;
  std::int64_t target_cents = 0;
  std::int64_t saved_cents = 0;  // as typed; not shown while the goal has links
  std::string by_date;           // "YYYY-MM-DD", kept as given
  std::vector<GoalLink> links;
  bool operator==(const Goal&) const = default;
};

struct GoalRow {
  std::string id;
  std::string name;
  std::int64_t target_cents = 0;
  std::int64_t saved_cents = 0;  // in effect: drawn from the links when there are any
  std::string by_date;
  std::int64_t months_left = 0;
  std::int64_t monthly_needed_cents = 0;
  std::int64_t percent = 0;
  std::string status;  // "done", "on_track", "behind", "unknown" or "past_due"
  std::optional<std::int64_t> typical_monthly_cents;
  std::vector<GoalLink> links;
  std::vector<std::string> linked_accounts;  // names of the linked accounts that still exist
  bool operator==(const GoalRow&) const = default;
};

// {"id","name","targetCents","savedCents","byDate","monthsLeft","monthlyNeededCents","percent",
// "status","typicalMonthlyCents","links","linkedAccounts"}, every key always.
fin_core::json::OrderedJson to_json(const GoalRow& row);
// An object, or an array in member order; the reader's message on failure.
[[nodiscard]] tl::expected<Goal, std::string> goal_from_json(const fin_core::json::Json& value);
// The base list as its setting holds it; "saved goals are unreadable: ..." when it does not read.
Result<std::vector<Goal>> read_list(std::string_view text);

// The household's typical monthly net: the months of `months` from the first with a line on,
// averaged, truncating toward zero; none when no month has a line.
std::optional<std::int64_t> typical_monthly(std::span<const PeriodRow> months);

// The page's rows, sorted by date text then name. Earlier goals draw on a shared account first.
std::vector<GoalRow> rows(std::span<const Goal> goals, std::span<const AccountRow> accounts,
                          std::optional<std::int64_t> typical_monthly_cents, Day today);

// Gives a new id to every goal whose id is blank or met earlier in the list; true when any was
// given. Ids come from the App's id maker when one is set, else the system's random source; a
// source that fails answers a sentence saying so, and the list may be partly changed.
Result<bool> fill_item_ids(const App& app, std::vector<Goal>& goals);

// The base plan's list with ids given to those that lack one, for this answer only: reads may not
// write, so the ids are kept by `keep_ids`.
Result<std::vector<Goal>> base_goals(const App& app);
// Writes back the ids the base list lacks, so that every read after it, on any connection, answers
// the same ids: when the books open, and after a list came from elsewhere (a restored backup, a
// partner's sync).
Result<void> keep_ids(App& app);
// The viewed plan's list, in stored order.
Result<std::vector<Goal>> saved_goals(const App& app);
// Stores the list for the viewed plan.
Result<void> write_goals(App& app, std::span<const Goal> goals);

Result<std::vector<GoalRow>> goals(const App& app);
// Adds the goal, or replaces the one of the same name (ASCII case ignored) in its place.
Result<void> set_goal(App& app, Goal goal);
// Removes every goal of that name: same length, ASCII case ignored, not trimmed.
Result<void> remove_goal(App& app, std::string_view name);
// The links of the first goal of that trimmed name; none when there is no such goal.
Result<std::vector<GoalLink>> goal_links(App& app, std::string_view name);
// How many goals the viewed plan has.
Result<std::size_t> count(const App& app);

}  // namespace fin_app::goals

template <>
struct fin_core::json::rows::RowTable<fin_app::goals::GoalLink> {
  static const Table<fin_app::goals::GoalLink>& get();
};
template <>
struct fin_core::json::rows::RowTable<fin_app::goals::Goal> {
  static const Table<fin_app::goals::Goal>& get();
};
