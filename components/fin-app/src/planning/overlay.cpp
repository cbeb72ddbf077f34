// overlay.cpp: see overlay.hpp.
#include "fin_app/planning/overlay.hpp"
#include "fin_core/result.hpp"

#include <algorithm>
#include <set>

namespace fin_app::overlay {

namespace {

// Expresses a JSON value as a difference from a base, and rebuilds the value from the two. `diff`
// compares the named lists item by item and sends the rest through `make_patch`; `resolve` applies
// that patch first and then rebuilds each list. Both need the same list names, because a list that
// is not named is handled as a plain member. `same` decides what counts as unchanged, and the JSON
// functions write a difference out and read it back, answering malformed input with an error
// string.
bool is_integer(const Json& v) {
  return v.is_number_integer();  // signed and unsigned alike
}

// The list of `value` under `name` ("" is the value itself); empty when it is not an array.
const Json* list_of(const Json& value, std::string_view name) {
  if (name.empty()) return value.is_array() ? &value : nullptr;
  if (!value.is_object()) return nullptr;
  const auto it = value.find(std::string(name));
  if (it == value.end() || !it->is_array()) return nullptr;
  return &*it;
}

// The item's id: a non-empty string member "id".
std::optional<std::string> id_of(const Json& item) {
  if (!item.is_object()) return std::nullopt;
  const auto it = item.find("id");
  if (it == item.end() || !it->is_string()) return std::nullopt;
  std::string id = it->get<std::string>();
  if (id.empty()) return std::nullopt;
  return id;
}

}  // namespace

// Compares by value, recursing through arrays and objects, and treats signed and unsigned integers
// as one kind.
bool same(const Json& a, const Json& b) {
  if (is_integer(a) && is_integer(b)) {
    if (a.is_number_unsigned() && b.is_number_unsigned())
      return a.get<std::uint64_t>() == b.get<std::uint64_t>();
    if (a.is_number_unsigned() || b.is_number_unsigned()) {
      const Json& u = a.is_number_unsigned() ? a : b;
      const Json& s = a.is_number_unsigned() ? b : a;
      const auto sv = s.get<std::int64_t>();
      // The sign is tested before the cast, since -1 cast to unsigned would equal the largest
      // 64-bit value.
      return sv >= 0 && static_cast<std::uint64_t>(sv) == u.get<std::uint64_t>();
    }
    return a.get<std::int64_t>() == b.get<std::int64_t>();
  }
  // An integer and a floating-point number differ here, so 1 and 1.0 are not the same, although
  // the library's own == would accept them.
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
      return true;
    }
    case Json::value_t::object: {
      if (a.size() != b.size()) return false;
      auto ia = a.begin();
      auto ib = b.begin();
      // Both objects are walked in step, so their keys must match in iteration order too.
      for (; ia != a.end(); ++ia, ++ib)
        if (ia.key() != ib.key() || !same(*ia, *ib)) return false;
      return true;
    }
    default:
      return a == b;
  }
}

bool same(const ItemDiff& a, const ItemDiff& b) {
  if (a.index() != b.index()) return false;
  if (const auto* c = std::get_if<Changed>(&a)) return same(c->patch, std::get<Changed>(b).patch);
  if (const auto* d = std::get_if<Added>(&a)) return same(d->item, std::get<Added>(b).item);
  // Only `Out` is left, which has nothing further to compare.
  return true;
}

// The order of the items within a list counts, as well as their ids and contents.
bool same(const SettingDiff& a, const SettingDiff& b) {
  if (a.patch.has_value() != b.patch.has_value()) return false;
  if (a.patch && !same(*a.patch, *b.patch)) return false;
  if (a.lists.size() != b.lists.size()) return false;
  for (auto ia = a.lists.begin(), ib = b.lists.begin(); ia != a.lists.end(); ++ia, ++ib) {
    if (ia->first != ib->first || ia->second.size() != ib->second.size()) return false;
    for (std::size_t i = 0; i < ia->second.size(); ++i)
      if (ia->second[i].first != ib->second[i].first ||
          !same(ia->second[i].second, ib->second[i].second))
        return false;
  }
  return true;
}

// A list entry without items changes nothing, so it does not make the difference non-empty.
bool SettingDiff::is_empty() const {
  return !patch && std::all_of(lists.begin(), lists.end(),
                               [](const auto& entry) { return entry.second.empty(); });
}

Json without_lists(const Json& value, std::span<const std::string_view> lists) {
  for (std::string_view name : lists)
    if (name.empty()) return nullptr;
  // When the whole value is the list, the null returned above makes both sides equal, so `diff`
  // finds no patch and the items carry every change.
  Json copy = value;
  if (copy.is_object())
    for (std::string_view name : lists) copy.erase(std::string(name));
  return copy;
}

