// business.cpp: the side filter, business cost categories, whether the business side is on,
// and the personal lines suggested for the business side.
#include "fin_app/business/business.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/books/categories.hpp"
#include "fin_core/text.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/sides.hpp"
#include "fin_ledger/normalize.hpp"

namespace fin_app {

namespace business {

// Decides what belongs to the business side: it translates between the stored and the rule form of
// a side, reads side names and filters, and suggests personal lines that look like business ones.
// side_suggestions first learns merchants from lines already on the business side, then goes
// through the lines again for matches by merchant or by category. It gives nothing unless the
// business setting is on.
fin_db::sides::Side store_side(fin_ledger::side_rules::Side side) {
  return side == fin_ledger::side_rules::Side::Business ? fin_db::sides::Side::Business
                                                        : fin_db::sides::Side::Personal;
}

fin_ledger::side_rules::Side rule_side(fin_db::sides::Side side) {
  return side == fin_db::sides::Side::Business ? fin_ledger::side_rules::Side::Business
                                               : fin_ledger::side_rules::Side::Personal;
}

// There are three outcomes: an error for text that names no filter, an empty optional when no
// single side is asked for, and a side. The first test is for the error and the second for the
// empty optional, so their order matters before `**side`.
Result<std::optional<fin_db::sides::Side>> side_filter(std::optional<std::string_view> text) {
  auto side = fin_ledger::side_rules::side_filter(text);
  if (!side) return fail(std::move(side.error()));
  if (!*side) return std::optional<fin_db::sides::Side>();
  return std::optional<fin_db::sides::Side>(store_side(**side));
}

// Unlike side_filter, this needs a definite side and has no "both" result.
Result<fin_db::sides::Side> side_named(std::string_view text) {
  auto side = fin_db::sides::Side::parse(text);
  if (!side) return fail(fin_ledger::side_rules::unknown_side(text));
  return *side;
}

// Compares the whole name after trimming and lowering it: " Web Hosting " matches, "hosting" alone
// does not. New entries in the table must be lower case or they can't match.
bool is_business_category(std::string_view category) {
  static constexpr std::array<std::string_view, 12> kBusiness{
      "software",        "advertising",     "contractors",          "web hosting",
      "merchant fees",   "contract labor",  "business meals",       "office supplies",
      "business income", "business travel", "postage and shipping", "legal and professional"};
  const std::string name = fin_core::text::to_lower(fin_core::text::trim(category));
  return std::find(kBusiness.begin(), kBusiness.end(), name) != kBusiness.end();
}

fin_core::json::OrderedJson to_json(const SideSuggestion& s) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["id"] = s.id;
  out["day"] = fin_core::day::format_day(s.day);
  out["payee"] = s.payee;
  out["amountCents"] = s.amount_cents;
  out["account"] = s.account;
  out["reason"] = s.reason;
  return out;
}

}  // namespace business

// A failed read and a missing setting both count as off, as does any value other than exactly "1".
bool business::business_enabled(const App& app) {
  const auto value = app.db().get_setting("business_enabled");
  return value && *value && **value == "1";
}

// Works in two passes over the same lines, since a business line anywhere in the books can explain
// a personal one that comes before it.
Result<std::vector<business::SideSuggestion>> business::side_suggestions(const App& app) {
  using fin_db::sides::Side;
  if (!business::business_enabled(app)) return std::vector<business::SideSuggestion>{};
  MARLOW_ASSIGN_OR_RETURN(auto account_sides, from_store(fin_db::sides::account_sides(app.db())));
  MARLOW_ASSIGN_OR_RETURN(auto own_sides, from_store(fin_db::sides::txn_sides(app.db())));
  MARLOW_ASSIGN_OR_RETURN(auto netted_ids, from_store(fin_db::flags::netted_ids(app.db())));
  MARLOW_ASSIGN_OR_RETURN(auto open, from_store(fin_db::accounts::accounts(app.db())));
  MARLOW_ASSIGN_OR_RETURN(auto lines, from_store(fin_db::lines::txns_between(
                                          app.db(), business::far_past(), business::far_future())));

  const std::set<std::int64_t> netted(netted_ids.begin(), netted_ids.end());
  std::map<std::int64_t, std::string> account_names;
  for (const auto& a : open) account_names.emplace(a.id.value, a.name);
  const auto account_is_business = [&](std::int64_t account_id) {
    const auto it = account_sides.find(account_id);
    return it != account_sides.end() && it->second == Side::Business;
  };

  // The side set on a line outranks its account's, so a line marked personal in a business account
  // adds no stem.
  std::set<std::string> business_stems;
  for (const auto& line : lines) {
    const auto own = own_sides.find(line.id);
    const bool is_business = own != own_sides.end() ? own->second == Side::Business
                                                    : account_is_business(line.account_id);
    if (!is_business) continue;
    // An empty stem is skipped so that payees without a usable name don't enter the set.
    if (std::string stem = fin_ledger::normalize::merchant_stem(line.payee); !stem.empty())
      business_stems.insert(std::move(stem));
  }
  // The key is a business stem, or begins with one followed by a blank.
  const auto filed_as_business = [&](const std::string& key) {
    if (business_stems.contains(key)) return true;
    // Tries each prefix that ends before a blank. For "acme cloud services" the whole key is tried
    // first, then "acme", then "acme cloud". With "acme" as a stem this matches, while "acmecloud"
    // does not, because the prefix has to end at a blank.
    for (std::size_t blank = key.find(' '); blank != std::string::npos;
         blank = key.find(' ', blank + 1))
      if (business_stems.contains(key.substr(0, blank))) return true;
    return false;
  };

  std::vector<business::SideSuggestion> out;
  for (const auto& line : lines) {
    // A side set on the line itself, even personal, is a decision already made and is not
    // questioned. Lines of business accounts, netted lines and transfers need no suggestion
    // either.
    if (own_sides.contains(line.id) || account_is_business(line.account_id) ||
        netted.contains(line.id) || line.category == categories::kTransfer)
      continue;
    // An earlier filing of the merchant is tested first and gives the reason even when the
    // category would match too. A line with neither is passed over.
    std::string reason;
    if (filed_as_business(fin_ledger::normalize::merchant_key(line.payee)))
      reason = "You filed this merchant as Business before.";
    else if (line.category && business::is_business_category(*line.category))
      reason = fmt::format("{} is usually a business cost.", *line.category);
    else
      continue;
    // An account missing from the list gives an empty name; the suggestion is still made.
    const auto name = account_names.find(line.account_id);
    out.push_back({line.id, line.day, line.payee, line.cents.cents(),
                   name != account_names.end() ? name->second : std::string(), std::move(reason)});
  }
  // Newest day first, and the higher id first within a day, so the order doesn't depend on how the
  // store returned the lines.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return a.day != b.day ? a.day > b.day : a.id > b.id;
  });
  // The cut comes after the sort, so the oldest suggestions are the ones dropped.
  if (out.size() > business::kMaxSuggestions) out.resize(business::kMaxSuggestions);
  return out;
}

}  // namespace fin_app
