// merchant_lookalikes.cpp: grouping look-alike merchant names by brand, dismissing groups, and
// merging a group's names into one through rename rules, so later lines get the kept name too.
#include "fin_app/books/merchant_lookalikes.hpp"
#include "fin_app/text_limits.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/books/merchants.hpp"
#include "fin_app/books/smart_rules.hpp"
#include "fin_core/text.hpp"
#include "fin_ledger/normalize.hpp"
#include "fin_ledger/smart_rules.hpp"

namespace fin_app {

namespace merchants {

namespace {

// Reduces each shown merchant name to one brand word and groups the names that share it. A group's
// key holds the brand and its names, and dismissing stores that key in a setting, so a group that
// later gains a name has a new key and is listed again. Merging goes through rename rules: the
// chosen shown names lead to the payees behind them, and each different merchant key among those
// gets its own rule, saved and applied at once.
struct Alias {
  std::string_view alias;
  std::string_view brand;
};
// Matched against the first word of a merchant key, never the whole key: a key "trader joes 123"
// is looked up as "trader" and becomes "traderjoes", the same brand as a name written in one word.
// The first match wins.
constexpr std::array<Alias, 12> kAliases{{
    {"amzn", "amazon"},
    {"amazoncom", "amazon"},
    {"wm", "walmart"},
    {"wal-mart", "walmart"},
    {"wmt", "walmart"},
    {"sbux", "starbucks"},
    {"mcdonald's", "mcdonalds"},
    {"trader", "traderjoes"},
    {"tj", "traderjoes"},
    {"costco", "costco"},
    {"uber", "uber"},
    {"lyft", "lyft"},
}};

// Strips every copy at the end, so "shop.com.com" becomes "shop". `suffix` must not be empty:
// every string ends with the empty one, and the loop would never finish.
void strip_repeated_suffix(std::string& word, std::string_view suffix) {
  while (word.ends_with(suffix)) word.erase(word.size() - suffix.size());
}

// ASCII letters, and the characters from U+00AA up that Unicode calls alphabetic.
std::size_t letters(std::string_view text) {
  std::size_t n = 0;
  for (char32_t c : fin_core::text::decode(text)) {
    const bool ascii_letter = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    if (ascii_letter || (c >= 0xAA && fin_core::text::is_alphabetic(c))) ++n;
  }
  return n;
}

}  // namespace

fin_core::json::OrderedJson to_json(const MerchantName& name) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["name"] = name.name;
  out["lines"] = name.lines;
  return out;
}

fin_core::json::OrderedJson to_json(const LookalikeGroup& group) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["key"] = group.key;
  out["names"] = fin_core::json::OrderedJson::array();
  for (const auto& n : group.names) out["names"].push_back(to_json(n));
  out["suggested"] = group.suggested;
  return out;
}

std::optional<std::string> brand(std::string_view name) {
  const std::string key = fin_ledger::normalize::merchant_key(name);
  const std::string first = key.substr(0, key.find(' '));
  std::string cleaned = first;
  // The order matters: "macy's.com" loses ".com" first, which brings "'s" to the end, and both it
  // and "macy's" give "macy". The other way round, the first would end as "macys".
  strip_repeated_suffix(cleaned, ".com");
  strip_repeated_suffix(cleaned, "'s");
  std::erase_if(cleaned, [](char c) { return c == '\'' || c == '.'; });
  std::string found = cleaned;
  for (const Alias& a : kAliases) {
    // The uncleaned word is tried too, because cleaning turns "mcdonald's" into "mcdonald", which
    // is not in the table.
    if (cleaned == a.alias || first == a.alias) {
      found = a.brand;
      break;
    }
  }
  // Counted after the alias step: "wm" passes as "walmart", while a two-letter word without an
  // alias, or one made of digits such as "7-11", has no brand and joins no group.
  if (letters(found) <= 2) return std::nullopt;
  return found;
}

using merchants::LookalikeGroup;
using merchants::MerchantName;

Result<std::set<std::string>> dismissed_merchant_groups(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto text,
                          from_store(app.db().get_setting(merchants::kDismissedSetting)));
  // A value that does not read dismisses nothing.
  return decode_or_empty<std::set<std::string>>(text);
}

