// fin_plaid/linked_item.hpp: one linked bank (an "item": one sign-in at one bank) as the setting
// "bank.items" keeps it and the page receives it. The access token is never part of it: it lives
// in the secret store under `secret_key(item_id)`.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"

namespace fin_plaid {

inline constexpr std::string_view kActive = "active";
inline constexpr std::string_view kPaused = "paused";
inline constexpr std::string_view kLoginRequired = "login_required";

struct LinkedItem {
  std::string item_id;
  std::string institution;
  std::string cursor;         // the feed position of the last good sync; empty: from the beginning
  std::string status;         // free text; the operations know kActive, kPaused, kLoginRequired
  std::string last_synced;    // "%Y-%m-%d", local; empty before the first sync
  std::string last_error;     // the message the user saw; emptied by a good sync
  std::string logo;           // "data:image/png;base64,…" or empty
  std::string color;          // "#rrggbb" or empty
  bool logo_checked = false;  // the bank's details have been fetched
  bool operator==(const LinkedItem&) const = default;
};

// Every key always written, in field order.
fin_core::json::OrderedJson to_json(const LinkedItem& item);
// itemId, institution and status required; the other texts empty and logoChecked false when
// absent; null, a wrong kind or a repeated key refused.
[[nodiscard]] tl::expected<LinkedItem, std::string> item_from_json(const fin_core::json::Json& v);

// The list as compact JSON, in list order.
std::string write_items(std::span<const LinkedItem> items);
// The list from its text; a fault names its line and column, and fails the whole list.
[[nodiscard]] tl::expected<std::vector<LinkedItem>, std::string> read_items(std::string_view text);

// "plaid:" + the item id.
std::string secret_key(std::string_view item_id);

LinkedItem* find_item(std::vector<LinkedItem>& items, std::string_view item_id);
const LinkedItem* find_item(std::span<const LinkedItem> items, std::string_view item_id);

}  // namespace fin_plaid
