// fin_app/banks/bank.hpp: linked banks over the books: the items list in "bank.items", link tokens,
// finishing a link or a relink, syncing items into the ledger, pausing and unlinking. The proxy
// and the secret store come from the caller on every call; the caller holds the application lock.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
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

fin_core::json::OrderedJson to_json(const BankSyncReport& report);
fin_core::json::OrderedJson to_json(const BankOutcome& outcome);

// Absent setting: none. An unreadable list fails with the reader's message.
Result<std::vector<LinkedItem>> items(const App& app);
Result<void> save_items(App& app, std::span<const LinkedItem> items);

// A link token for a new link; makes this installation's bank user once.
Result<std::string> link_token(App& app, BankTransport& transport);
// A link token that repairs an item's sign-in; remembers the item for the link's return.
Result<std::string> relink_token(App& app, BankTransport& transport, NamedSecrets& secrets,
                                 std::string_view item_id);
// The link page came back with a public token: completes a pending relink, else links a new
// item; the report of its first sync.
Result<BankSyncReport> finish_link(App& app, BankTransport& transport, NamedSecrets& secrets,
                                   std::string_view public_token, std::string_view institution);

// One item's changes into the books, with the history actor "bank" for the while.
Result<BankSyncReport> sync(App& app, BankTransport& transport, NamedSecrets& secrets,
                            std::string_view item_id);
// Every active item, in list order; one item's failure does not stop the others.
Result<std::vector<BankOutcome>> sync_all(App& app, BankTransport& transport,
                                          NamedSecrets& secrets);

// Pauses the active items whose every linked account the new item also covers.
Result<void> pause_replaced_items(App& app, std::string_view new_item_id);
Result<void> set_paused(App& app, std::string_view item_id, bool paused);
// Forgets the item at the proxy and here, its bank-fed lines included: how many lines went.
Result<std::uint64_t> unlink(App& app, BankTransport& transport, NamedSecrets& secrets,
                             std::string_view item_id);

// The entries of "bank.items".
Result<std::size_t> linked_bank_count(const App& app);

}  // namespace fin_app::bank
