// account_commands.cpp: the commands of accounts, categories, merchant names, saved views and
// watch lists.
#include "commands.hpp"

namespace marlow_desktop_lib {

using fin_app::saved_views::SavedView;
using fin_app::watchlists::WatchList;

// Two ways into the books recur below. read() hands its callback a const App, so a command that
// goes through it cannot call a method that changes the App. lock() returns a temporary handle
// that lives to the end of the return statement, so both the call and the conversion by reply()
// finish before the handle is destroyed.
Reply<std::vector<fin_app::AccountRow>> accounts(Books& books) {
  return reply(books.read([](const fin_app::App& app) { return app.accounts(); }));
}

// An absent remember counts as false: a caller that leaves it out gets the same result as one that
// sends false, and only an explicit true is passed on as true.
Reply<std::uint64_t> set_txn_side(Books& books, std::int64_t id, std::string side,
                                  std::optional<bool> remember) {
  return reply(books.lock()->move_txn_side(id, side, remember.value_or(false)));
}

Reply<void> set_account_side(Books& books, std::int64_t account_id, std::string side) {
  return reply(books.lock()->set_account_side(account_id, side));
}

Reply<std::vector<fin_app::CategoryRow>> categories(Books& books, std::string day,
                                                    std::string grain, bool income,
                                                    std::optional<std::string> side) {
  return reply(books.lock()->side_categories_str(day, grain, income, side));
}

// The lambda captures the parameters by reference. They are this function's own copies and live
// until it returns, after the read is done.
Reply<std::vector<fin_app::PeriodRow>> cash_flow(Books& books, std::string from, std::string to,
                                                 std::string grain,
                                                 std::optional<std::string> side) {
  return reply(books.read(
      [&](const fin_app::App& app) { return app.side_cash_flow_str(from, to, grain, side); }));
}

// The balance is a whole number of cents, so 12.50 travels as 1250 and no fraction is rounded
// here.
Reply<void> set_opening_balance(Books& books, std::int64_t account_id, std::int64_t cents) {
  return reply(books.lock()->set_opening_balance(account_id, cents));
}

// Three cases reach the books: true, false and no value. Unlike remember in set_txn_side, the
// missing value is not turned into false, so the two stay distinct for the App.
Reply<void> set_amounts_reversed(Books& books, std::int64_t account_id,
                                 std::optional<bool> reversed) {
  return reply(books.lock()->set_amounts_reversed(account_id, reversed));
}

// group is this function's own copy, so a view into it stays valid for the whole call.
Reply<void> set_account_group(Books& books, std::int64_t account_id,
                              std::optional<std::string> group) {
  return reply(books.lock()->set_account_group(account_id, view_of(group)));
}

Reply<std::int64_t> add_manual_account(Books& books, std::string name, std::string kind,
                                       std::int64_t balance_cents) {
  return reply(books.lock()->add_manual_account(name, kind, balance_cents));
}

Reply<std::vector<fin_app::business::SideSuggestion>> side_suggestions(Books& books) {
  return reply(books.lock()->side_suggestions());
}

Reply<std::vector<fin_app::categories::CategoryRow>> category_list(Books& books) {
  return reply(books.read([](const fin_app::App& app) { return app.category_list(); }));
}

Reply<std::vector<std::string>> category_choices(Books& books) {
  return reply(books.lock()->category_choices());
}

Reply<void> add_category(Books& books, std::string name, std::string kind,
                         std::optional<std::string> group) {
  return reply(books.lock()->add_category(name, kind, view_of(group)));
}

Reply<void> rename_category(Books& books, std::string old_name, std::string new_name) {
  return reply(books.lock()->rename_category(old_name, new_name));
}

// from and into have the same type, so the compiler does not notice if they are swapped. Keep the
// order: the category merged away first, the one it goes into second.
Reply<fin_app::categories::MergeResult> merge_category(Books& books, std::string from,
                                                       std::string into, bool rewrite_rules) {
  return reply(books.lock()->merge_category(from, into, rewrite_rules));
}

Reply<void> set_category_hidden(Books& books, std::string name, bool hidden) {
  return reply(books.lock()->set_category_hidden(name, hidden));
}

Reply<void> set_category_group(Books& books, std::string name, std::optional<std::string> group) {
  return reply(books.lock()->set_category_group(name, view_of(group)));
}

Reply<std::vector<fin_app::merchants::LookalikeGroup>> merchant_lookalikes(Books& books) {
  return reply(books.lock()->merchant_lookalikes());
}

// The order turns round here: the command takes names before into, the App takes into first.
Reply<std::uint64_t> merge_merchants(Books& books, std::vector<std::string> names,
                                     std::string into) {
  return reply(books.lock()->merge_merchants(into, names));
}

Reply<void> dismiss_lookalike(Books& books, std::string key) {
  return reply(books.lock()->dismiss_lookalike(key));
}

Reply<void> set_merchant_name(Books& books, std::int64_t id, std::optional<std::string> name) {
  return reply(books.lock()->set_merchant_name(id, view_of(name)));
}

Reply<std::vector<SavedView>> saved_views(Books& books) {
  return reply(books.lock()->saved_views());
}

// The view is moved into the App's call, so it must not be read after this line.
Reply<std::vector<SavedView>> save_view(Books& books, SavedView view) {
  return reply(books.lock()->save_view(std::move(view)));
}

Reply<std::vector<SavedView>> delete_view(Books& books, std::string name) {
  return reply(books.lock()->delete_view(name));
}

Reply<std::vector<WatchList>> watch_lists(Books& books) {
  return reply(books.lock()->watch_lists());
}

// All the lists go over in one call under one hold of the lock, so no other command's change can
// come between two of them.
Reply<std::vector<WatchList>> save_watch_lists(Books& books, std::vector<WatchList> lists) {
  return reply(books.lock()->save_watch_lists(lists));
}

}  // namespace marlow_desktop_lib
