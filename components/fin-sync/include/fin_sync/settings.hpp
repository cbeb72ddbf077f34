// fin_sync/settings.hpp: synced settings as fields. A setting's JSON value is taken apart into
// paths, each with a value, so two partners who change different parts of one setting (two
// budget lines, two rules) both keep their change; the fields are put back together into the
// setting's text. Pure functions over values: no store, no clock, no files.
//
// Paths, with U+001F (the single byte 0x1F) as the only separator:
//   ""               the whole value (its field holds the setting's stored text as a string)
//   key              a member of an object-shaped setting
//   key 1F subkey    a member of an object member (one level deep only)
//   key 1F id        an entry of a list member, by its id
//   id               an entry of a list-shaped setting, by its id
#pragma once
#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fin_sync/json.hpp"

namespace fin_sync::settings {

using json::Json;
// Path to value, ordered byte-wise by path (the store's field maps have this type too).
using FieldMap = std::map<std::string, Json, std::less<>>;
using Change = std::pair<std::string, Json>;

inline constexpr char SEPARATOR = '\x1f';

// A member of an object-shaped setting that is a list of entries keyed by `id_key`.
struct ListMember {
  std::string_view name;
  std::string_view id_key;
};

struct SettingShape {
  enum class Kind { Whole, Object, List };
  Kind kind = Kind::Whole;
  std::span<const ListMember> lists = {};  // Object: its list members
  std::string_view id_key = {};            // List: the entries' id member
};

// The id of a list entry: a string member as it is; none when the member is missing or null or
// the entry is not an object; any other value as its compact JSON (7 gives "7").
std::optional<std::string> entry_id(const Json& entry, std::string_view id_key);

// Adds prefix + id -> entry for each entry of `entries` (a later entry with the same id
// replaces the earlier). False, with `out` unchanged, when some entry has no id.
bool list_fields(std::string_view prefix, const Json& entries, std::string_view id_key,
                 FieldMap& out);

// One entry to put in a list by its id.
struct ListPut {
  std::string_view id;
  const Json* value;
};
// For each put (REQUIRES: `list` is an array), in order and each id once, replaces or (with a null
// value) removes the first entry of `list` with that id, or appends its value. In time that grows
// with the list and the puts, not with their product: a setting may hold a hundred thousand
// entries.
void put_in_list(Json& list, std::string_view id_key, std::span<const ListPut> puts);

FieldMap flatten(const Json& value, const SettingShape& shape);

// The fields of `now` that `known` lacks or holds with another value (by kind), in path order,
// then each field of `known` that `now` lacks and that was not already null, as null.
std::vector<Change> diff(const FieldMap& now, const FieldMap& known);

// The value the fields make, starting from `current` (nullptr for none).
Json rebuild(const Json* current, const FieldMap& fields, const SettingShape& shape);

// The least the field at `path` adds to its setting's compact text once rebuilt: its value's
// text (a whole setting's text as it is) and its name; nothing for a null value, which only
// removes.
std::size_t field_text_bytes(std::string_view path, const Json& value, const SettingShape& shape);

struct SyncedSetting {
  std::string_view key;
  SettingShape shape;
};

inline constexpr ListMember kHouseholdLists[] = {{"people", "id"}};
inline constexpr SettingShape WHOLE{SettingShape::Kind::Whole, {}, {}};
inline constexpr SettingShape OBJECT{SettingShape::Kind::Object, {}, {}};
constexpr SettingShape list_of(std::string_view id_key) {
  return {SettingShape::Kind::List, {}, id_key};
}

// The synced settings, in the order the store registers them for capture.
inline constexpr std::array<SyncedSetting, 29> kSyncedSettings = {{
    {"household", {SettingShape::Kind::Object, kHouseholdLists, {}}},
    {"budgets", OBJECT},
    {"budgets.business", OBJECT},
    {"budgets.owners", OBJECT},
    {"budget.kinds", OBJECT},
    {"user_rules", list_of("contains")},
    {"split_rules", OBJECT},
    {"smart_rules", list_of("id")},
    {"side_rules", WHOLE},
    {"categories.hidden", WHOLE},
    {"categories.groups", OBJECT},
    {"categories.aliases", OBJECT},
    {"goals", list_of("name")},
    {"debt_terms", OBJECT},
    {"scenarios", list_of("name")},
    {"watch_lists", list_of("name")},
    {"investments.holdings", WHOLE},
    {"closed_months", WHOLE},
    {"cancel_marks", WHOLE},
    {"account_groups", OBJECT},
    {"spending.needs", OBJECT},
    {"biller_names", OBJECT},
    {"schedule_c_map", OBJECT},
    {"business_enabled", WHOLE},
    {"prior_year_tax", WHOLE},
    {"estimated_payments", WHOLE},
    {"withholding", WHOLE},
    {"option_grants", WHOLE},
    {"refine.kept", WHOLE},
}};

// The shape of a synced setting's key; nullptr for a key that is not synced.
const SettingShape* shape_of(std::string_view key);

// The fields of a setting's stored text (none: the setting does not exist, no fields). Text that
// is not JSON, JSON of the wrong kind for the shape, or a value that flattens to nothing travels
// whole: the empty path holding the text exactly as a JSON string.
FieldMap setting_fields(std::optional<std::string_view> text, const SettingShape& shape);

// The text to store for these fields, starting from the current text; none when the setting
// should not exist.
std::optional<std::string> setting_text(std::optional<std::string_view> current,
                                        const FieldMap& fields, const SettingShape& shape);

}  // namespace fin_sync::settings
