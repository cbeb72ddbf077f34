// linked_item.cpp: the JSON form of linked items.
#include "fin_plaid/linked_item.hpp"

#include <algorithm>

#include "read.hpp"

namespace fin_plaid {

namespace {

// Reads one item; at is the place of the value within the whole document and goes along so that a
// fault can be tied to it. read_items passes the index, item_from_json an empty path.
read::Read<LinkedItem> item_at(const fin_core::json::Json& v, const read::Path& at) {
  auto f = read::Fields::of(v, at,
                            {"itemId", "institution", "cursor", "status", "lastSynced", "lastError",
                             "logo", "color", "logoChecked"});
  if (!f) return tl::unexpected(std::move(f.error()));
  LinkedItem out;
  std::optional<read::Fault> fault;
  // The && chain stops at the first field that fails, so fault holds the first problem in this
  // order. It is set whenever ok is false, which the dereference below relies on.
  const bool ok = read::take(f->text("itemId"), out.item_id, fault) &&
                  read::take(f->text("institution"), out.institution, fault) &&
                  read::take(f->text_or_empty("cursor"), out.cursor, fault) &&
                  read::take(f->text("status"), out.status, fault) &&
                  read::take(f->text_or_empty("lastSynced"), out.last_synced, fault) &&
                  read::take(f->text_or_empty("lastError"), out.last_error, fault) &&
                  read::take(f->text_or_empty("logo"), out.logo, fault) &&
                  read::take(f->text_or_empty("color"), out.color, fault) &&
                  read::take(f->flag_or("logoChecked", false), out.logo_checked, fault);
  if (!ok) return tl::unexpected(std::move(*fault));
  return out;
}

}  // namespace

// These key names must match the ones item_at reads; a key renamed on one side only would break
// reading back stored items.
fin_core::json::OrderedJson to_json(const LinkedItem& item) {
  fin_core::json::OrderedJson out;
  out["itemId"] = item.item_id;
  out["institution"] = item.institution;
  out["cursor"] = item.cursor;
  out["status"] = item.status;
  out["lastSynced"] = item.last_synced;
  out["lastError"] = item.last_error;
  out["logo"] = item.logo;
  out["color"] = item.color;
  out["logoChecked"] = item.logo_checked;
  return out;
}

// Only the message is returned: without the source text there is no position to describe, unlike
// in read_items.
tl::expected<LinkedItem, std::string> item_from_json(const fin_core::json::Json& v) {
  auto got = item_at(v, {});
  if (!got) return tl::unexpected(std::move(got.error().message));
  return std::move(*got);
}

std::string write_items(std::span<const LinkedItem> items) {
  fin_core::json::OrderedJson list = fin_core::json::OrderedJson::array();
  for (const LinkedItem& item : items) list.push_back(to_json(item));
  return fin_core::json::write(list);
}

// One bad item fails the whole list, so a caller never gets a shortened list that it might write
// back over the full one. The original text is kept at hand because describe needs it for the
// error.
tl::expected<std::vector<LinkedItem>, std::string> read_items(std::string_view text) {
  auto v = fin_core::json::parse_located(text);
  if (!v) return tl::unexpected(std::move(v.error()));
  if (!v->is_array()) {
    return tl::unexpected(
        fin_core::json::located(text, {}, fin_core::json::invalid_type(*v, "a sequence")));
  }
  std::vector<LinkedItem> out;
  out.reserve(v->size());
  for (std::size_t i = 0; i < v->size(); ++i) {
    auto item = item_at((*v)[i], {i});
    if (!item) return tl::unexpected(read::describe(text, item.error()));
    out.push_back(std::move(*item));
  }
  return out;
}

// The one place where the name of a stored token is built: item "abc" gives "plaid:abc". Syncing,
// linking and unlinking all use it, so with a changed prefix the tokens already stored would no
// longer be found.
std::string secret_key(std::string_view item_id) {
  return "plaid:" + std::string(item_id);
}

// Returns a pointer into the vector, or nullptr when no item has the id. Adding or removing items
// can leave the pointer dangling, so use it before the list changes.
LinkedItem* find_item(std::vector<LinkedItem>& items, std::string_view item_id) {
  const auto it = std::find_if(items.begin(), items.end(),
                               [&](const LinkedItem& i) { return i.item_id == item_id; });
  return it == items.end() ? nullptr : &*it;
}

// The form for callers that only read. The pointer leads to the caller's own element, not to a
// copy, and lives no longer than that storage.
const LinkedItem* find_item(std::span<const LinkedItem> items, std::string_view item_id) {
  const auto it = std::find_if(items.begin(), items.end(),
                               [&](const LinkedItem& i) { return i.item_id == item_id; });
  return it == items.end() ? nullptr : &*it;
}

}  // namespace fin_plaid
