// fin_app/planning/plan_check.hpp: how complete and how believable the viewed plan is: what to fix,
// each pointing at the page and field where it is fixed, what already looks good, and one sentence.
// It only reads.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::plan_check {

struct PlanGap {
  std::string key;
  std::string title;
  std::string detail;
  std::string page;  // "Retirement" or "Documents"
  std::optional<std::string> field;
  std::string weight;  // "high" or "normal"
};
// {"key","title","detail","page","field","weight"}; field left out when absent.
fin_core::json::OrderedJson to_json(const PlanGap& gap);

struct PlanCheck {
  bool complete = false;
  std::vector<PlanGap> gaps;  // high weight first, then in the order of the checks
  std::vector<std::string> looks_good;
  std::string summary;
};
// {"complete","gaps","looksGood","summary"}.
fin_core::json::OrderedJson to_json(const PlanCheck& check);

PlanGap gap(std::string_view key, std::string_view title, std::string detail, std::string_view page,
            std::optional<std::string_view> field, bool high);

// Whole dollars, rounded: 123,450 cents are "$1,235".
std::string dollars(std::int64_t cents);

Result<PlanCheck> plan_check(const App& app);

}  // namespace fin_app::plan_check
