// goals.cpp: see goals.hpp.
#include "fin_app/goals/goals.hpp"
#include "fin_app/business/side_books.hpp"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <set>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_app/planning/plans.hpp"
#include "fin_core/day.hpp"
#include "fin_core/text.hpp"

namespace fin_app::goals {

namespace {

namespace rows_io = fin_core::json::rows;
namespace day = fin_core::day;
using fin_core::json::OrderedJson;

// Also the answer when the app's own id maker returns an empty id.
constexpr std::string_view kNoRandom =
    "Marlow could not give the goal an id: the system's random source failed.";

// 6 bytes of the system's random source as 12 lower-case hexadecimal digits; none when the
// source fails.
std::optional<std::string> random_id() {
  std::array<unsigned char, 6> raw{};
  std::size_t got = 0;
  while (got < raw.size()) {
    // getrandom may return fewer bytes than asked for, so the loop goes on from where it stopped.
    // A call interrupted by a signal is simply tried again; any other error gives up.
    const ssize_t n = getrandom(raw.data() + got, raw.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    got += static_cast<std::size_t>(n);
  }
  std::string out;
  for (const unsigned char b : raw) out += fmt::format("{:02x}", b);
  return out;
}

Result<std::vector<Goal>> read_value(const fin_core::json::Json& value) {
  std::vector<Goal> list;
  if (auto r = rows_io::read_value(value, list); !r)
    return fail("saved goals are unreadable: " + r.error().message);
  return list;
}

// The base list as stored, no ids given.
Result<std::vector<Goal>> read_base(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(kSetting)));
  // A missing setting and an empty one both mean no goals. Other text must parse, or the caller
  // gets an error.
  if (!text || text->empty()) return std::vector<Goal>{};
  return read_list(*text);
}

// The viewed plan's list over the base one.
Result<std::vector<Goal>> viewed_over(const App& app, std::vector<Goal> base) {
  MARLOW_ASSIGN_OR_RETURN(const auto plan, plans::active_plan(app));
  // A plan's own list replaces the base list whole; the two are never merged. A plan without one
  // shows the base list, so changes to the base reach it until write_goals stores a list for that
  // plan.
  if (!plan) return base;
  MARLOW_ASSIGN_OR_RETURN(auto value, plans::plan_value(app, plan, kSetting));
  if (!value) return base;
  return read_value(*value);
}

std::string compact(std::span<const Goal> goals) {
  OrderedJson list = OrderedJson::array();
  for (const Goal& g : goals) list.push_back(rows_io::to_ordered(g));
  return fin_core::json::write(list);
}

// kMaxCents is the shared upper limit; low is 1 where an amount is needed and 0 where none is
// fine.
bool in_range(std::int64_t v, std::int64_t low) {
  return v >= low && v <= kMaxCents;
}

// Whole months from `today` to `by`, counting a started month; `today` is before `by`.
std::int64_t months_until(Day today, Day by) {
  // From 15 January to 20 March is 2 calendar months plus a started one, so 3. From 20 to 25
  // January is 0 plus 1. From 31 January to 28 February stays at 1, as day 31 is not before day
  // 28.
  std::int64_t months = 12 * (std::int64_t{day::year_of(by)} - day::year_of(today)) +
                        (std::int64_t{day::month_of(by)} - day::month_of(today));
  if (day::day_of(today) < day::day_of(by)) ++months;
  return months;
}

}  // namespace

Result<std::vector<Goal>> read_list(std::string_view text) {
  auto list = rows_io::from_text<std::vector<Goal>>(text);
  if (!list) return fail("saved goals are unreadable: " + list.error());
  return std::move(*list);
}

OrderedJson to_json(const GoalRow& row) {
  OrderedJson links = OrderedJson::array();
  for (const GoalLink& l : row.links) links.push_back(rows_io::to_ordered(l));
  OrderedJson names = OrderedJson::array();
  for (const auto& n : row.linked_accounts) names.push_back(n);
  OrderedJson out = OrderedJson::object();
  out["id"] = row.id;
  out["name"] = row.name;
  out["targetCents"] = row.target_cents;
  out["savedCents"] = row.saved_cents;
  out["byDate"] = row.by_date;
  out["monthsLeft"] = row.months_left;
  out["monthlyNeededCents"] = row.monthly_needed_cents;
  out["percent"] = row.percent;
  out["status"] = row.status;
  // Written as null when unknown, so the key is there either way.
  out["typicalMonthlyCents"] =
      row.typical_monthly_cents ? OrderedJson(*row.typical_monthly_cents) : OrderedJson(nullptr);
  out["links"] = std::move(links);
  out["linkedAccounts"] = std::move(names);
  return out;
}

