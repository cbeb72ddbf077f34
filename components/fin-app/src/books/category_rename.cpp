// category_rename.cpp: where each setting that follows a category rename names categories.
//
// The rewrite knows each setting's shape instead of walking every key and text: a category may
// be called "id", "name", "monthly" or "category", and a merchant stem or a tag may read like a
// category, and none of those may change.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "fin_app/books/categories.hpp"

namespace fin_app::categories {

using fin_core::json::OrderedJson;

namespace {

struct Names {
  std::string_view from;
  std::string_view to;
};

bool is_text(const OrderedJson& v, std::string_view text) {
  return v.is_string() && v.get_ref<const std::string&>() == text;
}

std::optional<std::int64_t> whole_amount(const OrderedJson& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::nullopt;
}

// A list of category names.
void rename_in_list(OrderedJson* list, Names n) {
  if (list == nullptr || !list->is_array()) return;
  bool holds_new = std::any_of(list->begin(), list->end(),
                               [&](const OrderedJson& e) { return is_text(e, n.to); });
  OrderedJson out = OrderedJson::array();
  for (OrderedJson& e : *list) {
    if (!is_text(e, n.from)) {
      out.push_back(std::move(e));
    } else if (!holds_new) {
      out.push_back(n.to);
      holds_new = true;
    }
  }
  *list = std::move(out);
}

// A map whose keys are category names.
void rename_key(OrderedJson* map, Names n) {
  if (map == nullptr || !map->is_object()) return;
  const auto it = map->find(n.from);
  if (it == map->end()) return;
  OrderedJson moved = std::move(*it);
  map->erase(it);
  const auto there = map->find(n.to);
  if (there == map->end()) {
    (*map)[std::string(n.to)] = std::move(moved);
  } else {
    const auto a = whole_amount(*there);
    const auto b = whole_amount(moved);
    std::int64_t sum = 0;
    // Two whole amounts add up; otherwise, or past 64 bits, the entry there stays.
    if (a && b && !__builtin_add_overflow(*a, *b, &sum)) *there = sum;
  }
  std::vector<std::pair<std::string, OrderedJson>> entries;
  for (auto& [key, value] : map->items()) entries.emplace_back(key, std::move(value));
  std::sort(entries.begin(), entries.end(),
            [](const auto& x, const auto& y) { return x.first < y.first; });
  OrderedJson sorted = OrderedJson::object();
  for (auto& [key, value] : entries) sorted[key] = std::move(value);
  *map = std::move(sorted);
}

// The "category" of one record.
void rename_field(OrderedJson* record, Names n) {
  if (record == nullptr || !record->is_object()) return;
  const auto it = record->find("category");
  if (it != record->end() && is_text(*it, n.from)) *it = n.to;
}

OrderedJson* member(OrderedJson& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// {"monthly": {category: cents}, "rollover": [category]}; "*" is the side's overall budget,
// never a category, so a category called "*" is not followed into budgets.
void rename_in_budgets(OrderedJson& budgets, Names n) {
  if (n.from == "*" || n.to == "*") return;
  rename_key(member(budgets, "monthly"), n);
  rename_in_list(member(budgets, "rollover"), n);
}

// {merchant stem: [{"category", "basisPoints", "side"}]}: the stems are merchants.
void rename_in_split_rules(OrderedJson& rules, Names n) {
  if (!rules.is_object()) return;
  for (auto& [stem, shares] : rules.items()) {
    if (!shares.is_array()) continue;
    for (OrderedJson& share : shares) rename_field(&share, n);
  }
}

// [{"id", "name", "when": {"categories": [...]}, "then": {"category", "split": [...]}}].
void rename_in_smart_rules(OrderedJson& rules, Names n) {
  if (!rules.is_array()) return;
  for (OrderedJson& rule : rules) {
    if (!rule.is_object()) continue;
    if (OrderedJson* when = member(rule, "when")) rename_in_list(member(*when, "categories"), n);
    if (OrderedJson* then = member(rule, "then")) {
      rename_field(then, n);
      if (OrderedJson* split = member(*then, "split"); split != nullptr && split->is_array())
        for (OrderedJson& share : *split) rename_field(&share, n);
    }
  }
}

// {"months": {category: {month: cents}}, "income": {category: cents}}.
void rename_in_budget_plan(OrderedJson& plan, Names n) {
  rename_key(member(plan, "months"), n);
  rename_key(member(plan, "income"), n);
}

}  // namespace

void rename_in(std::string_view setting, OrderedJson& value, std::string_view old_name,
               std::string_view new_name) {
  const Names n{old_name, new_name};
  if (old_name == new_name) return;
  if (setting == "budgets" || setting == "budgets.business") {
    rename_in_budgets(value, n);
  } else if (setting == "budget.plan" || setting == "budget.plan.business") {
    rename_in_budget_plan(value, n);
  } else if (setting == "budget.kinds" || setting == "spending.needs" ||
             setting == "schedule_c_map" || setting == kGroupsSetting) {
    rename_key(&value, n);
  } else if (setting == kHiddenSetting) {
    rename_in_list(&value, n);
  } else if (setting == "split_rules") {
    rename_in_split_rules(value, n);
  } else if (setting == "smart_rules") {
    rename_in_smart_rules(value, n);
  }
}

}  // namespace fin_app::categories