// Builds the patch that `merge_patch` applies: from {"a":1,"b":2} to {"a":1,"c":3} it gives
// {"b":null,"c":3}. Unless both sides are objects, the target replaces the base whole.
std::optional<Json> make_patch(const Json& base, const Json& target) {
  if (same(base, target)) return std::nullopt;
  if (!base.is_object() || !target.is_object()) return target;
  Json out = Json::object();
  for (auto it = base.begin(); it != base.end(); ++it) {
    const auto there = target.find(it.key());
    if (there == target.end()) {
      out[it.key()] = nullptr;
    } else if (auto inner = make_patch(*it, *there)) {
      out[it.key()] = std::move(*inner);
    }
  }
  // Null means removal in a patch, so a new member that is null cannot be expressed and is left
  // out.
  for (auto it = target.begin(); it != target.end(); ++it)
    if (!base.contains(it.key()) && !it->is_null()) out[it.key()] = *it;
  // This is reached when the two sides differ only by such null members.
  if (out.empty()) return std::nullopt;
  return out;
}

void merge_patch(Json& target, const Json& patch) {
  if (!patch.is_object()) {
    target = patch;
    return;
  }
  // A patch with members needs an object to work on, so any other value is discarded first.
  if (!target.is_object()) target = Json::object();
  for (auto it = patch.begin(); it != patch.end(); ++it) {
    if (it->is_null()) {
      target.erase(it.key());
    } else {
      // Indexing creates a missing member as null, and the recursive call then fills it.
      merge_patch(target[it.key()], *it);
    }
  }
}

// Makes the difference that `resolve` turns back into the target's items. Items are paired by id,
// or by equal content when they have none; unchanged ones leave no entry.
SettingDiff diff(const Json& base, const Json& target, std::span<const std::string_view> lists,
                 const IdMaker& make_id) {
  SettingDiff out;
  out.patch = make_patch(without_lists(base, lists), without_lists(target, lists));
  for (std::string_view name : lists) {
    const Json* target_list = list_of(target, name);
    const Json* base_list = list_of(base, name);
    std::map<std::string, const Json*> by_id;
    std::vector<const Json*> pool;
    if (base_list) {
      for (const Json& item : *base_list) {
        if (auto id = id_of(item)) {
          // If an id occurs twice in the base, the later item is the one compared.
          by_id[*id] = &item;
        } else {
          pool.push_back(&item);
        }
      }
    }
    std::set<std::string> seen;
    ItemDiffs seq;
    if (target_list) {
      for (const Json& item : *target_list) {
        const auto id = id_of(item);
        // Only the first target item with a shared id is matched to the base. A repeat falls
        // through and is recorded as added under a new id.
        if (id && by_id.contains(*id) && !seen.contains(*id)) {
          seen.insert(*id);
          if (auto patch = make_patch(*by_id.at(*id), item))
            seq.emplace_back(*id, Changed{std::move(*patch)});
          continue;
        }
        if (!id) {
          const auto match =
              std::find_if(pool.begin(), pool.end(), [&](const Json* p) { return same(*p, item); });
          if (match != pool.end()) {
            // Each base item without an id can match once: a base of [5] and a target of [5,5]
            // leave the second 5 as added.
            pool.erase(match);
            continue;
          }
        }
        Json copy = item;
        std::string use;
        if (id && !seen.contains(*id) && !by_id.contains(*id)) {
          use = *id;
        } else {
          use = make_id();
          // The made id is written into the object too, so the item can be found by id later. A
          // value that is not an object has it only in the pair.
          if (copy.is_object()) copy["id"] = use;
        }
        seen.insert(use);
        seq.emplace_back(use, Added{std::move(copy)});
      }
    }
    // Base ids that no target item used are recorded as out, in ascending order of id.
    for (const auto& [id, item] : by_id)
      if (!seen.contains(id)) seq.emplace_back(id, Out{});
    if (!seq.empty()) out.lists[std::string(name)] = std::move(seq);
  }
  return out;
}

// Applies the difference to a base that may have changed since it was made. List items are taken
// from `base`, so base items the difference does not mention come through as they are now.
Json resolve(const Json& base, const SettingDiff& diff, std::span<const std::string_view> lists) {
  Json out = base;
  if (diff.patch) merge_patch(out, *diff.patch);
  for (std::string_view name : lists) {
    const Json* base_list = list_of(base, name);
    Json fresh = Json::array();
    const auto seq = diff.lists.find(std::string(name));
    if (seq == diff.lists.end()) {
      if (base_list) fresh = *base_list;
    } else {
      std::map<std::string, const ItemDiff*> by_id;
      for (const auto& [id, d] : seq->second) by_id[id] = &d;
      if (base_list) {
        for (const Json& item : *base_list) {
          const auto id = id_of(item);
          const auto hit = id ? by_id.find(*id) : by_id.end();
          // An item without an id, or with no entry of its own, is kept as the base has it.
          if (hit == by_id.end()) {
            fresh.push_back(item);
          } else if (const auto* changed = std::get_if<Changed>(hit->second)) {
            Json copy = item;
            merge_patch(copy, changed->patch);
            fresh.push_back(std::move(copy));
          } else if (std::holds_alternative<Added>(*hit->second)) {
            fresh.push_back(item);
          }
        }
      }
      // Added items come after all the base's items, in their recorded order.
      for (const auto& [id, d] : seq->second)
        if (const auto* added = std::get_if<Added>(&d)) fresh.push_back(added->item);
    }
    if (name.empty()) {
      if (out.is_array() || !fresh.empty()) out = std::move(fresh);
    } else if (out.is_object()) {
      const auto there = out.find(std::string(name));
      // An empty result is written only over an existing array, so a member that was absent does
      // not turn into [].
      if ((there != out.end() && there->is_array()) || !fresh.empty())
        out[std::string(name)] = std::move(fresh);
    }
  }
  return out;
}

