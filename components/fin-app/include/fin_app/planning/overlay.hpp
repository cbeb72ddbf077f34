// fin_app/planning/overlay.hpp: one plan's difference from the base for one setting, as a JSON
// merge patch over the value without its lists plus per-item differences keyed by item id.
//
// Pure: no settings, no state. Values keep object members in ascending byte order (the
// library's sorted object), and equality is strict: 1 and 1.0 differ.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"

namespace fin_app::overlay {

using fin_core::json::Json;

// Gives a new item id text per call.
using IdMaker = std::function<std::string()>;

struct Out {
  bool operator==(const Out&) const = default;
};
struct Changed {
  Json patch;
};
struct Added {
  Json item;
};
using ItemDiff = std::variant<Out, Changed, Added>;

using ItemDiffs = std::vector<std::pair<std::string, ItemDiff>>;

struct SettingDiff {
  std::optional<Json> patch;
  std::map<std::string, ItemDiffs> lists;  // by list name, bytewise

  // No patch and every sequence empty.
  bool is_empty() const;
};

// Structural equality with numbers compared as stored: an integer never equals a fraction.
bool same(const Json& a, const Json& b);
bool same(const ItemDiff& a, const ItemDiff& b);
bool same(const SettingDiff& a, const SettingDiff& b);

// The value with its list members removed; null when a list name is empty (the value is
// itself the list).
Json without_lists(const Json& value, std::span<const std::string_view> lists);
// The RFC 7396 patch from base to target; none when they are equal.
std::optional<Json> make_patch(const Json& base, const Json& target);
// RFC 7396: applies the patch to the target in place.
void merge_patch(Json& target, const Json& patch);

SettingDiff diff(const Json& base, const Json& target, std::span<const std::string_view> lists,
                 const IdMaker& make_id);
Json resolve(const Json& base, const SettingDiff& diff, std::span<const std::string_view> lists);

// {"patch":…,"lists":{name:[[id,{"kind":…}],…]}}, members left out when empty.
Json to_json(const SettingDiff& diff);
Json to_json(const ItemDiff& diff);
// Objects or arrays in field order; "patch": null reads as no patch.
[[nodiscard]] tl::expected<SettingDiff, std::string> setting_diff_from_json(const Json& value);
[[nodiscard]] tl::expected<ItemDiff, std::string> item_diff_from_json(const Json& value);

}  // namespace fin_app::overlay
