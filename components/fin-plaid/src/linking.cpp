// linking.cpp: the outside steps of linking, relinking and unlinking, and the list changes.
#include "fin_plaid/linking.hpp"

#include <algorithm>

#include "bytes.hpp"
#include "fin_core/text.hpp"
#include "fin_plaid/proxy.hpp"

namespace fin_plaid {

namespace {

// Turns a PlaidError into the user's text through say, so the functions below can all fail with a
// plain string.
template <class T>
tl::expected<T, std::string> said(tl::expected<T, PlaidError> got) {
  if (!got) return tl::unexpected(say(got.error()));
  return std::move(*got);
}

}  // namespace

// 12 random bytes, so 24 hexadecimal digits.
std::string random_id() {
  return bytes::random_hex(12);
}

// For a new connection: no item or stored token is needed. map touches only a success; an error
// passes through unchanged.
tl::expected<std::string, std::string> link_token(fin_core::ports::BankTransport& transport,
                                                  std::string_view client_user_id) {
  return said(proxy::call<proxy::LinkToken>(transport, proxy::kLinkTokenPath,
                                            proxy::link_token_body(client_user_id)))
      .map([](proxy::LinkToken t) { return std::move(t.link_token); });
}

// For an item already in the list: its stored access token goes into the request. The list is
// checked before the secrets, so an unknown id gives kNotLinked without reading the store.
tl::expected<std::string, std::string> relink_token(fin_core::ports::BankTransport& transport,
                                                    fin_core::ports::NamedSecrets& secrets,
                                                    std::span<const LinkedItem> items,
                                                    std::string_view item_id,
                                                    std::string_view client_user_id) {
  if (find_item(items, item_id) == nullptr) return tl::unexpected(std::string(kNotLinked));
  auto token = secrets.get(secret_key(item_id));
  if (!token) return tl::unexpected(std::move(token.error()));
  if (!*token) return tl::unexpected(std::string(kTokenMissingConnect));
  return said(proxy::call<proxy::LinkToken>(transport, proxy::kLinkTokenPath,
                                            proxy::relink_token_body(client_user_id, **token)))
      .map([](proxy::LinkToken t) { return std::move(t.link_token); });
}

// The access token is stored before the id is returned, so a caller that gets an id knows the
// store accepted the token. The token itself is not handed out. The list of items is not changed
// here; add_linked does that.
tl::expected<std::string, std::string> exchange(fin_core::ports::BankTransport& transport,
                                                fin_core::ports::NamedSecrets& secrets,
                                                std::string_view public_token) {
  auto got = said(proxy::call<proxy::Exchanged>(transport, proxy::kExchangePath,
                                                proxy::exchange_body(public_token)));
  if (!got) return tl::unexpected(std::move(got.error()));
  if (auto kept = secrets.set(secret_key(got->item_id), got->access_token); !kept) {
    return tl::unexpected(std::move(kept.error()));
  }
  return std::move(got->item_id);
}

// Removing first keeps each id in the list once. An id linked again therefore starts anew at the
// end, with an empty cursor. Neither view may point into items, because the removal comes before
// their text is copied.
void add_linked(std::vector<LinkedItem>& items, std::string_view item_id,
                std::string_view institution) {
  remove_item(items, item_id);
  LinkedItem item;
  item.item_id = std::string(item_id);
  item.institution = fin_core::text::trim(institution);
  item.status = std::string(kActive);
  items.push_back(std::move(item));
}

// Keeps the cursor, so the next sync goes on where the last one ended. False means the id is not
// in the list and nothing changed.
bool reactivate(std::vector<LinkedItem>& items, std::string_view item_id) {
  LinkedItem* item = find_item(items, item_id);
  if (item == nullptr) return false;
  item->status = std::string(kActive);
  item->last_error.clear();
  return true;
}

// Resuming sets kActive whatever the status was before; the earlier one is not remembered. The
// last error stays.
tl::expected<void, std::string> set_paused(std::vector<LinkedItem>& items, std::string_view item_id,
                                           bool paused) {
  LinkedItem* item = find_item(items, item_id);
  if (item == nullptr) return tl::unexpected(std::string(kNotLinked));
  item->status = std::string(paused ? kPaused : kActive);
  return {};
}

// Pauses each active item whose accounts are all covered by the new one, so the same accounts are
// not synced twice. If the new item has accounts 1, 2 and 3, an old one with 1 and 3 is paused,
// while one with 1 and 4 stays active. The new item's accounts must already be linked, as
// plan_feed does, or nothing is covered.
tl::expected<bool, std::string> pause_replaced(std::vector<LinkedItem>& items,
                                               std::string_view new_item_id, AccountLinks& links) {
  auto covered = links.item_accounts(new_item_id);
  if (!covered) return tl::unexpected(std::move(covered.error()));
  // binary_search below gives right answers only on a sorted range.
  std::sort(covered->begin(), covered->end());
  // Changes go to a copy, so a failing lookup halfway leaves items exactly as it was.
  std::vector<LinkedItem> changed = items;
  bool any = false;
  for (LinkedItem& item : changed) {
    // The new item covers itself and must be left out. Items with another status keep it, so one
    // that needs a new sign-in is not turned into a paused one.
    if (item.item_id == new_item_id || item.status != kActive) continue;
    auto own = links.item_accounts(item.item_id);
    if (!own) return tl::unexpected(std::move(own.error()));
    // all_of is true for an empty range, so without the first test an item with no linked accounts
    // would be paused.
    const bool replaced = !own->empty() && std::all_of(own->begin(), own->end(), [&](auto a) {
      return std::binary_search(covered->begin(), covered->end(), a);
    });
    if (replaced) {
      item.status = std::string(kPaused);
      any = true;
    }
  }
  if (any) items = std::move(changed);
  return any;
}

// Handles the proxy and the stored token only; the item stays in the list until remove_item is
// called. An item without a stored token skips the proxy call and still succeeds if the store
// does.
tl::expected<void, std::string> forget_at_proxy(fin_core::ports::BankTransport& transport,
                                                fin_core::ports::NamedSecrets& secrets,
                                                std::span<const LinkedItem> items,
                                                std::string_view item_id) {
  if (find_item(items, item_id) == nullptr) return tl::unexpected(std::string(kNotLinked));
  const std::string key = secret_key(item_id);
  auto token = secrets.get(key);
  if (!token) return tl::unexpected(std::move(token.error()));
  if (*token) {
    // An unreachable proxy must not keep a person from unlinking.
    (void)proxy::post(transport, proxy::kRemovePath, proxy::remove_body(**token));
  }
  // The token is removed last because the proxy request needs it. If reading it fails, the
  // function has already returned and the stored token is left in place.
  return secrets.remove(key);
}

// An unknown id changes nothing. Pointers obtained earlier from find_item must not be used after
// this call, since later items move forward.
void remove_item(std::vector<LinkedItem>& items, std::string_view item_id) {
  std::erase_if(items, [&](const LinkedItem& i) { return i.item_id == item_id; });
}

}  // namespace fin_plaid