Json to_json(const ItemDiff& diff) {
  Json out = Json::object();
  if (const auto* c = std::get_if<Changed>(&diff)) {
    out["kind"] = "changed";
    out["patch"] = c->patch;
  } else if (const auto* a = std::get_if<Added>(&diff)) {
    out["kind"] = "added";
    out["item"] = a->item;
  } else {
    out["kind"] = "out";
  }
  return out;
}

Json to_json(const SettingDiff& diff) {
  Json out = Json::object();
  if (diff.patch) out["patch"] = *diff.patch;
  if (!diff.lists.empty()) {
    Json lists = Json::object();
    for (const auto& [name, seq] : diff.lists) {
      Json pairs = Json::array();
      // Pairs in an array keep the order of the items, which `resolve` relies on when it appends
      // the added ones.
      for (const auto& [id, d] : seq) pairs.push_back(Json::array({id, to_json(d)}));
      lists[name] = std::move(pairs);
    }
    out["lists"] = std::move(lists);
  }
  return out;
}

// Accepts two shapes: ["changed", {...}] and {"kind":"changed","patch":{...}}. Both are reduced to
// a kind and a payload before the shared checks.
tl::expected<ItemDiff, std::string> item_diff_from_json(const Json& value) {
  std::string kind;
  const Json* payload = nullptr;
  if (value.is_array()) {
    if (value.empty() || !value[0].is_string())
      return tl::unexpected(std::string("an item difference needs its kind first"));
    kind = value[0].get<std::string>();
    if (value.size() > 1) payload = &value[1];
  } else if (value.is_object()) {
    const auto k = value.find("kind");
    if (k == value.end()) return tl::unexpected(std::string("missing field `kind`"));
    if (!k->is_string()) return tl::unexpected(std::string("invalid type for field `kind`"));
    kind = k->get<std::string>();
    const char* member = kind == "changed" ? "patch" : "item";
    const auto p = value.find(member);
    if (p != value.end()) payload = &*p;
  } else {
    return tl::unexpected(std::string("an item difference is an object"));
  }
  // `out` is answered before the payload check because it needs none.
  if (kind == "out") return Out{};
  if (kind != "changed" && kind != "added")
    return tl::unexpected("unknown variant `" + kind +
                          "`, expected one of `out`, `changed`, `added`");
  if (!payload)
    return tl::unexpected(
        std::string(kind == "changed" ? "missing field `patch`" : "missing field `item`"));
  if (kind == "changed") return Changed{*payload};
  return Added{*payload};
}

// Reads either an object with `patch` and `lists` or an array holding them in that order. Both
// parts are optional, and null counts as absent.
tl::expected<SettingDiff, std::string> setting_diff_from_json(const Json& value) {
  const Json* patch = nullptr;
  const Json* lists = nullptr;
  if (value.is_array()) {
    if (value.size() > 2)
      return tl::unexpected(std::string("trailing values in a setting difference"));
    if (!value.empty()) patch = &value[0];
    if (value.size() > 1) lists = &value[1];
  } else if (value.is_object()) {
    if (const auto p = value.find("patch"); p != value.end()) patch = &*p;
    if (const auto l = value.find("lists"); l != value.end()) lists = &*l;
  } else {
    return tl::unexpected(std::string("a setting difference is an object"));
  }
  SettingDiff out;
  if (patch && !patch->is_null()) out.patch = *patch;
  if (lists && !lists->is_null()) {
    if (!lists->is_object()) return tl::unexpected(std::string("invalid type for field `lists`"));
    for (auto it = lists->begin(); it != lists->end(); ++it) {
      if (!it->is_array()) return tl::unexpected("invalid type for list `" + it.key() + "`");
      ItemDiffs seq;
      for (const Json& pair : *it) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string())
          return tl::unexpected("list `" + it.key() + "` holds a malformed pair");
        // One malformed item fails the whole reading, so no partly read difference is returned.
        MARLOW_ASSIGN_OR_RETURN(auto d, item_diff_from_json(pair[1]));
        seq.emplace_back(pair[0].get<std::string>(), std::move(d));
      }
      out.lists[it.key()] = std::move(seq);
    }
  }
  return out;
}

}  // namespace fin_app::overlay
