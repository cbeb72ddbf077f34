// fin_app/library/paystub.hpp: a paystub's summary, and the salary stream and withholding it puts
// into the household plan.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "fin_app/app_error.hpp"
#include "fin_app/household/household.hpp"
#include "fin_core/json.hpp"
#include "fin_ingest/paystub.hpp"

namespace fin_app {
class App;
}

namespace fin_app::household {
// The stream as the household's JSON form writes it.
fin_core::json::OrderedJson to_json(const StreamRow& row);
}  // namespace fin_app::household

namespace fin_app::paystub {

struct PaystubSummary {
  std::string employer;
  std::optional<std::string> pay_date;  // "%Y-%m-%d"
  std::string frequency;                // "weekly", "biweekly", "semimonthly", "monthly" or ""
  std::int64_t periods_per_year = 0;
  std::int64_t gross_cents = 0;
  std::int64_t net_cents = 0;
  std::int64_t federal_tax_cents = 0;
  std::int64_t state_tax_cents = 0;
  std::int64_t social_security_cents = 0;
  std::int64_t medicare_cents = 0;
  std::int64_t retirement_cents = 0;
  std::int64_t benefits_cents = 0;
  std::int64_t annual_gross_cents = 0;
  std::int64_t annual_retirement_cents = 0;
  std::int64_t income_tax_rate_bp = 0;
  bool operator==(const PaystubSummary&) const = default;
};

fin_core::json::OrderedJson to_json(const PaystubSummary& summary);

// The pay frequency by the days the period spans; ("", 0) when it does not tell.
std::pair<std::string, std::int64_t> frequency(const fin_ingest::paystub::Paystub& stub);

Result<PaystubSummary> read_paystub(const App& app, std::string_view text);
// The salary stream written for the person (by position); the same employer's stream is
// replaced, keeping its id.
Result<household::StreamRow> apply_paystub(App& app, std::string_view text, std::uint64_t person);

}  // namespace fin_app::paystub
