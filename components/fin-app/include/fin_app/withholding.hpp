// fin_app/withholding.hpp: what each paycheck withholds in a year, kept in the setting
// "withholding" by the paystub import and read by the withholding check.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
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

}  // namespace fin_app::withholding