// Dismissing the same key twice changes nothing, as the keys form a set. The whole set is written
// back, so a stored value that did not read is replaced by one holding just this key.
Result<void> dismiss_lookalike(App& app, std::string_view key) {
  MARLOW_ASSIGN_OR_RETURN(auto dismissed, dismissed_merchant_groups(app));
  dismissed.emplace(key);
  return from_store(app.db().set_setting(merchants::kDismissedSetting,
                                         fin_core::json::write(fin_core::json::Json(dismissed))));
}

Result<std::vector<LookalikeGroup>> merchant_lookalikes(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto dismissed, dismissed_merchant_groups(app));
  MARLOW_ASSIGN_OR_RETURN(auto shown, merchants::names_shown(app));

  std::map<std::string, std::uint64_t> counts;
  // Names that differ only in outer spaces count as one name.
  for (const auto& line : shown) ++counts[fin_core::text::trim(line.shown)];
  std::map<std::string, std::vector<MerchantName>> by_brand;
  for (const auto& [name, lines] : counts) {
    if (name.empty()) continue;
    if (auto b = merchants::brand(name)) by_brand[*b].push_back({name, lines});
  }

  std::vector<std::pair<std::uint64_t, LookalikeGroup>> groups;  // with the group's total
  for (auto& [brand, names] : by_brand) {
    if (names.size() < 2) continue;
    // `names` is in byte order here, as the map gave it.
    std::string key = brand;
    std::uint64_t total = 0;
    for (const auto& n : names) {
      key += "|" + n.name;
      total += n.lines;
    }
    if (dismissed.contains(key)) continue;
    // Sorted only after the key is built. Line counts change as lines arrive, and a key that
    // followed this order would stop matching its dismissed copy. Names with equal counts stay in
    // byte order, so the suggestion does not vary between calls.
    std::stable_sort(names.begin(), names.end(), [](const MerchantName& a, const MerchantName& b) {
      return a.lines > b.lines;
    });
    std::string suggested = names.front().name;
    groups.push_back(
        {total, LookalikeGroup{std::move(key), std::move(names), std::move(suggested)}});
  }
  // Largest total first: a group with 12 and 3 lines (15) comes before one with 7 and 7 (14).
  // Equal totals keep the brand order of the map.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<LookalikeGroup> out;
  out.reserve(groups.size());
  for (auto& g : groups) out.push_back(std::move(g.second));
  return out;
}

Result<std::uint64_t> merge_merchants(App& app, std::string_view keep,
                                      const std::vector<std::string>& names) {
  const std::string kept = fin_core::text::trim(keep);
  if (kept.empty()) return fail("Choose the name to keep.");
  MARLOW_TRY(text_limits::check_name(kept, "name"));

  std::set<std::string> merging;
  for (const auto& n : names) {
    std::string trimmed = fin_core::text::trim(n);
    // The kept name is no merge source, so passing it among `names` is harmless, and passing it
    // alone counts as nothing chosen.
    if (trimmed != kept) merging.insert(std::move(trimmed));
  }
  if (merging.empty()) return fail("Choose at least one other name to merge.");
  MARLOW_ASSIGN_OR_RETURN(auto shown, merchants::names_shown(app));

  // The merchant keys of the merged lines' payees. A payee without a key is left out: a rule
  // on an empty merchant text would match every line.
  std::set<std::string> keys;
  for (const auto& line : shown) {
    if (!merging.contains(fin_core::text::trim(line.shown))) continue;
    std::string key = fin_ledger::normalize::merchant_key(line.payee);
    if (!key.empty()) keys.insert(std::move(key));
  }

  std::uint64_t changed = 0;
  // One rule for each key, however many lines or payees share it. An error ends the loop and is
  // returned in place of the count.
  for (const auto& key : keys) {
    fin_ledger::smart_rules::SmartRule rule;
    rule.name = fmt::format("Merge into {}", kept);
    rule.enabled = true;
    rule.when.merchant =
        fin_ledger::smart_rules::MerchantCondition{fin_ledger::smart_rules::TextMatch::Exact, key};
    rule.then.rename = kept;
    MARLOW_ASSIGN_OR_RETURN(auto saved, smart_rules::save_smart_rule(app, std::move(rule)));
    MARLOW_ASSIGN_OR_RETURN(auto applied, smart_rules::apply_smart_rule(app, saved.rule.id));
    changed += applied;
  }
  return changed;
}

}  // namespace merchants

}  // namespace fin_app
