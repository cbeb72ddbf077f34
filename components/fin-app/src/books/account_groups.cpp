// account_groups.cpp: the group map setting, moving accounts between groups, and subtotals.
#include "fin_app/books/account_groups.hpp"
#include "fin_app/text_limits.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/app_error.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_core/integer.hpp"
#include "fin_core/money.hpp"
#include "fin_core/text.hpp"

namespace fin_app {

namespace account_groups {

using fin_core::json::Json;
using fin_core::json::OrderedJson;

// Reads stored text such as {"3":"Savings"} into a map from account id to group name. One bad key
// or value fails the whole read, so a caller cannot get half a map and write it back over the full
// one.
tl::expected<GroupMap, std::string> read_group_map(std::string_view text) {
  MARLOW_ASSIGN_OR_RETURN(auto parsed, fin_core::json::parse(text));
  if (!parsed.is_object()) return tl::unexpected(std::string("invalid type: expected a map"));
  GroupMap map;
  for (const auto& [key, value] : parsed.items()) {
    // JSON object keys are strings, so the id is parsed back from text here, the reverse of
    // std::to_string in write_group_map.
    const auto id = fin_core::parse_i64(key);
    if (!id) return tl::unexpected(fmt::format("invalid account id `{}`", key));
    if (!value.is_string())
      return tl::unexpected(
          fmt::format("invalid type for account `{}`: expected a group name", key));
    // Should two keys parse to the same id, emplace keeps the one met first.
    map.emplace(*id, value.get<std::string>());
  }
  return map;
}

// Writes the form read_group_map accepts. Starting from object() matters for an empty map, which
// must come out as {} and not null, or the next read would refuse it.
std::string write_group_map(const GroupMap& map) {
  OrderedJson out = OrderedJson::object();
  for (const auto& [id, name] : map) out[std::to_string(id)] = name;
  return fin_core::json::write(out);
}

// Gives one entry per account, so a group shared by two accounts appears twice and the caller must
// remove repeats before counting groups.
std::vector<std::string> other_groups(const GroupMap& map, std::int64_t account_id) {
  std::vector<std::string> names;
  for (const auto& [id, name] : map)
    if (id != account_id) names.push_back(name);
  return names;
}

OrderedJson to_json(const GroupTotal& total) {
  OrderedJson out = OrderedJson::object();
  out["name"] = total.name;
  out["assetsCents"] = total.assets_cents;
  out["debtsCents"] = total.debts_cents;
  out["netCents"] = total.net_cents;
  out["accounts"] = total.accounts;
  return out;
}

// Finds or creates one total per group name while walking the lines, then sorts them. With no
// grouped line at all the answer is empty, not a single kNoGroup total.
std::vector<GroupTotal> group_totals(const std::vector<BalanceLine>& lines) {
  const bool any_group = std::any_of(lines.begin(), lines.end(),
                                     [](const BalanceLine& l) { return l.group.has_value(); });
  if (!any_group) return {};
  std::vector<GroupTotal> totals;
  for (const BalanceLine& line : lines) {
    // Lines without a group share the kNoGroup total. The name can stand for them because
    // set_account_group refuses it for a real group.
    const std::string_view name = line.group ? std::string_view(*line.group) : kNoGroup;
    auto it = std::find_if(totals.begin(), totals.end(),
                           [&](const GroupTotal& t) { return t.name == name; });
    if (it == totals.end()) {
      GroupTotal fresh;
      fresh.name = name;
      // Inserting may move the vector's storage and leave the old iterator invalid, so the one
      // insert returns is kept for the sums below.
      it = totals.insert(totals.end(), std::move(fresh));
    }
    // Held within 64 bits, as the balances themselves are: no set of balances overflows a total.
    using fin_core::money::held;
    // A debt line holds what is owed as an amount to subtract: an asset of 5000 and a debt of 2000
    // give assets 5000, debts 2000 and net 3000.
    if (line.debt) {
      // The addition is done in 128 bits because two 64-bit values could overflow before held gets
      // to limit the result.
      it->debts_cents = held(__int128(it->debts_cents) + line.cents);
      it->net_cents = held(__int128(it->net_cents) - line.cents);
    } else {
      it->assets_cents = held(__int128(it->assets_cents) + line.cents);
      it->net_cents = held(__int128(it->net_cents) + line.cents);
    }
    it->accounts.push_back(line.account);
  }
  // Ungrouped goes last whatever its net, then the larger net comes first, then the name decides.
  // Nets of 500 and 900 with an ungrouped 2000 come out as 900, 500, 2000.
  std::stable_sort(totals.begin(), totals.end(), [](const GroupTotal& a, const GroupTotal& b) {
    const bool a_none = a.name == kNoGroup;
    const bool b_none = b.name == kNoGroup;
    if (a_none != b_none) return b_none;
    if (a.net_cents != b.net_cents) return a.net_cents > b.net_cents;
    return a.name < b.name;
  });
  return totals;
}

}  // namespace account_groups

// A setting that was not stored means no groups, while stored text that cannot be read is an
// error. accounts::list calls this, so that error fails the account list as well.
Result<account_groups::GroupMap> account_groups::account_group_map(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(account_groups::kSetting)));
  if (!text) return account_groups::GroupMap{};
  return account_groups::read_group_map(*text).map_error([](const std::string& e) {
    return AppError(fmt::format("account groups are unreadable: {}", e));
  });
}

