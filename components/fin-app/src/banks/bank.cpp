// bank.cpp: linked banks over the books. The steps apart from the store are fin_plaid's; this
// file reads and saves the settings around them and feeds the received lines to the ledger.
#include "fin_app/banks/bank.hpp"
#include "fin_app/books/marking.hpp"
#include "fin_app/business/business.hpp"
#include "fin_app/business/side_books.hpp"

#include <algorithm>
#include <utility>

#include "fin_app/app.hpp"
#include "fin_app/books/smart_rules.hpp"
#include "fin_app/books/split_rules.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/bank.hpp"
#include "fin_db/history.hpp"
#include "fin_db/listing.hpp"
#include "fin_db/marking_reads.hpp"
#include "fin_plaid/item_sync.hpp"
#include "fin_plaid/linking.hpp"

namespace fin_app::bank {

namespace {

using fin_db::ledger::AccountId;

// The store's account links, as the feed planning asks for them.
class StoreLinks final : public fin_plaid::AccountLinks {
 public:
  // The store is kept by reference, so an instance must not outlive the Db it was made with; both
  // uses below are locals of one function.
  explicit StoreLinks(fin_db::Db& db) : db_(db) {}

  // Three outcomes: the store's error as text, an empty optional when the store holds no account
  // for this bank account, or the account's number. The empty optional is a success, so the
  // planner can tell an account not linked yet from a read that failed.
  tl::expected<std::optional<std::int64_t>, std::string> linked(
      std::string_view bank_account_id) override {
    auto r = fin_db::bank::bank_account(db_, bank_account_id);
    if (!r) return tl::unexpected(r.error().text());
    if (!*r) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>((*r)->value);
  }
  tl::expected<std::int64_t, std::string> find_or_add(std::string_view name,
                                                      std::string_view kind) override {
    auto r = fin_db::accounts::find_or_add_account(db_, name, kind);
    if (!r) return tl::unexpected(r.error().text());
    return r->value;
  }
  tl::expected<void, std::string> link(std::string_view bank_account_id, std::string_view item_id,
                                       std::int64_t account) override {
    // The planner works with plain numbers; the number becomes an AccountId again here, at the
    // store's edge.
    auto r = fin_db::bank::link_bank_account(db_, bank_account_id, item_id, AccountId{account});
    if (!r) return tl::unexpected(r.error().text());
    return {};
  }
  tl::expected<std::vector<std::int64_t>, std::string> item_accounts(
      std::string_view item_id) override {
    auto r = fin_db::bank::bank_item_accounts(db_, item_id);
    if (!r) return tl::unexpected(r.error().text());
    std::vector<std::int64_t> out;
    out.reserve(r->size());
    for (const AccountId& id : *r) out.push_back(id.value);
    return out;
  }

 private:
  fin_db::Db& db_;
};

// Turns a fin_plaid result, whose error is plain text, into the app's Result, moving either the
// error or the value out of it.
template <class T>
Result<T> said(tl::expected<T, std::string> r) {
  if (!r) return fail(std::move(r.error()));
  // The choice is made at compile time because with a void T there is no value to move out, and
  // the other branch must not be instantiated for it.
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*r);
  }
}

// A fresh random id is offered on every call but taken only when the setting is absent. Callers
// must use the text the store returns, not an id of their own making, so that the link and relink
// tokens are asked for under one user.
Result<std::string> bank_user(App& app) {
  return from_store(app.db().set_setting_if_absent(kUserSetting, fin_plaid::random_id()));
}

fin_db::bank::BankTxn to_store(const fin_plaid::FeedLine& line) {
  // The fields are filled by position, so their order must follow BankTxn's. The eighth has no
  // counterpart in a feed line and is passed empty.
  return fin_db::bank::BankTxn{line.external_id,
                               line.item_id,
                               AccountId{line.account},
                               line.day,
                               line.cents,
                               line.payee,
                               line.memo,
                               std::nullopt,
                               line.pending,
                               line.pending_external_id};
}

