// categories.cpp: the category list, adding, renaming, merging, hiding and grouping categories,
// and the totals per category of one period.
#include "fin_app/books/categories.hpp"
#include "fin_app/text_limits.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "books/sweep.hpp"
#include "fin_app/app.hpp"
#include "fin_core/text.hpp"
#include "fin_db/accounts.hpp"

namespace fin_app {

using fin_core::json::Json;
using fin_core::json::OrderedJson;

// This row is a category with its amount. The type of the same name inside categories is a row of
// the category list, with its own to_json below.
OrderedJson to_json(const CategoryRow& row) {
  OrderedJson out = OrderedJson::object();
  out["category"] = row.category;
  out["cents"] = row.cents;
  return out;
}

namespace categories {

// Any ASCII casing counts, so "transfer" is as reserved as "Transfer". Spaces are not stripped
// here; adding, renaming and merging trim the name first.
bool is_transfer(std::string_view name) {
  return fin_core::text::iequals_ascii(name, kTransfer);
}

OrderedJson to_json(const CategoryRow& row) {
  OrderedJson out = OrderedJson::object();
  out["name"] = row.name;
  out["kind"] = row.kind;
  out["lines"] = row.lines;
  out["hidden"] = row.hidden;
  out["group"] = row.group ? OrderedJson(*row.group) : OrderedJson();
  out["locked"] = row.locked;
  return out;
}

OrderedJson to_json(const MergeResult& result) {
  OrderedJson out = OrderedJson::object();
  out["moved"] = result.moved;
  out["rulesRewritten"] = result.rules_rewritten;
  return out;
}

// Adds the hidden flag and the group to each known name. The map gives the rows in byte order,
// capitals before small letters. A hidden or grouped name that is not in by_name produces no row.
std::vector<CategoryRow> category_rows(const std::map<std::string, KindAndUses>& by_name,
                                       const std::vector<std::string>& hidden,
                                       const GroupMap& groups) {
  std::vector<CategoryRow> rows;
  rows.reserve(by_name.size());
  for (const auto& [name, use] : by_name) {
    CategoryRow row;
    row.name = name;
    row.kind = use.kind;
    row.lines = use.lines;
    // Hidden names and groups are matched by exact text, unlike the Transfer test.
    row.hidden = std::find(hidden.begin(), hidden.end(), name) != hidden.end();
    if (auto it = groups.find(name); it != groups.end()) row.group = it->second;
    row.locked = is_transfer(name);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Removes every copy of the name and keeps the order of the rest. The view must not point into
// names itself, because remove shifts the strings while it is still comparing.
std::vector<std::string> without(std::vector<std::string> names, std::string_view name) {
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
  return names;
}

std::vector<std::string> without_hidden(std::vector<std::string> candidates,
                                        const std::vector<std::string>& hidden) {
  candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                  [&](const std::string& c) {
                                    return std::find(hidden.begin(), hidden.end(), c) !=
                                           hidden.end();
                                  }),
                   candidates.end());
  return candidates;
}

}  // namespace categories

// Merges three sources, and the first to give a name wins: the database with real kinds and
// counts, then the rules, then Transfer. Hidden categories stay in the list with their flag set.
Result<std::vector<categories::CategoryRow>> categories::category_list(const App& app) {
  using categories::KindAndUses;
  const std::vector<std::string> hidden = categories::hidden_categories(app);
  const auto groups = app.json_setting<categories::GroupMap>(categories::kGroupsSetting);
  MARLOW_ASSIGN_OR_RETURN(auto usage, from_store(fin_db::accounts::category_usage(app.db())));
  std::map<std::string, KindAndUses> by_name;
  // Names and kinds are moved out here, so usage must not be read after this loop.
  for (auto& use : usage)
    by_name.emplace(std::move(use.name), KindAndUses{std::move(use.kind), use.uses});
  const std::vector<std::string> income = app.rules().income_categories();
  for (const std::string& name : app.rules().category_names()) {
    // A name already found in the database keeps its kind and count: one with 12 uses stays at 12
    // when the rules name it too.
    if (by_name.contains(name)) continue;
    const bool is_income = std::find(income.begin(), income.end(), name) != income.end();
    // A category known only from the rules has no uses yet, and counts as an expense unless the
    // rules list it as income.
    by_name.emplace(name, KindAndUses{is_income ? "income" : "expense", 0});
  }
  // try_emplace leaves an existing entry alone, so this adds Transfer only when the database did
  // not report it.
  by_name.try_emplace(std::string(categories::kTransfer), KindAndUses{"transfer", 0});
  return categories::category_rows(by_name, hidden, groups);
}

// Offers names to choose from, so hidden ones are left out, where category_list keeps them.
Result<std::vector<std::string>> categories::category_choices(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto names, from_store(fin_db::accounts::category_names(app.db())));
  const std::vector<std::string> from_rules = app.rules().category_names();
  names.insert(names.end(), from_rules.begin(), from_rules.end());
  names.emplace_back(categories::kTransfer);
  // Sorting brings equal names together, which unique needs in order to drop a name that came from
  // both the database and the rules.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  // Hidden names are taken out last, so one that came from the rules goes as well.
  return categories::without_hidden(std::move(names), categories::hidden_categories(app));
}

