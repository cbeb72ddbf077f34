// mortgage_paid.cpp: mortgage payments in the books.
#include "fin_app/mortgage_paid.hpp"

#include <algorithm>

#include "fin_core/text.hpp"
#include "wide_sum.hpp"

namespace fin_app::mortgage_paid {

// Sums what left the books for a mortgage from 364 days ago through today, as a positive amount in
// cents. Hidden and netted lines are looked up first and skipped.
Result<std::int64_t> in_year(const App& app) {
  const auto today = app.today();
  MARLOW_ASSIGN_OR_RETURN(const auto lines,
                          from_store(app.db().txns_between(today - std::chrono::days(364), today)));
  MARLOW_ASSIGN_OR_RETURN(const auto hidden, from_store(app.db().hidden_ids()));
  MARLOW_ASSIGN_OR_RETURN(auto netted, from_store(app.db().netted_ids()));
  // `binary_search` below gives right answers only on a sorted list.
  std::sort(netted.begin(), netted.end());
  __int128 paid = 0;
  for (const auto& t : lines) {
    if (t.cents.cents() >= 0 || hidden.count(t.id) != 0 ||
        std::binary_search(netted.begin(), netted.end(), t.id))
      continue;
    const bool filed = t.category && fin_core::text::iequals_ascii(*t.category, "mortgage");
    // Either match is enough and counts the line once: -150000 adds 150000.
    if (filed || fin_core::text::ascii_lower(t.payee).find("mortgage") != std::string::npos)
      paid -= t.cents.cents();
  }
  return wide_sum::narrow(paid);
}

}  // namespace fin_app::mortgage_paid
