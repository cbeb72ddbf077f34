// fin_plaid/linking.hpp: linking, relinking, pausing and unlinking items, apart from the store.
// The application reads and saves "bank.items", "bank.user" and "bank.relinking" around these.
//
// A new link: `link_token`; the link page; on its return `exchange` (the token is kept), then
// `add_linked`, save, sync the item, `pause_replaced` (save when it paused any). A relink:
// `relink_token`, remembering the item in "bank.relinking"; on the return `reactivate`, save,
// sync; a failed sync falls back to a new link. Unlinking: `forget_at_proxy`, the store drops the
// item's lines and links, then `remove_item` and save.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/ports/bank_transport.hpp"
#include "fin_core/ports/key_store.hpp"
#include "fin_plaid/item_sync.hpp"
#include "fin_plaid/linked_item.hpp"

namespace fin_plaid {

inline constexpr std::string_view kTokenMissingConnect =
    "The saved sign-in for this bank is missing. Connect it again.";

// 24 lower-case hexadecimal digits from 12 random bytes: this installation's bank user id.
std::string random_id();

// A link token for a new link; an error as the user's text.
[[nodiscard]] tl::expected<std::string, std::string> link_token(
    fin_core::ports::BankTransport& transport, std::string_view client_user_id);
// A link token that repairs the sign-in of a linked item.
[[nodiscard]] tl::expected<std::string, std::string> relink_token(
    fin_core::ports::BankTransport& transport, fin_core::ports::NamedSecrets& secrets,
    std::span<const LinkedItem> items, std::string_view item_id, std::string_view client_user_id);
// Exchanges the link return's public token and keeps the access token: the new item's id.
[[nodiscard]] tl::expected<std::string, std::string> exchange(
    fin_core::ports::BankTransport& transport, fin_core::ports::NamedSecrets& secrets,
    std::string_view public_token);

// Appends a new active item in place of any of the same id, the institution trimmed.
void add_linked(std::vector<LinkedItem>& items, std::string_view item_id,
                std::string_view institution);
// Makes a relinked item active with no error; false when it is not in the list.
bool reactivate(std::vector<LinkedItem>& items, std::string_view item_id);
[[nodiscard]] tl::expected<void, std::string> set_paused(std::vector<LinkedItem>& items,
                                                         std::string_view item_id, bool paused);
// Pauses every other active item all of whose linked accounts the new item also covers. True
// when any was paused; on a store failure `items` is left as it was.
[[nodiscard]] tl::expected<bool, std::string> pause_replaced(std::vector<LinkedItem>& items,
                                                             std::string_view new_item_id,
                                                             AccountLinks& links);
// The unlink's outside steps: asks the proxy to remove the item when a token is saved (its reply
// and failure ignored), then deletes the token.
[[nodiscard]] tl::expected<void, std::string> forget_at_proxy(
    fin_core::ports::BankTransport& transport, fin_core::ports::NamedSecrets& secrets,
    std::span<const LinkedItem> items, std::string_view item_id);
void remove_item(std::vector<LinkedItem>& items, std::string_view item_id);

}  // namespace fin_plaid