// Steps after the changes arrived: the store, the rules, and the item's new state. On a failure
// the item keeps its cursor, so the next sync fetches the same changes again.
Result<BankSyncReport> take_changes(App& app, std::vector<LinkedItem>& list, LinkedItem& item,
                                    const fin_plaid::Synced& synced) {
  fin_db::Db& db = app.db();
  // Runs before the plan and the apply, so both work on a store already tagged; a failure here
  // ends the sync before a line of the feed is written.
  if (auto tagged = fin_db::bank::tag_bank_lines(db); !tagged)
    return tl::unexpected(store_error(tagged.error()));
  StoreLinks links(db);
  // The planner is handed the store through links, so accounts may be looked up, added or linked
  // while the plan is made, before any line is applied.
  auto plan = fin_plaid::plan_feed(synced, item, links);
  if (!plan) return fail(std::move(plan.error()));
  std::vector<fin_db::bank::BankTxn> lines;
  lines.reserve(plan->lines.size());
  for (const fin_plaid::FeedLine& line : plan->lines) lines.push_back(to_store(line));
  // Must be read before the lines are applied: added_spans below takes it as the mark that
  // separates the older lines from those this sync adds. Read after the apply, it would already
  // count the new lines and no span would be found. The far dates make it cover the whole ledger.
  MARLOW_ASSIGN_OR_RETURN(const std::int64_t newest_before,
                          from_store(fin_db::listing::highest_txn_id(db, business::far_past(),
                                                                     business::far_future())));
  auto applied = fin_db::bank::apply_bank_changes(db, lines, synced.removed);
  if (!applied) return tl::unexpected(store_error(applied.error()));
  // The skipped count comes from the plan, the first three from the store; reconciled starts at 0
  // and is summed in the loop below.
  BankSyncReport report{applied->added, applied->updated, applied->removed, plan->skipped, 0};
  // Pairing needs the new lines in the store, so it follows the apply. Two accounts with 2 and 3
  // pairs give a reconciled count of 5.
  for (const std::int64_t account : plan->accounts) {
    auto paired = fin_db::bank::reconcile_bank(db, AccountId{account});
    if (!paired) return tl::unexpected(store_error(paired.error()));
    report.reconciled += *paired;
  }
  // A feed that only added lines is marked near them, as a statement is: transfers over all the
  // added days, refunds account by account. One that changed or removed lines, or merged some
  // without adding any, is marked over the whole ledger.
  const bool near = applied->updated == 0 && applied->removed == 0 &&
                    (applied->added > 0 || report.reconciled == 0);
  std::vector<marking::Added> added;
  // With 3 added and 2 reconciled, near holds. With none added and 2 reconciled it does not. With
  // all counts at 0 it holds, and when no spans come back, added stays empty and neither near pass
  // runs.
  if (near) {
    MARLOW_ASSIGN_OR_RETURN(auto spans,
                            from_store(fin_db::marking_reads::added_spans(db, newest_before)));
    for (const auto& span : spans)
      added.push_back({span.account_id, span.first, span.last, newest_before});
  }
  if (!near) {
    MARLOW_TRY(marking::mark_transfers(app));
  } else if (!added.empty()) {
    // The first entry is widened to the earliest first day and the latest last day, because the
    // two sides of a transfer lie in different accounts. Spans of 3 to 5 May and 1 to 4 May give 1
    // to 5 May. Only the days change; the account id stays the first entry's.
    marking::Added all = added.front();
    for (const auto& a : added) {
      all.first = std::min(all.first, a.first);
      all.last = std::max(all.last, a.last);
    }
    MARLOW_TRY(marking::mark_transfers_near(app, all));
  }
  // Transfers are marked before the rules run and refunds after them, in the near case and the
  // whole-ledger case alike. Keep this order, as each step works on what the earlier ones wrote.
  MARLOW_TRY(smart_rules::apply_smart_rules_to_new(app));
  MARLOW_TRY(side_books::apply_side_rules(app));
  MARLOW_TRY(split_rules::apply_split_rules(app));
  if (!near) {
    MARLOW_TRY(marking::mark_refunds(app));
  }
  // The list is filled only in the near case, so this loop does nothing after a whole-ledger pass.
  for (const auto& a : added) {
    MARLOW_TRY(marking::mark_refunds_near(app, a));
  }
  // The item must be an element of list, not a copy: the new cursor is written on it here and
  // reaches the settings only through the save of the list.
  fin_plaid::record_success(item, synced.cursor, app.today());
  MARLOW_TRY(save_items(app, list));
  return report;
}

