// settings.cpp: flattening settings into fields and rebuilding them.
#include "fin_sync/settings.hpp"

#include <algorithm>
#include <unordered_map>

namespace fin_sync::settings {

namespace {

// Null means the name is no list member. Otherwise the pointer reaches into shape.lists and is
// good only as long as those are.
const ListMember* list_member(const SettingShape& shape, std::string_view name) {
  const auto it = std::find_if(shape.lists.begin(), shape.lists.end(),
                               [&](const ListMember& m) { return m.name == name; });
  return it == shape.lists.end() ? nullptr : &*it;
}

std::string joined(std::string_view a, std::string_view b) {
  std::string path(a);
  path += SEPARATOR;
  path += b;
  return path;
}

// Sets or (with null) removes a member.
void put_member(Json& object, const std::string& name, const Json& value) {
  if (value.is_null())
    object.erase(name);
  else
    object[name] = value;
}

// object[name] creates a missing member as null, which the kind test then turns into an empty
// container. A member of another kind is replaced and its content lost: a string where an object
// is wanted becomes {}.
Json& child_of_kind(Json& object, const std::string& name, bool array) {
  Json& child = object[name];
  if (array ? !child.is_array() : !child.is_object())
    child = array ? Json::array() : Json::object();
  return child;
}

}  // namespace

// An id that is not a string becomes its JSON text, so the number 7 and the string "7" count as
// the same id. A null id counts as none.
std::optional<std::string> entry_id(const Json& entry, std::string_view id_key) {
  if (!entry.is_object()) return std::nullopt;
  const auto it = entry.find(id_key);
  if (it == entry.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  return json::write(*it);
}

// Ids are gathered in a first pass so that one entry without an id leaves `out` untouched; flatten
// then stores the list whole instead. Where two entries share an id, the later one wins.
bool list_fields(std::string_view prefix, const Json& entries, std::string_view id_key,
                 FieldMap& out) {
  std::vector<std::string> ids;
  ids.reserve(entries.size());
  for (const auto& entry : entries) {
    auto id = entry_id(entry, id_key);
    if (!id) return false;
    ids.push_back(std::move(*id));
  }
  std::size_t i = 0;
  for (const auto& entry : entries) {
    std::string path(prefix);
    path += ids[i++];
    out.insert_or_assign(std::move(path), entry);
  }
  return true;
}

// Keeps the order of the list: a known id is replaced where it stands, an unknown one goes to the
// end, and null removes. For ids a, b, c, putting null at b and a value at d gives a, c, d. The
// list must already be an array, as both calls in rebuild see to.
void put_in_list(Json& list, std::string_view id_key, std::span<const ListPut> puts) {
  if (puts.empty()) return;
  // Where each id first stands, found once.
  std::unordered_map<std::string, std::size_t> first;
  first.reserve(list.size());
  // try_emplace keeps the first position of a repeated id, so later entries with that id stay as
  // they are.
  for (std::size_t i = 0; i < list.size(); ++i)
    if (auto id = entry_id(list[i], id_key)) first.try_emplace(std::move(*id), i);
  // Removals are only marked here: erasing at once would shift the positions held in `first`.
  std::vector<bool> removed(list.size(), false);
  std::vector<const Json*> added;
  for (const ListPut& put : puts) {
    const auto at = first.find(std::string(put.id));
    if (at == first.end()) {
      if (!put.value->is_null()) added.push_back(put.value);
    } else if (put.value->is_null()) {
      removed[at->second] = true;
    } else {
      list[at->second] = *put.value;
    }
  }
  auto& entries = list.get_ref<Json::array_t&>();
  std::size_t kept = 0;
  // With the middle one of three marked, entries 0 and 2 land at 0 and 1 and the size drops to 2.
  // Additions come afterwards, since `removed` has no flags for them.
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!removed[i]) entries[kept++] = std::move(entries[i]);
  entries.resize(kept);
  for (const Json* value : added) entries.push_back(*value);
}

// Splits one level deep; anything deeper stays inside its field's value. The path is empty for a
// value kept whole, the id for an entry of a List, and the member name for an Object, followed by
// SEPARATOR and the inner name or id where the member is split.
FieldMap flatten(const Json& value, const SettingShape& shape) {
  FieldMap out;
  using Kind = SettingShape::Kind;
  if (shape.kind == Kind::List && value.is_array()) {
    if (!list_fields("", value, shape.id_key, out)) out.emplace("", value);
    return out;
  }
  if (shape.kind != Kind::Object || !value.is_object()) {
    out.emplace("", value);
    return out;
  }
  for (const auto& [k, v] : value.items()) {
    const ListMember* list = list_member(shape, k);
    if (list != nullptr && v.is_array()) {
      // One entry without an id keeps the whole list under its member name. An empty list passes
      // and yields no field.
      if (!list_fields(joined(k, ""), v, list->id_key, out)) out.insert_or_assign(k, v);
    } else if (v.is_object() && !v.empty()) {
      for (const auto& [s, w] : v.items()) out.insert_or_assign(joined(k, s), w);
    } else {
      // An empty object is stored here under its own name, since splitting it would leave no field
      // to show that it exists.
      out.insert_or_assign(k, v);
    }
  }
  return out;
}

// Gives the changes that lead from `known` to `now`, null standing for a removal. With known a=1,
// b=null, c=2 and now a=3, the result is a=3 and c=null: b is already null there and needs no
// second removal.
std::vector<Change> diff(const FieldMap& now, const FieldMap& known) {
  std::vector<Change> out;
  for (const auto& [path, value] : now) {
    const auto it = known.find(path);
    if (it == known.end() || !json::same(it->second, value)) out.emplace_back(path, value);
  }
  for (const auto& [path, value] : known)
    if (!value.is_null() && !now.contains(path)) out.emplace_back(path, nullptr);
  return out;
}

// Lays the fields over a copy of `current`, so members and entries that no field names survive.
// For a List or an Object, a `current` of another kind counts as empty.
Json rebuild(const Json* current, const FieldMap& fields, const SettingShape& shape) {
  using Kind = SettingShape::Kind;
  if (shape.kind == Kind::Whole) {
    if (const auto it = fields.find(""); it != fields.end()) return it->second;
    return current != nullptr ? *current : Json();
  }
  if (shape.kind == Kind::List) {
    if (const auto it = fields.find(""); it != fields.end()) return it->second;
    Json list = current != nullptr && current->is_array() ? *current : Json::array();
    std::vector<ListPut> puts;
    puts.reserve(fields.size());
    for (const auto& [id, value] : fields) puts.push_back({id, &value});
    put_in_list(list, shape.id_key, puts);
    return list;
  }
  Json object = current != nullptr && current->is_object() ? *current : Json::object();
  std::vector<ListPut> puts;
  // The iterator moves inside the branches because a list member takes a run of fields at once and
  // the other branches take one.
  for (auto it = fields.begin(); it != fields.end();) {
    const auto& [path, value] = *it;
    // The cut is at the first SEPARATOR, so an inner name or id may itself contain more of them.
    const auto cut = path.find(SEPARATOR);
    if (cut == std::string::npos) {
      put_member(object, path, value);
      ++it;
      continue;
    }
    const std::string outer = path.substr(0, cut);
    const ListMember* list = list_member(shape, outer);
    if (list == nullptr) {
      put_member(child_of_kind(object, outer, false), path.substr(cut + 1), value);
      ++it;
      continue;
    }
    // A list member's entries lie side by side in path order: they go in together.
    const std::string_view prefix(path.data(), cut + 1);
    puts.clear();
    // `prefix` points into a key of `fields`, which stays in place as the iterator moves on. It
    // includes the SEPARATOR, so member ab is not taken for member a.
    for (; it != fields.end() && std::string_view(it->first).starts_with(prefix); ++it)
      puts.push_back({std::string_view(it->first).substr(prefix.size()), &it->second});
    put_in_list(child_of_kind(object, outer, true), list->id_key, puts);
  }
  return object;
}

// Counts what one field adds to the setting's text; a null adds nothing. For an Object, path ab
// with value 5 gives 1 + 1 + 2 + 3 = 7, the length of "ab":5 and its comma.
std::size_t field_text_bytes(std::string_view path, const Json& value, const SettingShape& shape) {
  if (value.is_null()) return 0;
  if (path.empty())
    return value.is_string() ? value.get_ref<const std::string&>().size()
                             : json::write(value).size();
  // A whole setting is its text alone.
  if (shape.kind == SettingShape::Kind::Whole) return 0;
  // The value, a comma, and a member's quoted name and colon.
  const std::size_t text = json::write(value).size() + 1;
  if (shape.kind != SettingShape::Kind::Object) return text;
  const auto cut = path.find(SEPARATOR);
  if (cut == std::string_view::npos) return text + path.size() + 3;
  // A list entry carries its id inside its value, so no name is added.
  if (list_member(shape, path.substr(0, cut)) != nullptr) return text;
  return text + (path.size() - cut - 1) + 3;
}

const SettingShape* shape_of(std::string_view key) {
  for (const auto& s : kSyncedSettings)
    if (s.key == key) return &s.shape;
  return nullptr;
}

// Splits the text only when it parses to the container its shape names and yields at least one
// field, none under the empty path. Otherwise, as for {} or malformed JSON, the raw text is kept
// as one string under that path, and setting_text hands it back unchanged.
FieldMap setting_fields(std::optional<std::string_view> text, const SettingShape& shape) {
  if (!text) return {};
  using Kind = SettingShape::Kind;
  if (shape.kind != Kind::Whole) {
    if (const auto value = json::parse(*text);
        value && ((shape.kind == Kind::Object && value->is_object()) ||
                  (shape.kind == Kind::List && value->is_array()))) {
      FieldMap fields = flatten(*value, shape);
      if (!fields.empty() && !fields.contains("")) return fields;
    }
  }
  FieldMap whole;
  whole.emplace("", Json(std::string(*text)));
  return whole;
}

std::optional<std::string> setting_text(std::optional<std::string_view> current,
                                        const FieldMap& fields, const SettingShape& shape) {
  if (const auto it = fields.find(""); it != fields.end()) {
    if (it->second.is_string()) return it->second.get<std::string>();
    if (it->second.is_null()) return std::nullopt;
    return json::write(it->second);
  }
  std::optional<Json> parsed;
  if (current) {
    if (auto value = json::parse(*current)) parsed = std::move(*value);
  }
  const Json result = rebuild(parsed ? &*parsed : nullptr, fields, shape);
  // With no parsed value to build on, an empty result means the fields held nothing but removals,
  // so no setting is created. A parsed value that ends up empty is still written, as {} or [].
  if (!parsed &&
      (result.is_null() || ((result.is_array() || result.is_object()) && result.empty())))
    return std::nullopt;
  return json::write(result);
}

}  // namespace fin_sync::settings