// Reads the shape only; set_goal tests the amounts, date and links.
tl::expected<Goal, std::string> goal_from_json(const fin_core::json::Json& value) {
  return rows_io::from_value<Goal>(value);
}

// The mean net amount per month, starting at the first month that has entries. Quiet months after
// that still count: entries of none, 5 and none with nets 0, 30000 and 0 give 30000 / 2 = 15000.
// Without any entries there is no figure, which is why rows can report "unknown".
std::optional<std::int64_t> typical_monthly(std::span<const PeriodRow> months) {
  auto first =
      std::find_if(months.begin(), months.end(), [](const PeriodRow& m) { return m.count != 0; });
  if (first == months.end()) return std::nullopt;
  // The wider sum cannot overflow on 64-bit amounts. n is at least 1 here because first is a real
  // month, and the division drops any fraction of a cent.
  __int128 sum = 0;
  std::int64_t n = 0;
  for (auto it = first; it != months.end(); ++it, ++n) sum += it->net_cents;
  return static_cast<std::int64_t>(sum / n);
}

// Goals draw on linked accounts in the order given, so an earlier goal takes its share first. With
// 100000 in an account, a goal with a set 60000 leaves 40000 for a later goal linked without an
// amount. Sorting waits until the end so that it cannot affect who gets what.
std::vector<GoalRow> rows(std::span<const Goal> goals, std::span<const AccountRow> accounts,
                          std::optional<std::int64_t> typical, Day today) {
  std::map<std::int64_t, std::int64_t> available;
  std::map<std::int64_t, std::string_view> names;
  for (const AccountRow& a : accounts) {
    // An overdrawn account offers nothing; it does not reduce what other accounts give.
    available[a.id] = std::max<std::int64_t>(a.balance_cents, 0);
    names[a.id] = a.name;
  }
  std::vector<GoalRow> out;
  out.reserve(goals.size());
  for (const Goal& g : goals) {
    GoalRow row;
    row.id = g.id;
    row.name = g.name;
    row.target_cents = g.target_cents;
    row.by_date = g.by_date;
    row.links = g.links;
    row.typical_monthly_cents = typical;
    std::int64_t saved = g.saved_cents;
    if (!g.links.empty()) {
      // Once a goal has links, its hand-entered saved amount is ignored.
      saved = 0;
      for (const GoalLink& l : g.links) {
        const auto at = available.find(l.account_id);
        // A link to an account not in the list creates an entry of 0, so it adds nothing. The
        // reference stays valid because later insertions do not move a std::map's elements.
        std::int64_t& left = at == available.end() ? available[l.account_id] : at->second;
        // A link without an amount takes all that is left; a set amount is capped by it. The two
        // lines below count a negative result as 0, so a link can never put money back.
        const std::int64_t taken = std::min(l.cents.value_or(left), left);
        left -= std::max<std::int64_t>(taken, 0);
        saved += std::max<std::int64_t>(taken, 0);
        if (const auto n = names.find(l.account_id); n != names.end())
          row.linked_accounts.emplace_back(n->second);
      }
    }
    row.saved_cents = saved;
    // A stored date that does not read counts as today, which sends the goal to the branch for
    // dates that have come.
    const Day by = day::parse_day(fin_core::text::trim_view(g.by_date)).value_or(today);
    // Done in 128 bits because this list comes from storage, where the limits set_goal applies are
    // not tested again.
    const __int128 remainder = __int128{g.target_cents} - saved;
    const std::int64_t shortfall =
        static_cast<std::int64_t>(std::clamp<__int128>(remainder, 0, INT64_MAX));
    if (today < by) {
      row.months_left = std::max<std::int64_t>(months_until(today, by), 1);
      // Rounds up so that the payments reach the target: 10000 cents over 3 months is 3334, not
      // 3333.
      row.monthly_needed_cents =
          static_cast<std::int64_t>((__int128{shortfall} + row.months_left - 1) / row.months_left);
      // Each goal is compared with the full typical amount by itself. With 5000 typical, two goals
      // that need 4000 each are both "on_track".
      if (remainder <= 0)
        row.status = "done";
      else if (!typical)
        row.status = "unknown";
      else
        row.status = *typical < row.monthly_needed_cents ? "behind" : "on_track";
    } else {
      row.months_left = 0;
      // With no months left, the whole shortfall is what is needed now.
      row.monthly_needed_cents = shortfall;
      row.status = remainder <= 0 ? "done" : "past_due";
    }
    // A stored target of 0 (never saved here) must not divide: reached or not.
    if (g.target_cents <= 0)
      row.percent = remainder <= 0 ? 100 : 0;
    else
      row.percent = static_cast<std::int64_t>(
          std::clamp<__int128>(__int128{saved} * 100 / g.target_cents, 0, 100));
    out.push_back(std::move(row));
  }
  // Dates are compared as text, then names. The sort is stable, so equal pairs keep the order of
  // the input list.
  std::stable_sort(out.begin(), out.end(), [](const GoalRow& a, const GoalRow& b) {
    if (a.by_date != b.by_date) return a.by_date < b.by_date;
    return a.name < b.name;
  });
  return out;
}