// The item as it stands now; "not linked" when the list no longer holds it.
Result<LinkedItem> item_now(const App& app, std::string_view item_id) {
  // Gives a copy, which the caller can keep using after its books call has ended, while it talks
  // to the bank service.
  MARLOW_ASSIGN_OR_RETURN(auto list, items(app));
  const LinkedItem* item = fin_plaid::find_item(std::span<const LinkedItem>(list), item_id);
  if (item == nullptr) return fail(std::string(fin_plaid::kNotLinked));
  return *item;
}

// What a failed fetch recorded on its copy of the item (the last error, a new sign-in's status),
// written on the item as it stands; an item unlinked meanwhile takes nothing.
Result<void> record_failure(App& app, const LinkedItem& fetched) {
  // The list is read again rather than saved from before the fetch, and only two fields are taken
  // from the copy, so whatever else was saved meanwhile, on this item or another, stands.
  MARLOW_ASSIGN_OR_RETURN(auto list, items(app));
  LinkedItem* item = fin_plaid::find_item(list, fetched.item_id);
  if (item == nullptr) return {};
  item->status = fetched.status;
  item->last_error = fetched.last_error;
  return save_items(app, list);
}

// The changes that arrived, into the books as the bank's.
Result<BankSyncReport> apply_as_bank(App& app, std::string_view item_id,
                                     const fin_plaid::Synced& synced) {
  fin_db::Db& db = app.db();
  // Kept so that the actor can be put back afterwards; it may be empty, and is then put back as
  // empty.
  MARLOW_ASSIGN_OR_RETURN(auto actor, from_store(fin_db::history::history_actor(db)));
  MARLOW_TRY(from_store(fin_db::history::set_history_actor(db, kActor)));
  // The work sits in a lambda so that each early return inside it still reaches the lines that
  // restore the actor. Returning straight from this function would leave later changes by the user
  // recorded as the bank's.
  auto report = [&]() -> Result<BankSyncReport> {
    // Read anew, since the fetch ran outside the books: an item unlinked in the meantime fails
    // here, before any change is applied.
    MARLOW_ASSIGN_OR_RETURN(auto list, items(app));
    LinkedItem* item = fin_plaid::find_item(list, item_id);
    if (item == nullptr) return fail(std::string(fin_plaid::kNotLinked));
    return take_changes(app, list, *item, synced);
  }();
  (void)fin_db::history::set_history_actor(
      db, actor.has_value() ? std::optional<std::string_view>(*actor) : std::nullopt);
  // The result of restoring the actor is dropped, so the caller gets the report or the error of
  // the sync itself.
  return report;
}

// The bank's logo and colour, once per item; silent on every failure.
void refresh_look(const WithBooks& books, BankTransport& transport, NamedSecrets& secrets,
                  std::string_view item_id) {
  auto item = books([&](App& app) { return item_now(app, item_id); });
  // The fetch fills in the copy, outside any books call; when it returns false nothing is saved.
  if (!item || !fin_plaid::refresh_look(transport, secrets, *item)) return;
  (void)books([&](App& app) -> Result<void> {
    MARLOW_ASSIGN_OR_RETURN(auto list, items(app));
    LinkedItem* now = fin_plaid::find_item(list, item_id);
    if (now == nullptr) return {};
    // Only the look's three fields are copied over, so a status or cursor saved while the logo was
    // being fetched is not undone.
    now->logo_checked = item->logo_checked;
    now->logo = item->logo;
    now->color = item->color;
    return save_items(app, list);
  });
}

// A relinked item made active again and synced; none when any step fails.
std::optional<BankSyncReport> finish_relink(const WithBooks& books, BankTransport& transport,
                                            NamedSecrets& secrets, std::string_view item_id) {
  // Reading, reactivating and saving form one chain that stops at the first failure, so a list in
  // which the item could not be made active is not saved.
  const bool active = books([&](App& app) {
    auto list = items(app);
    return list && fin_plaid::reactivate(*list, item_id) && save_items(app, *list).has_value();
  });
  if (!active) return std::nullopt;
  // The sync's error is dropped on purpose of the return type: the caller learns only that the
  // relink did not finish, and goes on to link the item as new.
  auto report = sync(books, transport, secrets, item_id);
  if (!report) return std::nullopt;
  return *report;
}

}  // namespace