Result<void> categories::add_category(App& app, std::string_view name, std::string_view kind,
                                      std::optional<std::string_view> group) {
  const std::string trimmed = fin_core::text::trim(name);
  if (trimmed.empty()) return fail("Enter a name for the category.");
  MARLOW_TRY(text_limits::check_name(trimmed, "category name"));
  // Checked before the category is added, so a refused group name does not leave a new category
  // behind without its group.
  MARLOW_TRY(text_limits::check_name(group.value_or(""), "group name"));

  if (categories::is_transfer(trimmed)) return fail("Transfer is Marlow's own category.");
  if (auto added = from_store(fin_db::accounts::add_category(app.db(), trimmed, kind)); !added)
    return added;
  // With no group given the group setting is not touched, while blank text clears any group stored
  // under this name.
  if (group) return categories::set_category_group(app, trimmed, group);
  return {};
}

// Runs a rename or merge through all_or_nothing and puts the rules back if it fails. The rules are
// held in App, and all_or_nothing is given only the database, so the two would otherwise disagree.
template <class T, class F>
Result<T> renaming(App& app, F&& run) {
  // A full copy, not a reference, since the run may change the rules in place.
  const fin_ledger::rules::RuleSet before = app.rules();
  auto done = all_or_nothing<T>(app.db(), std::forward<F>(run));
  if (!done) {
    app.rules() = before;
    // follow_name may already have noted the kinds from the changed rules, so they are noted again
    // after the old rules are back.
    app.note_category_kinds();
  }
  return done;
}

// Renames to a name not yet in use; joining two existing categories is left to merge_category.
Result<void> categories::rename_category(App& app, std::string_view old_name,
                                         std::string_view new_name) {
  const std::string from = fin_core::text::trim(old_name);
  const std::string to = fin_core::text::trim(new_name);
  if (to.empty()) return fail("Enter the new name.");
  MARLOW_TRY(text_limits::check_name(to, "category name"));

  // Compared after trimming, so " Food " to "Food" succeeds and writes nothing.
  if (from == to) return {};
  if (categories::is_transfer(from) || categories::is_transfer(to))
    return fail("Transfer is Marlow's own category and can't be renamed.");
  // The list includes hidden categories and those known only from the rules, so their names are
  // refused too. The comparison is exact, which lets "food" become "Food".
  MARLOW_ASSIGN_OR_RETURN(auto listed, categories::category_list(app));
  if (std::any_of(listed.begin(), listed.end(),
                  [&](const categories::CategoryRow& row) { return row.name == to; }))
    return fail(fmt::format("{} is already a category. Merge the two instead.", to));
  // The stored lines and everything follow_name updates change as one step. The true makes the
  // user's own rules follow the new name, a choice merge_category leaves to its caller.
  return renaming<void>(app, [&]() -> Result<void> {
    if (auto renamed = from_store(fin_db::accounts::rename_category(app.db(), from, to)); !renamed)
      return renamed;
    MARLOW_TRY(categories::follow_name(app, from, to, true));
    return {};
  });
}

