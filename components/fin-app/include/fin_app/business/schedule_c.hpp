// fin_app/business/schedule_c.hpp: the business side's year on the Schedule C expense lines, and
// the line chosen for each expense category (setting "schedule_c_map").
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "fin_app/app_error.hpp"
#include "fin_core/day.hpp"
#include "fin_ledger/schedule_c.hpp"
#include "fin_plan/quarterly.hpp"

namespace fin_app {
class App;
}

namespace fin_app::schedule_c {

inline constexpr std::string_view kSetting = "schedule_c_map";

// The chosen lines; empty when absent or when the stored text does not read; a store failure
// gives its message.
Result<fin_ledger::schedule_c::CategoryMap> category_map(const App& app);

// Chooses the line of a category, or with no line (or a blank one) returns it to its default.
// Refused with "saved Schedule C lines are unreadable: ..." while the stored map does not read.
Result<void> set_line(App& app, std::string_view category, std::optional<std::string_view> line);

// The business side's income per category, its expenses on the lines and the net profit of the
// calendar year, whether or not the business switch is on.
Result<fin_ledger::schedule_c::ScheduleC> report(const App& app, std::int32_t year);

// The business side's money out under tax-payment categories, month by month from the month of
// `from` through the month of `to`: what the business paid in tax, which a plan built from the
// books adds back to the business profit. "That amount is too large." past 64 bits.
Result<std::int64_t> business_tax_paid(const App& app, fin_core::day::Day from,
                                       fin_core::day::Day to);

// The quarterly estimated tax of the tax year being paid today: the business side's profit so far
// projected to the year, the base household's plan, the recorded payments, what the wages'
// withholding covers and last year's safe harbour. Writes nothing. Fails with the household's
// message, "Choose a filing status.", "unknown state ...", the report's messages or the store's.
Result<fin_plan::quarterly::QuarterlyEstimate> quarterly_estimate(const App& app);

}  // namespace fin_app::schedule_c
