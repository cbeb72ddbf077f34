// fin_app/books/history.hpp: net worth month by month, the recorded past balances in place of the
// computed figure of their months.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}

namespace fin_app::history {

struct NetWorthPoint {
  std::string month;  // "%Y-%m"
  std::int64_t net_worth_cents = 0;
  bool recorded = false;  // a past balance the person recorded
  bool operator==(const NetWorthPoint&) const = default;
};

// {"month","netWorthCents","recorded"}.
fin_core::json::OrderedJson to_json(const NetWorthPoint& point);

// The last `months` months (1..120, else "Choose between 1 and 120 months."), oldest first,
// each valued at its last day or today. Every line counts, and with it the opening of its
// account, so a closed account's lines never shift the figure without its opening.
Result<std::vector<NetWorthPoint>> net_worth_history(const App& app, std::uint32_t months);

}  // namespace fin_app::history