// Moves the source's lines to the target, which may already exist. The answer pairs the count from
// the database with the number of rules follow_name renamed.
Result<categories::MergeResult> categories::merge_category(App& app, std::string_view from,
                                                           std::string_view into,
                                                           bool rewrite_rules) {
  const std::string source = fin_core::text::trim(from);
  const std::string target = fin_core::text::trim(into);
  // Merging a category into itself is refused, where renaming to the same name quietly succeeds.
  if (target.empty() || source == target) return fail("Choose a different category to merge into.");
  MARLOW_TRY(text_limits::check_name(target, "category name"));

  if (categories::is_transfer(source) || categories::is_transfer(target))
    return fail("Transfer is Marlow's own category and can't be merged.");
  return renaming<categories::MergeResult>(app, [&]() -> Result<categories::MergeResult> {
    MARLOW_ASSIGN_OR_RETURN(auto moved,
                            from_store(fin_db::accounts::merge_category(app.db(), source, target)));
    MARLOW_ASSIGN_OR_RETURN(auto rewritten,
                            categories::follow_name(app, source, target, rewrite_rules));
    return categories::MergeResult{moved, rewritten};
  });
}

std::vector<std::string> categories::hidden_categories(const App& app) {
  return app.json_setting<std::vector<std::string>>(categories::kHiddenSetting);
}

Result<void> categories::set_category_hidden(App& app, std::string_view name, bool hide) {
  if (categories::is_transfer(name))
    return fail("Transfer is Marlow's own category and stays visible.");
  // The name is removed first in either case, so hiding it twice stores it once and showing it
  // needs no more work.
  std::vector<std::string> hidden = categories::without(categories::hidden_categories(app), name);
  if (hide) {
    hidden.emplace_back(name);
    // Sorting makes the stored text independent of the order of hiding: B and then A is saved as
    // A, B.
    std::sort(hidden.begin(), hidden.end());
  }
  return from_store(
      app.db().set_setting(categories::kHiddenSetting, fin_core::json::write(Json(hidden))));
}

Result<void> categories::set_category_group(App& app, std::string_view name,
                                            std::optional<std::string_view> group) {
  MARLOW_TRY(text_limits::check_name(group.value_or(""), "group name"));
  auto groups = app.json_setting<categories::GroupMap>(categories::kGroupsSetting);
  // Absent and blank groups both become empty text, which removes the entry instead of storing an
  // empty name.
  const std::string trimmed = group ? fin_core::text::trim(*group) : std::string();
  if (trimmed.empty())
    groups.erase(std::string(name));
  else
    groups[std::string(name)] = trimmed;
  return from_store(
      app.db().set_setting(categories::kGroupsSetting, fin_core::json::write(Json(groups))));
}

// Carries a changed name into the settings that mention categories, the alias list and the rules,
// and returns how many rules were renamed. It changes the rules in memory as it goes, so rename
// and merge call it inside renaming, which can restore them.
Result<std::size_t> categories::follow_name(App& app, std::string_view old_name,
                                            std::string_view new_name, bool include_user) {
  for (const std::string_view key : categories::kFollowingSettings) {
    MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(key)));
    // Text that is not JSON (a repeated key included) stays exactly as it is.
    if (!text || !fin_core::json::parse(*text)) continue;
    // Parsed a second time into the ordered type, so the keys keep their order when written back.
    // The false turns exceptions off, and a failure shows as a discarded value.
    OrderedJson value = OrderedJson::parse(*text, nullptr, false);
    if (value.is_discarded()) continue;
    categories::rename_in(key, value, old_name, new_name);
    MARLOW_TRY(from_store(app.db().set_setting(key, fin_core::json::write(value))));
  }
  auto aliases = app.json_setting<categories::Aliases>(categories::kAliasesSetting);
  // Pairs are added and older ones kept: A to B and later B to C leaves both, in that order.
  aliases.emplace_back(old_name, new_name);
  MARLOW_TRY(from_store(
      app.db().set_setting(categories::kAliasesSetting, fin_core::json::write(Json(aliases)))));
  const std::size_t renamed = app.rules().rename_category(old_name, new_name, include_user);
  // Must come after the rename, so that the kinds are taken from the rules as they now stand.
  app.note_category_kinds();
  // When no rule changed, the stored user rules are left unwritten.
  if (renamed != 0) {
    const auto user = app.rules().user_rules();
    MARLOW_TRY(
        from_store(app.db().set_setting(kUserRulesSetting, fin_ledger::rules::write_rules(user))));
  }
  return renamed;
}

}  // namespace fin_app
