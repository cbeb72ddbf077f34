// fin_app/business/prior_year_tax.hpp: last year's tax facts as the plans keep them in the setting
// "prior_year_tax", read for the quarterly estimate's safe harbour.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "fin_app/app_error.hpp"

#include "fin_plan/quarterly.hpp"

namespace fin_app {
class App;
}

namespace fin_app::prior_year_tax {

inline constexpr std::string_view kSetting = "prior_year_tax";

// The stored facts. An absent setting, the text "null", text that does not read and a store
// failure all give none (the last two logged): the estimate then goes without a safe harbour.
std::optional<fin_plan::quarterly::PriorYearTax> read(const App& app);

// Stores the facts, or null for none; both amounts must be zero or more.
Result<void> set(App& app, std::optional<fin_plan::quarterly::PriorYearTax> facts);

// What the books moved into open investment accounts in the year: their lines filed under
// "transfer" (any case of A-Z) or under a category whose name holds "contribution".
Result<std::int64_t> suggested_added(const App& app, std::int32_t year);

}  // namespace fin_app::prior_year_tax
