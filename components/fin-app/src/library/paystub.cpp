// paystub.cpp: paystub summaries and their salary streams and withholding.
#include "fin_app/library/paystub.hpp"

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/app_error.hpp"
#include "fin_app/business/withholding.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_core/json_rows.hpp"
#include "fin_core/money.hpp"

namespace fin_app::household {
// Turns the text of a pay stub into a summary in cents, with yearly figures scaled up from one pay
// period, and can save that summary as a household member's salary stream. read_paystub parses and
// computes without using the app; apply_paystub calls it first, then checks the pay frequency and
// the person, saves the household and last records the withholding under the same label. Failures
// travel back as values, and the household is not saved until parsing, the yearly arithmetic and
// the person check have passed.
fin_core::json::OrderedJson to_json(const StreamRow& row) {
  return fin_core::json::rows::write_value(row);
}
}  // namespace fin_app::household

namespace fin_app::paystub {

using fin_core::json::OrderedJson;
namespace reader = fin_ingest::paystub;

OrderedJson to_json(const PaystubSummary& s) {
  OrderedJson out = OrderedJson::object();
  out["employer"] = s.employer;
  out["payDate"] = s.pay_date ? OrderedJson(*s.pay_date) : OrderedJson(nullptr);
  out["frequency"] = s.frequency;
  out["periodsPerYear"] = s.periods_per_year;
  out["grossCents"] = s.gross_cents;
  out["netCents"] = s.net_cents;
  out["federalTaxCents"] = s.federal_tax_cents;
  out["stateTaxCents"] = s.state_tax_cents;
  out["socialSecurityCents"] = s.social_security_cents;
  out["medicareCents"] = s.medicare_cents;
  out["retirementCents"] = s.retirement_cents;
  out["benefitsCents"] = s.benefits_cents;
  out["annualGrossCents"] = s.annual_gross_cents;
  out["annualRetirementCents"] = s.annual_retirement_cents;
  out["incomeTaxRateBp"] = s.income_tax_rate_bp;
  return out;
}

// Infers the pay frequency from the days between the two dates, which is one less than the days
// worked when both ends count: 1 to 14 March gives 13. An empty name with 0 means the frequency is
// unknown.
std::pair<std::string, std::int64_t> frequency(const reader::Paystub& stub) {
  if (!stub.period_start || !stub.period_end) return {"", 0};
  const auto d = (*stub.period_end - *stub.period_start).count();
  // Monday to Friday gives 4 and Monday to Sunday gives 6.
  if (d >= 4 && d <= 7) return {"weekly", 52};
  // Two-week and half-month periods overlap in length, so the calendar days decide: 1 to 15 gives
  // 14 and 16 to 31 gives 15, while a biweekly period gives 13.
  if (d >= 11 && d <= 15) {
    const std::chrono::year_month_day start(*stub.period_start), end(*stub.period_end);
    // If the next day is the 1st, the period ends with its month, whatever the month's length. 16
    // to 28 February passes in a common year but not in a leap year.
    const std::chrono::year_month_day after(*stub.period_end + std::chrono::days(1));
    const bool first_half = start.day() == std::chrono::day(1) && end.day() == std::chrono::day(15);
    const bool second_half =
        start.day() == std::chrono::day(16) && after.day() == std::chrono::day(1);
    if (first_half || second_half) return {"semimonthly", 24};
    return {"biweekly", 26};
  }
  // 1 to 28 February gives 27 and 1 to 31 March gives 30.
  if (d >= 26 && d <= 30) return {"monthly", 12};
  // Lengths in the gaps, such as 9 or 20 days, and periods that end before they start land here.
  return {"", 0};
}

namespace {

AppError reader_error(const reader::PaystubError& e) {
  return AppError(e.text());
}

}  // namespace

// An unknown frequency is not rejected here, so callers that need yearly figures must check
// periods_per_year for 0.
Result<PaystubSummary> read_paystub(const App&, std::string_view text) {
  auto stub = reader::parse(text);
  if (!stub) return tl::unexpected(reader_error(stub.error()));
  PaystubSummary s;
  s.employer = stub->employer;
  if (stub->pay_date) s.pay_date = fin_core::day::format_day(*stub->pay_date);
  std::tie(s.frequency, s.periods_per_year) = frequency(*stub);
  s.gross_cents = stub->gross.cents();
  s.net_cents = stub->net.cents();
  s.federal_tax_cents = stub->federal_tax.cents();
  s.state_tax_cents = stub->state_tax.cents();
  s.social_security_cents = stub->social_security.cents();
  s.medicare_cents = stub->medicare.cents();
  s.retirement_cents = stub->retirement.cents();
  s.benefits_cents = stub->benefits.cents();
  auto gross = reader::times(stub->gross, s.periods_per_year);
  if (!gross) return tl::unexpected(reader_error(gross.error()));
  auto retirement = reader::times(stub->retirement, s.periods_per_year);
  if (!retirement) return tl::unexpected(reader_error(retirement.error()));
  auto rate = reader::income_tax_rate_bp(*stub);
  if (!rate) return tl::unexpected(reader_error(rate.error()));
  s.annual_gross_cents = gross->cents();
  s.annual_retirement_cents = retirement->cents();
  s.income_tax_rate_bp = *rate;
  return s;
}

Result<household::StreamRow> apply_paystub(App& app, std::string_view text, std::uint64_t person) {
  MARLOW_ASSIGN_OR_RETURN(auto summary, read_paystub(app, text));
  if (summary.periods_per_year == 0)
    return fail("The pay period isn't on this stub, so I can't tell how often you're paid.");
  // Both yearly taxes are worked out before the household is loaded, so a failure here leaves it
  // unchanged.
  const auto federal =
      reader::times(fin_core::money::Money(summary.federal_tax_cents), summary.periods_per_year);
  if (!federal) return tl::unexpected(reader_error(federal.error()));
  const auto state =
      reader::times(fin_core::money::Money(summary.state_tax_cents), summary.periods_per_year);
  if (!state) return tl::unexpected(reader_error(state.error()));
  MARLOW_ASSIGN_OR_RETURN(auto home, household::stored(app));
  // person is an index into home.people, so a value equal to the size is already out of range.
  if (person >= home.people.size()) return fail("Choose one of the people in your household.");
  household::StreamRow row;
  row.label =
      summary.employer.empty() ? std::string("Salary") : fmt::format("{} salary", summary.employer);
  row.person = person;
  row.annualCents = summary.annual_gross_cents;
  row.contributionCents = summary.annual_retirement_cents;
  auto saved = row;
  // Person and label together identify a salary stream: another stub from the same employer
  // replaces the row, while a new employer or person adds one. Stubs without an employer share the
  // label "Salary".
  const auto same = std::ranges::find_if(home.streams, [&](const household::StreamRow& s) {
    return s.person == person && s.label == row.label;
  });
  if (same != home.streams.end()) {
    // The replaced stream keeps its id: alternate plans name their changes to it by id.
    saved.id = same->id;
    *same = saved;
  } else {
    home.streams.push_back(saved);
  }
  MARLOW_TRY(household::save(app, std::move(home)));
  MARLOW_TRY(withholding::record(app, row.label, person, federal->cents(), state->cents()));
  return row;
}

}  // namespace fin_app::paystub
