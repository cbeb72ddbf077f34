// account_kinds.cpp: see account_kinds.hpp.
#include "fin_app/account_kinds.hpp"

#include <array>

#include "fin_core/text.hpp"

namespace fin_app {

// Tells investment accounts by a mark found anywhere in the kind's text, so "Roth IRA" matches
// through "ira"; an empty kind gives false.
bool is_investment_kind(std::string_view kind) {
  static constexpr std::array<std::string_view, 7> kMarks{"invest", "retire", "brokerage", "ira",
                                                          "401",    "403",    "hsa"};
  // The search is case-sensitive and the marks are lower case, so a new mark must be too.
  const std::string lower = fin_core::text::ascii_lower(kind);
  for (const auto m : kMarks)
    if (lower.find(m) != std::string::npos) return true;
  return false;
}

}  // namespace fin_app
