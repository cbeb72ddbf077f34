// owners.cpp: the ownership view, how the application builds it, and the owner changes.
#include "fin_app/household/owners.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/app_error.hpp"
#include "fin_app/books/close.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_core/text.hpp"
#include "fin_db/household_owners.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/owners.hpp"
#include "fin_db/splits.hpp"
#include "fin_db/visibility.hpp"

namespace fin_app {

namespace owners {

// Answers which person owns an account, a line or one part of a split line, and makes the changes
// to that ownership. Lookups go from the most specific record to the least, part then line then
// account, and end in person, which gives nobody for joint ownership or for someone no longer
// among the people. The setters that name an owner check the text against the household and then
// the closed months before they write. The view loads the people and all three ownership tables
// once, so lookups don't touch the database.
std::optional<std::string> Owners::person(const Owner& owner) const {
  if (owner.is_joint() ||
      std::find(people_.begin(), people_.end(), owner.person_key()) == people_.end())
    return std::nullopt;
  return owner.person_key();
}

std::optional<std::string> Owners::account(std::int64_t account_id) const {
  const auto it = accounts_.find(account_id);
  return it == accounts_.end() ? std::nullopt : person(it->second);
}

// The account decides only when the line has no entry of its own. A line marked joint on one
// person's account gives nobody, not that person, and so does a line whose owner has left the
// household.
std::optional<std::string> Owners::line(std::int64_t line_id, std::int64_t account_id) const {
  const auto it = lines_.find(line_id);
  return it == lines_.end() ? account(account_id) : person(it->second);
}

std::optional<std::string> Owners::part(std::int64_t line_id, std::int64_t account_id,
                                        std::size_t index) const {
  const auto it = parts_.find(line_id);
  // Three cases fall back to the line: no parts recorded, an index past the recorded parts, and a
  // part with no owner set. A part set to joint has an owner, so it does not fall back.
  if (it == parts_.end() || index >= it->second.size() || !it->second[index])
    return line(line_id, account_id);
  return person(*it->second[index]);
}

fin_core::json::OrderedJson to_json(const OwnerChoice& choice) {
  return {{"id", choice.id}, {"label", choice.label}};
}

// Lists the people in household order with Joint last, so the list is never empty.
Result<std::vector<OwnerChoice>> choices(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto h, household::peek(app));
  std::vector<OwnerChoice> out;
  for (std::size_t i = 0; i < h.people.size(); ++i) {
    std::string label = fin_core::text::trim(h.people[i].name);
    // The number is the position among all the people, not among the unnamed ones: a blank third
    // name becomes "Person 3".
    if (label.empty()) label = fmt::format("Person {}", i + 1);
    out.push_back(OwnerChoice{h.people[i].id, std::move(label)});
  }
  out.push_back(OwnerChoice{"joint", "Joint"});
  return out;
}

Result<Owner> owner_from(App& app, std::string_view text) {
  auto owner = Owner::parse(text);
  if (!owner) return fail("Pick someone in the household, or Joint.");
  // Joint is valid whoever is in the household, so it returns before the people are read.
  if (owner->is_joint()) return *owner;
  MARLOW_ASSIGN_OR_RETURN(auto h, household::stored(app));
  for (const household::PersonRow& p : h.people)
    if (p.id == owner->person_key()) return *owner;
  return fail("That person isn't in the household.");
}

namespace {

// "No such transaction." only for a missing line; other store failures say what they are.
AppError line_failure(const fin_db::DbError& e) {
  if (e.kind() == fin_db::DbError::Kind::NotFound) return AppError("No such transaction.");
  return store_error(e);
}

// The line's own day decides whether its month is open, so the line has to be read first; a
// missing line fails here with the same message the write would give.
Result<void> line_open(const App& app, std::int64_t line_id) {
  auto line = fin_db::lines::get_txn(app.db(), line_id);
  if (!line) return tl::unexpected(line_failure(line.error()));
  return close::ensure_open(app, line->day);
}

}  // namespace

// Without a text the household check is skipped and the store is given no owner. The closed month
// check applies either way, since clearing an owner changes the line too.
Result<void> set_txn_owner(App& app, std::int64_t line_id, std::optional<std::string> text) {
  std::optional<Owner> owner;
  if (text) {
    MARLOW_ASSIGN_OR_RETURN(auto checked, owner_from(app, *text));
    owner = std::move(checked);
  }
  if (auto open = line_open(app, line_id); !open) return open;
  return fin_db::owners::set_txn_owner(app.db(), line_id, owner).map_error(line_failure);
}

Result<void> set_split_owners(App& app, std::int64_t line_id,
                              const std::vector<std::optional<std::string>>& texts) {
  std::vector<std::optional<Owner>> owners;
  for (const auto& text : texts) {
    if (!text) {
      // Holds the place of a part without an owner, since owners are matched to parts by position.
      // Skipping it would shift each later owner onto the part before.
      owners.emplace_back();
      continue;
    }
    MARLOW_ASSIGN_OR_RETURN(auto checked, owner_from(app, *text));
    owners.emplace_back(std::move(checked));
  }
  // Reached only when every text has passed, so one bad owner leaves all the parts as they were.
  if (auto open = line_open(app, line_id); !open) return open;
  return from_store(fin_db::splits::set_split_owners(app.db(), line_id, owners));
}

Result<void> set_account_owner(App& app, std::int64_t account_id, std::string_view text) {
  MARLOW_ASSIGN_OR_RETURN(auto owner, owner_from(app, text));
  MARLOW_ASSIGN_OR_RETURN(auto closed, close::closed_list(app));
  // An account's owner reaches back to lines without an owner of their own, including those in
  // closed months. With nothing closed the search is skipped, and if no such line is found the
  // change goes ahead.
  if (!closed.empty()) {
    // Only the first line the change would move decides, as the whole walk would.
    MARLOW_ASSIGN_OR_RETURN(auto first,
                            from_store(fin_db::household_owners::first_unowned_in_months(
                                app.db(), account_id, closed)));
    if (first)
      if (auto open = close::ensure_open(app, *first); !open) return open;
  }
  return fin_db::owners::set_account_owner(app.db(), fin_db::ledger::AccountId{account_id}, owner)
      .map_error([](const fin_db::DbError& e) {
        if (e.kind() == fin_db::DbError::Kind::NotFound) return AppError("No such account.");
        return store_error(e);
      });
}

// Unlike the owner setters, this does not look at closed months, so privacy can change on a line
// in one.
Result<void> set_txn_private(App& app, std::int64_t line_id, bool is_private) {
  return fin_db::visibility::set_txn_private(app.db(), line_id, is_private).map_error(line_failure);
}

}  // namespace owners

// The first table that fails to load ends the view with its error, so lookups never run on partial
// ownership.
Result<owners::Owners> owners::view(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto accounts, from_store(fin_db::owners::account_owners(app.db())));
  MARLOW_ASSIGN_OR_RETURN(auto lines, from_store(fin_db::owners::txn_owners(app.db())));
  MARLOW_ASSIGN_OR_RETURN(auto parts, from_store(fin_db::splits::split_owners(app.db())));
  return owners::Owners(household::people_ids(app), std::move(accounts), std::move(lines),
                        std::move(parts));
}

}  // namespace fin_app
