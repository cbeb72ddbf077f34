// fin_app/ai/explain.hpp: a plan result in plain words: the model's few sentences when they use
// only the result's own numbers, else a built-in wording.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/json.hpp"

namespace fin_app {
class App;
}

namespace fin_app::explain {

// A change tested against the plan.
struct Compare {
  double before_rate = 0;
  double after_rate = 0;
  std::string change;
  bool operator==(const Compare&) const = default;
};

struct ExplainFacts {
  double success_rate = 0;  // 0..1
  std::optional<std::int64_t> depleted_year;
  std::optional<std::int64_t> retire_age;
  std::optional<std::int64_t> horizon_age;
  std::optional<Compare> compare;
  bool operator==(const ExplainFacts&) const = default;
};
// An object {"successRate","depletedYear","retireAge","horizonAge","compare"} (only the rate
// required) or an array of the five; `compare` as {"beforeRate","afterRate","change"} or an
// array of the three, all required.
[[nodiscard]] tl::expected<ExplainFacts, std::string> facts_from_json(
    const fin_core::json::Json& value);

struct Explanation {
  std::string text;
  std::string source;  // "model" or "built-in"
  bool operator==(const Explanation&) const = default;
};
// {"text","source"}.
fin_core::json::OrderedJson to_json(const Explanation& e);

// The rate in 0..1 as a whole chance out of 100, halves away from zero.
std::int64_t chance(double rate);
std::string prompt(const ExplainFacts& facts);
std::string template_text(const ExplainFacts& facts);
// Every maximal run of ASCII digits, without leading zeros ("0" for zeros only).
std::vector<std::string> numbers_in(std::string_view text);
bool numbers_are_grounded(std::string_view text, const ExplainFacts& facts);

// Never fails: without a usable model text, the built-in one.
Explanation explain_result(const App& app, const ExplainFacts& facts);

}  // namespace fin_app::explain