fin_core::json::OrderedJson to_json(const BankSyncReport& report) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["added"] = report.added;
  out["updated"] = report.updated;
  out["removed"] = report.removed;
  out["skipped"] = report.skipped;
  out["reconciled"] = report.reconciled;
  return out;
}

fin_core::json::OrderedJson to_json(const BankOutcome& outcome) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["bank"] = outcome.bank;
  // A default-made JSON value stands in for the absent side, so both the report and the error key
  // are written for every outcome.
  out["report"] = outcome.report ? to_json(*outcome.report) : fin_core::json::OrderedJson();
  out["error"] =
      outcome.error ? fin_core::json::OrderedJson(*outcome.error) : fin_core::json::OrderedJson();
  return out;
}

Result<std::vector<LinkedItem>> items(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(kItemsSetting)));
  // No setting yet means no linked banks, which is an empty list and not an error. A text that
  // cannot be read is an error, which keeps callers from saving an empty list over it.
  if (!text) return std::vector<LinkedItem>();
  return said(fin_plaid::read_items(*text));
}

Result<void> save_items(App& app, std::span<const LinkedItem> list) {
  // The whole list is one setting, so a save replaces every item. Callers read, change and save it
  // within one books call; a list held across a network call would put back old states.
  return from_store(app.db().set_setting(kItemsSetting, fin_plaid::write_items(list)));
}

Result<std::string> link_token(const WithBooks& books, BankTransport& transport) {
  MARLOW_ASSIGN_OR_RETURN(auto user, books([](App& app) { return bank_user(app); }));
  return said(fin_plaid::link_token(transport, user));
}

Result<std::string> relink_token(const WithBooks& books, BankTransport& transport,
                                 NamedSecrets& secrets, std::string_view item_id) {
  using Ready = std::pair<std::vector<LinkedItem>, std::string>;
  MARLOW_ASSIGN_OR_RETURN(
      auto ready, books([&](App& app) -> Result<Ready> {
        MARLOW_ASSIGN_OR_RETURN(auto list, items(app));
        // The item and its token are checked before the bank user is made.
        if (fin_plaid::find_item(std::span<const LinkedItem>(list), item_id) == nullptr)
          return fail(std::string(fin_plaid::kNotLinked));
        MARLOW_ASSIGN_OR_RETURN(auto user, bank_user(app));
        return Ready{std::move(list), std::move(user)};
      }));
  auto token =
      said(fin_plaid::relink_token(transport, secrets, ready.first, item_id, ready.second));
  if (!token) return token;
  // Remembered only once the token is in hand, so a failed request leaves no pending relink for
  // finish_link to take up.
  MARLOW_TRY(books(
      [&](App& app) { return from_store(app.db().set_setting(kRelinkingSetting, item_id)); }));
  return token;
}

Result<BankSyncReport> finish_link(const WithBooks& books, BankTransport& transport,
                                   NamedSecrets& secrets, std::string_view public_token,
                                   std::string_view institution) {
  // A pending relink is taken whatever comes of it.
  MARLOW_ASSIGN_OR_RETURN(auto relinking, books([](App& app) -> Result<std::optional<std::string>> {
                            MARLOW_ASSIGN_OR_RETURN(
                                auto id, from_store(app.db().get_setting(kRelinkingSetting)));
                            if (id && !id->empty())
                              MARLOW_TRY(from_store(app.db().set_setting(kRelinkingSetting, "")));
                            return id;
                          }));
  if (relinking && !relinking->empty()) {
    // A relink that finishes returns here, and the public token is not exchanged. One that does
    // not finish falls through and is treated as a new bank.
    if (auto report = finish_relink(books, transport, secrets, *relinking)) return *report;
  }
  MARLOW_ASSIGN_OR_RETURN(auto item_id,
                          said(fin_plaid::exchange(transport, secrets, public_token)));
  // The item is saved before its first sync because sync looks it up in the list by id. If that
  // sync fails, the item stays linked and can be synced later.
  MARLOW_TRY(books([&](App& app) -> Result<void> {
    MARLOW_ASSIGN_OR_RETURN(auto list, items(app));
    fin_plaid::add_linked(list, item_id, institution);
    return save_items(app, list);
  }));
  auto report = sync(books, transport, secrets, item_id);
  if (!report) return report;
  // Comes after the sync, whose feed planning can link the new item's accounts in the store; the
  // comparison with older items goes through those links. When the sync failed, nothing is paused.
  MARLOW_TRY(books([&](App& app) { return pause_replaced_items(app, item_id); }));
  return report;
}

