// interview.cpp: the savings pot of an account.
#include "fin_app/interview.hpp"

#include <array>

#include "fin_app/balance.hpp"
#include "fin_core/text.hpp"

namespace fin_app::interview {

// Picks a savings pot by testing the account's lowered kind and name in a fixed order, where the
// first match wins; nullopt means no pot.
std::optional<std::string> bucket_of(std::string_view kind, std::string_view name) {
  const std::string k = fin_core::text::ascii_lower(kind);
  const std::string n = fin_core::text::ascii_lower(name);
  const auto has = [](const std::string& text, std::string_view word) {
    return text.find(word) != std::string::npos;
  };
  // Tested first, so a debt never gets a pot whatever its name says.
  if (balance::is_debt_kind(kind) || k == "other" || k == "property") return std::nullopt;
  static constexpr std::array<std::string_view, 5> kPlans = {"401", "403", "ira", "457", "tsp"};
  bool workplace = has(k, "retire");
  for (std::string_view w : kPlans) workplace = workplace || has(k, w) || has(n, w);
  // Only the name decides this: kind "401k" named "Roth 401k" gives "roth".
  if (workplace) return has(n, "roth") ? "roth" : "traditional";
  if (has(k, "invest") || has(k, "brokerage")) return "taxable";
  if (k == "savings" || k == "checking" || has(k, "money market") || has(k, "cd")) return "cash";
  return std::nullopt;
}

}  // namespace fin_app::interview
