// household_commands.cpp: each command makes one call into the application under its lock.
#include "household_commands.hpp"

#include "fin_app/household_app.hpp"

namespace marlow_desktop_lib {

namespace hh = fin_app::household;

// `deserialize_value` already answers in the form of a `Reply`, so its error passes through
// without the `reply()` wrapping the other commands need.
Reply<hh::Household> household_from_json(const Json& value) {
  return hh::Household::deserialize_value(value);
}

Reply<fin_core::json::OrderedJson> household(Books& books) {
  // The lock is a temporary of this statement and is released at its end, so the conversion to
  // JSON below runs without holding up other commands.
  auto h = reply(hh::viewed(*books.lock()));
  if (!h) return tl::unexpected(std::move(h.error()));
  return fin_core::json::rows::to_ordered(*h);
}

Reply<void> save_household(Books& books, hh::Household household) {
  return reply(hh::save_viewed(*books.lock(), std::move(household)));
}

Reply<bool> household_is_saved(Books& books) {
  return reply(books.lock()->household_is_saved());
}

Reply<fin_plan::quickplan::QuickPlanResult> preview_household(Books& books,
                                                              hh::Household household) {
  // This statement is the only part that needs the books. A household that is refused returns
  // here, before any planning is done.
  auto preview = reply(hh::preview(*books.lock(), std::move(household)));
  if (!preview) return tl::unexpected(std::move(preview.error()));
  const fin_plan::params::Picks picks(preview->picks.begin(), preview->picks.end());
  // Works from `preview` alone, with the lock already released; keep any further use of the books
  // in the locked statement above.
  return fin_plan::quickplan::run_plan(preview->input, picks, 1000);
}

Reply<std::vector<fin_app::owners::OwnerChoice>> owner_choices(Books& books) {
  return reply(fin_app::owners::choices(*books.lock()));
}

Reply<void> set_account_owner(Books& books, std::int64_t account_id, std::string owner) {
  return reply(fin_app::owners::set_account_owner(*books.lock(), account_id, owner));
}

// An absent `owner` is passed on as it is, not turned into an empty string, so the application can
// tell the two apart.
Reply<void> set_txn_owner(Books& books, std::int64_t id, std::optional<std::string> owner) {
  return reply(fin_app::owners::set_txn_owner(*books.lock(), id, std::move(owner)));
}

// A null in the list is read by the header's `ArgReader` for optionals as an empty element and not
// as an error.
Reply<void> set_split_owners(Books& books, std::int64_t id,
                             std::vector<std::optional<std::string>> owners) {
  return reply(fin_app::owners::set_split_owners(*books.lock(), id, owners));
}

Reply<void> set_txn_private(Books& books, std::int64_t id, bool is_private) {
  return reply(fin_app::owners::set_txn_private(*books.lock(), id, is_private));
}

Reply<fin_app::mine_yours::MineYoursOurs> mine_yours_ours(Books& books, std::string from,
                                                          std::string to) {
  return reply(fin_app::mine_yours::report(*books.lock(), from, to));
}

// An absent `monthly_cents` and a 0 reach the application as different values. Amounts are whole
// cents: 12.50 a month is 1250.
Reply<void> set_owner_budget(Books& books, std::string owner, std::string category,
                             std::optional<std::int64_t> monthly_cents) {
  return reply(
      fin_app::mine_yours::set_owner_budget(*books.lock(), owner, category, monthly_cents));
}

}  // namespace marlow_desktop_lib