// Files an account under a group, or takes it out when the group is absent or blank. The whole map
// is read, changed for one id and written back, with every refusal coming before the write.
Result<void> account_groups::set_account_group(App& app, std::int64_t account_id,
                                               std::optional<std::string_view> group) {
  using namespace account_groups;
  MARLOW_TRY(text_limits::check_name(group.value_or(""), "group name"));
  MARLOW_ASSIGN_OR_RETURN(auto listed, accounts::list(app));
  if (std::none_of(listed.begin(), listed.end(),
                   [&](const AccountRow& a) { return a.id == account_id; }))
    return fail("No such account.");
  // An unreadable setting stops the change here; going on with an empty map would overwrite the
  // other accounts' groups.
  MARLOW_ASSIGN_OR_RETURN(auto map, account_groups::account_group_map(app));

  const std::string name = group ? fin_core::text::trim(*group) : std::string();
  if (name.empty()) {
    map.erase(account_id);
  } else {
    if (fin_core::text::char_count(name) > kMaxNameChars)
      return fail(fmt::format("Keep a group name under {} letters.", kMaxNameChars));
    if (fin_core::text::iequals_ascii(name, kNoGroup))
      return fail("Choose another name for the group.");
    // A name that differs from a known group only in ASCII case joins that group and takes its
    // spelling, so "savings" is stored as "Savings" if that exists. The account's own present
    // group is searched too.
    const auto existing = std::find_if(map.begin(), map.end(), [&](const auto& entry) {
      return fin_core::text::iequals_ascii(entry.second, name);
    });
    std::string chosen = name;
    if (existing != map.end()) {
      chosen = existing->second;
    } else {
      // Only a new name counts against the limit. The moving account is left out, so if it is the
      // sole member of its group, that group's place is free for the new name.
      std::vector<std::string> in_use = other_groups(map, account_id);
      std::sort(in_use.begin(), in_use.end());
      // unique drops only neighbouring repeats, which is why the names are sorted first.
      in_use.erase(std::unique(in_use.begin(), in_use.end()), in_use.end());
      if (in_use.size() >= kMaxGroups)
        return fail(fmt::format("You can have up to {} groups.", kMaxGroups));
    }
    (map)[account_id] = std::move(chosen);
  }
  return from_store(app.db().set_setting(kSetting, write_group_map(map)));
}

// Orders names without regard to case, so "bank" and "Auto" come back as "Auto", "bank". Repeated
// names are kept.
std::vector<std::string> account_groups::account_group_names(std::vector<std::string> names) {
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  // The lower-case key is worked out once per name instead of in every comparison. Both arguments
  // are evaluated before the pair is built, so to_lower still sees the name whole.
  for (std::string& name : names)
    keyed.emplace_back(fin_core::text::to_lower(name), std::move(name));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  names.clear();
  for (auto& [lower, name] : keyed) names.push_back(std::move(name));
  return names;
}

}  // namespace fin_app
