// prior_year_tax.cpp: reading last year's tax facts.
#include "fin_app/prior_year_tax.hpp"

#include "fin_app/app.hpp"
#include "fin_log/log.hpp"

namespace fin_app::prior_year_tax {

namespace {
// Reads the saved facts on last year's tax and turns each failure into nullopt with a logged
// warning, so callers have no error to handle.
constexpr std::string_view kLogTarget = "fin_app::prior_year_tax";
}

std::optional<fin_plan::quarterly::PriorYearTax> read(const App& app) {
  const auto text = app.db().get_setting(kSetting);
  if (!text) {
    fin_log::warn(kLogTarget, "no prior-year facts: {}", text.error().text());
    return std::nullopt;
  }
  // An absent setting is an ordinary case and is not logged.
  if (!*text) return std::nullopt;
  auto facts = fin_plan::quarterly::read_prior_year(**text);
  if (!facts) {
    fin_log::warn(kLogTarget, "no prior-year facts: {}", facts.error());
    return std::nullopt;
  }
  return *facts;
}

}  // namespace fin_app::prior_year_tax
