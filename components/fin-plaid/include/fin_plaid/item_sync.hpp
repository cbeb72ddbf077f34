// fin_plaid/item_sync.hpp: one linked item's sync, apart from the store: whether it may sync, the
// fetch of its changes with the failure it records, how its bank accounts and lines find their
// local accounts (through `AccountLinks`, which the application implements over its store), the
// state a good sync leaves, and the bank's logo and colour.
//
// The application's sync of one item runs, with the history actor set to "bank":
//   find the item; `fetch_changes` (on a failure that says so, save the items, then fail);
//   tag older bank lines; `plan_feed`; apply the lines and removed ids; reconcile each planned
//   account; run the rules that follow an import; `record_success`; save the items;
//   restore the actor; then `refresh_look` on the item read again, saving when it changed.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/day.hpp"
#include "fin_core/ports/bank_transport.hpp"
#include "fin_core/ports/key_store.hpp"
#include "fin_plaid/linked_item.hpp"
#include "fin_plaid/plaid_error.hpp"
#include "fin_plaid/proxy.hpp"
#include "fin_plaid/sync.hpp"

namespace fin_plaid {

inline constexpr std::string_view kNotLinked = "That bank is not linked.";
inline constexpr std::string_view kPausedRefusal = "That bank is paused. Resume it to sync.";
inline constexpr std::string_view kSignInAgain =
    "Your bank needs you to sign in again. Open Connections and relink it.";
inline constexpr std::string_view kTokenMissingRelink =
    "The saved sign-in for this bank is missing. Relink it.";

// The user's text of an aggregator error: a sentence of its own for a new sign-in, else the
// error's display text.
std::string say(const PlaidError& error);

// Why the item may not sync now (paused, or waiting for a new sign-in); none otherwise.
std::optional<std::string> sync_refusal(const LinkedItem& item);

struct SyncFailure {
  std::string message;
  bool recorded = false;  // the item took the failure: save the items before failing
};

// Refusal, access token, then every page since the item's cursor (empty: from the beginning).
// An aggregator error is recorded on `item` (its last error, and "login_required" for a new
// sign-in); nothing else about the item changes here.
[[nodiscard]] tl::expected<Synced, SyncFailure> fetch_changes(
    fin_core::ports::BankTransport& transport, fin_core::ports::NamedSecrets& secrets,
    LinkedItem& item);

// After the changes were applied: the new cursor, today's date, no error.
void record_success(LinkedItem& item, std::string cursor, fin_core::day::Day today);

// The store's links between the aggregator's accounts and local accounts, by local account id.
class AccountLinks {
 public:
  virtual ~AccountLinks() = default;
  // The local account the aggregator's account is linked to.
  [[nodiscard]] virtual tl::expected<std::optional<std::int64_t>, std::string> linked(
      std::string_view bank_account_id) = 0;
  // The local account of exactly that name, added with `kind` when none has it.
  [[nodiscard]] virtual tl::expected<std::int64_t, std::string> find_or_add(
      std::string_view name, std::string_view kind) = 0;
  // Links (or moves) the aggregator's account to that item and local account.
  [[nodiscard]] virtual tl::expected<void, std::string> link(std::string_view bank_account_id,
                                                             std::string_view item_id,
                                                             std::int64_t account) = 0;
  // The distinct local accounts linked through the item.
  [[nodiscard]] virtual tl::expected<std::vector<std::int64_t>, std::string> item_accounts(
      std::string_view item_id) = 0;
};

// "{institution} {name} ••{mask}" (no mask part without a mask), trimmed.
std::string account_name(std::string_view institution, const PlaidAccount& account);
// "{institution} account {last four of the id}", trimmed: for lines of an unreported account.
std::string fallback_account_name(std::string_view institution, std::string_view bank_account_id);

// One received line for the store's bank-feed apply. The category stays with the books' rules.
struct FeedLine {
  std::string external_id;  // the aggregator's transaction id
  std::string item_id;
  std::int64_t account = 0;  // local account id
  fin_core::day::Day day{};
  std::int64_t cents = 0;
  std::string payee;
  std::string memo;
  bool pending = false;
  std::optional<std::string> pending_external_id;
  bool operator==(const FeedLine&) const = default;
};

struct FeedPlan {
  std::vector<FeedLine> lines;         // added lines, then modified ones
  std::vector<std::int64_t> accounts;  // to reconcile: each once, first seen first
  std::uint64_t skipped = 0;           // lines whose account had no link when planned
  bool operator==(const FeedPlan&) const = default;
};

// Links every received account (a linked one keeps its local account, so a renamed account keeps
// its bank; an unlinked one finds or adds the account of its built name), links the account of a
// line no page reported to a fallback account, and turns the lines into `FeedLine`s.
[[nodiscard]] tl::expected<FeedPlan, std::string> plan_feed(const Synced& synced,
                                                            const LinkedItem& item,
                                                            AccountLinks& links);

// "#" and six hexadecimal digits, either case.
bool is_hex_color(std::string_view text);
// 1 to 200,000 characters of A-Z, a-z, 0-9, "+", "/" and "=".
bool is_logo_text(std::string_view text);

// Keeps the bank's details: marks them fetched, and takes a logo and a colour that pass their
// tests (the colour in lower case); the name is not used.
void take_institution(LinkedItem& item, const proxy::Institution& details);

// Once per item, after a good sync: asks "/institution" while the details are not yet fetched.
// Every failure is silent and changes nothing. True when the item changed (save it then).
bool refresh_look(fin_core::ports::BankTransport& transport, fin_core::ports::NamedSecrets& secrets,
                  LinkedItem& item);

}  // namespace fin_plaid