// Gives an id to each goal whose id is blank or already used earlier in the list, so the first
// holder keeps it. The app's id maker is used when there is one, otherwise the system's random
// source. The result says whether anything changed, which tells keep_ids whether to write.
Result<bool> fill_item_ids(const App& app, std::vector<Goal>& goals) {
  std::set<std::string> met;
  bool given = false;
  for (Goal& g : goals) {
    if (fin_core::text::trim_view(g.id).empty() || met.contains(g.id)) {
      std::optional<std::string> id;
      if (app.id_maker()) {
        id = app.id_maker()();
        if (id->empty()) id.reset();
      } else {
        id = random_id();
      }
      if (!id) return fail(std::string(kNoRandom));
      g.id = std::move(*id);
      given = true;
    }
    met.insert(g.id);
  }
  return given;
}

// Ids given here live only in the returned list. Until keep_ids has stored them, a goal without
// one can get a different id on each call.
Result<std::vector<Goal>> base_goals(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto list, read_base(app));
  MARLOW_TRY(fill_item_ids(app, list));
  return list;
}

// Works on the base list even while a plan is viewed, and writes only if an id was added.
Result<void> keep_ids(App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto list, read_base(app));
  MARLOW_ASSIGN_OR_RETURN(const bool given, fill_item_ids(app, list));
  if (given) MARLOW_TRY(from_store(app.db().set_setting(kSetting, compact(list))));
  return {};
}

Result<std::vector<Goal>> saved_goals(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto base, base_goals(app));
  return viewed_over(app, std::move(base));
}

// Writes to the place saved_goals reads first: the active plan when there is one, otherwise the
// base setting. After a write under a plan, that plan no longer follows the base list.
Result<void> write_goals(App& app, std::span<const Goal> goals) {
  MARLOW_ASSIGN_OR_RETURN(const auto plan, plans::active_plan(app));
  if (plan) {
    return plans::save_plan_setting(app, *plan, kSetting,
                                    fin_core::json::Json::parse(compact(goals)));
  }
  return from_store(app.db().set_setting(kSetting, compact(goals)));
}

Result<std::vector<GoalRow>> goals(const App& app) {
  const Day today = app.today();
  // Day 1 exists in each month, so the dereference always has a value. On 17 May the range runs
  // from 1 February to 30 April: three full months, with the current partial one left out.
  const Day month = *day::make_day(day::year_of(today), day::month_of(today), 1);
  const Day first = day::add_months(month, -3);
  const Day last = month - std::chrono::days(1);
  MARLOW_ASSIGN_OR_RETURN(
      const auto months,
      side_books::side_cash_flow(app, first, last, fin_core::grain::Grain::Month, std::nullopt));
  MARLOW_ASSIGN_OR_RETURN(const auto accounts, accounts::list(app));
  MARLOW_ASSIGN_OR_RETURN(const auto list, saved_goals(app));
  return rows(list, accounts, typical_monthly(months), today);
}

