// fin_app/banks/bank.hpp: linked banks over the books: the items list in "bank.items", link tokens,
// finishing a link or a relink, syncing items into the ledger, pausing and unlinking. The proxy
// and the secret store come from the caller on every call. The operations that talk to the proxy
// take the books through `WithBooks` and hold them only for their store work; the others run
// with the application lock held by their caller.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_app/with_books.hpp"
#include "fin_core/json.hpp"
#include "fin_core/ports/bank_transport.hpp"
#include "fin_core/ports/key_store.hpp"
#include "fin_plaid/linked_item.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::bank {

using fin_core::ports::BankTransport;
using fin_core::ports::NamedSecrets;
using fin_plaid::LinkedItem;

inline constexpr std::string_view kItemsSetting = "bank.items";
inline constexpr std::string_view kUserSetting = "bank.user";
inline constexpr std::string_view kRelinkingSetting = "bank.relinking";
inline constexpr std::string_view kActor = "bank";

struct BankSyncReport {
  std::uint64_t added = 0;
  std::uint64_t updated = 0;
  std::uint64_t removed = 0;
  std::uint64_t skipped = 0;     // lines whose account had no link
  std::uint64_t reconciled = 0;  // bank lines paired with imported or hand-entered ones
  bool operator==(const BankSyncReport&) const = default;
};

struct BankOutcome {
  std::string bank;  // the institution, as stored before the sync
  std::optional<BankSyncReport> report;
  std::optional<std::string> error;
  bool operator==(const BankOutcome&) const = default;
};

// How an operation that talks to the proxy reaches the books: it holds them for each piece of
// store work and lets them go for every request to the proxy and the secret store. What it read
// before a request it reads again after: an item unlinked meanwhile is "not linked", and a sync
// applies only to the item as it stands.
using fin_app::WithBooks;

fin_core::json::OrderedJson to_json(const BankSyncReport& report);
fin_core::json::OrderedJson to_json(const BankOutcome& outcome);

// Absent setting: none. An unreadable list fails with the reader's message.
Result<std::vector<LinkedItem>> items(const App& app);
Result<void> save_items(App& app, std::span<const LinkedItem> items);

// A link token for a new link; makes this installation's bank user once.
Result<std::string> link_token(const WithBooks& books, BankTransport& transport);
// A link token that repairs an item's sign-in; remembers the item for the link's return.
Result<std::string> relink_token(const WithBooks& books, BankTransport& transport,
                                 NamedSecrets& secrets, std::string_view item_id);
// The link page came back with a public token: completes a pending relink, else links a new
// item; the report of its first sync.
Result<BankSyncReport> finish_link(const WithBooks& books, BankTransport& transport,
                                   NamedSecrets& secrets, std::string_view public_token,
                                   std::string_view institution);

// One item's changes into the books, applied with the history actor "bank".
Result<BankSyncReport> sync(const WithBooks& books, BankTransport& transport, NamedSecrets& secrets,
                            std::string_view item_id);
// Every active item, in list order; one item's failure does not stop the others.
Result<std::vector<BankOutcome>> sync_all(const WithBooks& books, BankTransport& transport,
                                          NamedSecrets& secrets);

// Pauses the active items whose every linked account the new item also covers.
Result<void> pause_replaced_items(App& app, std::string_view new_item_id);
Result<void> set_paused(App& app, std::string_view item_id, bool paused);
// Forgets the item at the proxy and here, its bank-fed lines included: how many lines went.
Result<std::uint64_t> unlink(const WithBooks& books, BankTransport& transport,
                             NamedSecrets& secrets, std::string_view item_id);

// The entries of "bank.items".
Result<std::size_t> linked_bank_count(const App& app);

}  // namespace fin_app::bank
