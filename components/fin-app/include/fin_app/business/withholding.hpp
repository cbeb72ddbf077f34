// fin_app/business/withholding.hpp: what each paycheck withholds in a year, kept in the setting
// "withholding" by the paystub import and read by the withholding check.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_app/household/household.hpp"
#include "fin_plan/withholding.hpp"

namespace fin_app {
class App;
}

namespace fin_app::withholding {

inline constexpr std::string_view kSetting = "withholding";

// The recorded entries; empty when absent. "saved withholding is unreadable: ..." when the stored
// text does not read, the store's message when it cannot be read.
Result<std::vector<fin_plan::withholding::Withheld>> load(const App& app);
// Replaces the amounts of the entry of that person and label, or appends one.
Result<void> record(App& app, std::string_view label, std::uint64_t person,
                    std::int64_t federal_cents, std::int64_t state_cents);

// The household's income streams as the business tax features read them, in stored order.
std::vector<fin_plan::wage_streams::IncomeStream> income_streams(
    const household::Household& household);

// Whether what is withheld covers the income tax on the base household's wages of `year`. Fails
// with the household's or the entries' message, "Choose a filing status." or "unknown state ...".
Result<fin_plan::withholding::WithholdingCheck> check_for(const App& app, std::int32_t year);
// The check of today's year.
Result<fin_plan::withholding::WithholdingCheck> check(const App& app);

}  // namespace fin_app::withholding