// Adds a goal, or replaces the one whose name matches apart from ASCII case. All checks on the
// goal itself come before the list is read, and nothing is written unless every step succeeds.
Result<void> set_goal(App& app, Goal goal) {
  const std::string name = fin_core::text::trim(goal.name);
  if (name.empty() || name.size() > kMaxNameBytes) return fail("Give the goal a short name.");
  if (!in_range(goal.target_cents, 1)) return fail("The target must be more than zero.");
  if (!in_range(goal.saved_cents, 0)) return fail("What's saved so far can't be negative.");
  if (!day::parse_day(fin_core::text::trim_view(goal.by_date)))
    return fail("Enter the date as YYYY-MM-DD.");
  MARLOW_ASSIGN_OR_RETURN(const auto accounts, accounts::list(app));
  // Each linked account must exist now. rows copes with one that disappears later by counting it
  // as 0.
  for (const GoalLink& l : goal.links) {
    if (std::none_of(accounts.begin(), accounts.end(),
                     [&](const AccountRow& a) { return a.id == l.account_id; }))
      return fail("That account no longer exists.");
    if (l.cents && !in_range(*l.cents, 1)) return fail("A set amount must be more than zero.");
  }
  MARLOW_ASSIGN_OR_RETURN(auto list, saved_goals(app));
  goal.name = name;
  const auto same = std::find_if(list.begin(), list.end(), [&](const Goal& g) {
    return fin_core::text::iequals_ascii(g.name, name);
  });
  if (same != list.end()) {
    // The replaced goal keeps its id and its place in the list. The place matters because rows
    // lets earlier goals draw on a shared account first.
    goal.id = same->id;
    *same = std::move(goal);
  } else {
    // The limit applies only to additions, so a full list can still be edited.
    if (list.size() >= kMaxGoals)
      return fail(fmt::format("That is more goals than Marlow can track ({}).", kMaxGoals));
    list.push_back(std::move(goal));
  }
  // Gives the new goal an id, and also any goal in a plan's stored list that still lacks one.
  MARLOW_TRY(fill_item_ids(app, list));
  return write_goals(app, list);
}

Result<void> remove_goal(App& app, std::string_view name) {
  MARLOW_ASSIGN_OR_RETURN(auto list, saved_goals(app));
  const auto kept = std::remove_if(list.begin(), list.end(), [&](const Goal& g) {
    return g.name.size() == name.size() && fin_core::text::iequals_ascii(g.name, name);
  });
  // An unknown name is an error and leaves the stored list untouched.
  if (kept == list.end()) return fail("No such goal.");
  list.erase(kept, list.end());
  return write_goals(app, list);
}

// An unknown name gives an empty list, the same answer as a goal without links.
Result<std::vector<GoalLink>> goal_links(App& app, std::string_view name) {
  MARLOW_ASSIGN_OR_RETURN(const auto list, saved_goals(app));
  const std::string trimmed = fin_core::text::trim(name);
  for (const Goal& g : list)
    if (fin_core::text::iequals_ascii(g.name, trimmed)) return g.links;
  return std::vector<GoalLink>{};
}

// Reads the lists without filling in ids, so counting does not depend on the random source.
Result<std::size_t> count(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto base, read_base(app));
  MARLOW_ASSIGN_OR_RETURN(const auto list, viewed_over(app, std::move(base)));
  return list.size();
}

}  // namespace fin_app::goals

namespace fin_core::json::rows {

using fin_app::goals::Goal;
using fin_app::goals::GoalLink;

const Table<GoalLink>& RowTable<GoalLink>::get() {
  using R = GoalLink;
  static const Table<R> table{"GoalLink",
                              {
                                  member("accountId", &R::account_id, true),
                                  member("cents", &R::cents, false, Write::Present),
                              }};
  return table;
}

// A stored goal may lack an id, which fill_item_ids then supplies, and it may lack links, in which
// case its savedCents is what counts.
const Table<Goal>& RowTable<Goal>::get() {
  using R = Goal;
  static const Table<R> table{"Goal",
                              {
                                  member("id", &R::id, false, Write::NonEmpty),
                                  member("name", &R::name, true),
                                  member("targetCents", &R::target_cents, true),
                                  member("savedCents", &R::saved_cents, true),
                                  member("byDate", &R::by_date, true),
                                  member("links", &R::links, false, Write::NonEmpty),
                              }};
  return table;
}

}  // namespace fin_core::json::rows
