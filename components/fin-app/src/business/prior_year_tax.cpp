// prior_year_tax.cpp: reading last year's tax facts.
#include "fin_app/business/prior_year_tax.hpp"

#include <algorithm>
#include <climits>

#include "fin_app/app.hpp"
#include "fin_core/day.hpp"
#include "fin_core/json.hpp"
#include "fin_core/text.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/lines.hpp"
#include "fin_log/log.hpp"

namespace fin_app::prior_year_tax {

namespace {
// Stores last year's tax facts and works out a suggested figure for money added to savings and
// investment accounts over a year. read treats missing or unreadable facts as none, so callers
// carry on without them, while set refuses negative amounts. suggested_added uses no stored facts:
// it picks accounts by kind and sums the lines that look like contributions.
constexpr std::string_view kLogTarget = "fin_app::prior_year_tax";
}

std::optional<fin_plan::quarterly::PriorYearTax> read(const App& app) {
  const auto text = app.db().get_setting(kSetting);
  if (!text) {
    fin_log::warn(kLogTarget, "no prior-year facts: {}", text.error().text());
    return std::nullopt;
  }
  // Having no facts saved is normal and isn't logged, unlike a failed read or unreadable text.
  if (!*text) return std::nullopt;
  auto facts = fin_plan::quarterly::read_prior_year(**text);
  if (!facts) {
    fin_log::warn(kLogTarget, "no prior-year facts: {}", facts.error());
    return std::nullopt;
  }
  return *facts;
}

Result<void> set(App& app, std::optional<fin_plan::quarterly::PriorYearTax> facts) {
  if (facts && (facts->total_tax_cents < 0 || facts->agi_cents < 0))
    return fail("Enter last year's total tax and AGI as amounts of zero or more.");
  // Clearing the facts writes the JSON text "null" over the setting instead of deleting it.
  const std::string text =
      facts ? fin_core::json::write(fin_plan::quarterly::to_json(*facts)) : std::string("null");
  return from_store(app.db().set_setting(kSetting, text));
}

Result<std::int64_t> suggested_added(const App& app, std::int32_t year) {
  const auto first = fin_core::day::make_day(year, 1, 1);
  const auto last = fin_core::day::make_day(year, 12, 31);
  if (!first || !last) return fail("Choose a real year.");
  MARLOW_ASSIGN_OR_RETURN(auto accounts, from_store(fin_db::accounts::accounts(app.db())));
  std::vector<std::int64_t> kept;
  for (const auto& a : accounts) {
    const std::string kind = fin_core::text::ascii_lower(a.kind);
    // The words are looked for anywhere in the lowered kind, so "Roth IRA" is found by "ira" and
    // "401k" by "401". Stopping at the first hit lists an account once even if several words
    // match.
    for (std::string_view word : {"invest", "retire", "brokerage", "ira", "401", "403", "hsa"}) {
      if (kind.find(word) != std::string::npos) {
        kept.push_back(a.id.value);
        break;
      }
    }
  }
  MARLOW_ASSIGN_OR_RETURN(auto lines,
                          from_store(fin_db::lines::txns_between(app.db(), *first, *last)));
  std::int64_t sum = 0;
  for (const auto& t : lines) {
    if (!t.category || std::find(kept.begin(), kept.end(), t.account_id) == kept.end()) continue;
    const std::string name = fin_core::text::ascii_lower(*t.category);
    // "transfer" has to be the whole category name, while "contribution" may stand anywhere in it,
    // as in "IRA contributions".
    if (name != "transfer" &&
        fin_core::text::to_lower(*t.category).find("contribution") == std::string::npos)
      continue;
    const std::int64_t cents = t.cents.cents();
    // Amounts keep their sign, so 50000 in and 20000 out gives 30000 cents. On overflow the sum is
    // set to the limit in the direction of the amount being added instead of wrapping round.
    if (__builtin_add_overflow(sum, cents, &sum)) sum = cents < 0 ? INT64_MIN : INT64_MAX;
  }
  return sum;
}

}  // namespace fin_app::prior_year_tax
