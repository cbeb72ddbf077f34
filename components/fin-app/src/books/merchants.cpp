// merchants.cpp: the name shown for every line.
#include "fin_app/books/merchants.hpp"

#include <algorithm>

#include "fin_app/app.hpp"
#include "fin_app/business/business.hpp"
#include "fin_db/lines.hpp"

namespace fin_app {

// Joins two reads by line id in memory: a line with a merchant name of its own shows that, any
// other shows its payee. The payee is given beside the shown name, so callers can still work from
// the original text.
Result<std::vector<merchants::ShownName>> merchants::names_shown(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto lines, from_store(fin_db::lines::txns_between(
                                          app.db(), business::far_past(), business::far_future())));
  MARLOW_ASSIGN_OR_RETURN(auto merchant_names, from_store(fin_db::lines::txn_merchants(app.db())));
  // The transaction list's order: newest day first, then highest id.
  std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
    return a.day != b.day ? a.day > b.day : a.id > b.id;
  });
  std::vector<merchants::ShownName> out;
  out.reserve(lines.size());
  for (auto& line : lines) {
    const auto own = merchant_names.find(line.id);
    // The payee is copied here, not moved, because the next statement still hands it over as the
    // line's payee.
    std::string shown = own != merchant_names.end() ? own->second : line.payee;
    out.push_back({line.id, std::move(shown), std::move(line.payee)});
  }
  return out;
}

}  // namespace fin_app