Result<BankSyncReport> sync(const WithBooks& books, BankTransport& transport, NamedSecrets& secrets,
                            std::string_view item_id) {
  MARLOW_ASSIGN_OR_RETURN(auto item, books([&](App& app) { return item_now(app, item_id); }));
  // The fetch works on a copy and runs between two books calls, not inside one.
  auto synced = fin_plaid::fetch_changes(transport, secrets, item);
  if (!synced) {
    // Only a failure flagged as recorded has left something on the copy worth saving; after any
    // other the stored item stays as it was.
    if (synced.error().recorded)
      MARLOW_TRY(books([&](App& app) { return record_failure(app, item); }));
    return fail(std::move(synced.error().message));
  }
  MARLOW_ASSIGN_OR_RETURN(auto report,
                          books([&](App& app) { return apply_as_bank(app, item_id, *synced); }));
  // Runs after the changes are in the books and returns nothing, so a missing logo cannot turn a
  // good sync into a failed one.
  refresh_look(books, transport, secrets, item_id);
  return report;
}

Result<std::vector<BankOutcome>> sync_all(const WithBooks& books, BankTransport& transport,
                                          NamedSecrets& secrets) {
  MARLOW_ASSIGN_OR_RETURN(auto list, books([](App& app) { return items(app); }));
  std::vector<BankOutcome> out;
  for (const LinkedItem& item : list) {
    // Items with another status are passed over and get no outcome at all, neither a report nor an
    // error.
    if (item.status != fin_plaid::kActive) continue;
    auto report = sync(books, transport, secrets, item.item_id);
    if (report) {
      out.push_back(BankOutcome{item.institution, *report, std::nullopt});
    } else {
      // One bank's failure becomes its own outcome and the loop goes on to the next; the function
      // as a whole fails only when the list cannot be read.
      out.push_back(BankOutcome{item.institution, std::nullopt, report.error().text()});
    }
  }
  return out;
}

Result<void> pause_replaced_items(App& app, std::string_view new_item_id) {
  MARLOW_ASSIGN_OR_RETURN(auto list, items(app));
  StoreLinks links(app.db());
  auto changed = fin_plaid::pause_replaced(list, new_item_id, links);
  if (!changed) return fail(std::move(changed.error()));
  // False means no item changed, so the settings are not written.
  if (!*changed) return {};
  return save_items(app, list);
}

Result<void> set_paused(App& app, std::string_view item_id, bool paused) {
  MARLOW_ASSIGN_OR_RETURN(auto list, items(app));
  // An error leaves before the save, so the stored list is untouched.
  if (auto r = said(fin_plaid::set_paused(list, item_id, paused)); !r) return r;
  return save_items(app, list);
}

Result<std::uint64_t> unlink(const WithBooks& books, BankTransport& transport,
                             NamedSecrets& secrets, std::string_view item_id) {
  MARLOW_ASSIGN_OR_RETURN(auto list, books([](App& app) { return items(app); }));
  // The proxy comes first: if it fails, the books still hold the item and the unlink can be tried
  // again.
  MARLOW_TRY(said(fin_plaid::forget_at_proxy(transport, secrets, list, item_id)));
  return books([&](App& app) -> Result<std::uint64_t> {
    MARLOW_ASSIGN_OR_RETURN(auto removed,
                            from_store(fin_db::bank::unlink_bank_item(app.db(), item_id)));
    // Read again because the first list was taken before the network call and may be out of date.
    MARLOW_ASSIGN_OR_RETURN(auto now, items(app));
    fin_plaid::remove_item(now, item_id);
    MARLOW_TRY(save_items(app, now));
    return removed;
  });
}

Result<std::size_t> linked_bank_count(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto list, bank::items(app));
  // Counts every linked item whatever its status, so paused ones are included.
  return list.size();
}

}  // namespace fin_app::bank
