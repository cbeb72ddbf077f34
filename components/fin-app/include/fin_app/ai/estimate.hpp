// fin_app/ai/estimate.hpp: a rough low, likely and high value of an asset from a short
// description, asked of the model; long numbers in the description are hidden first.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}

namespace fin_app::estimate {

struct ValueEstimate {
  std::int64_t low_cents = 0;
  std::int64_t likely_cents = 0;
  std::int64_t high_cents = 0;
  std::string basis;  // at most 240 characters
  bool operator==(const ValueEstimate&) const = default;
};
// {"lowCents","likelyCents","highCents","basis"}.
fin_core::json::OrderedJson to_json(const ValueEstimate& e);

// Grouped card-like numbers and runs of 9 or more digits become "#".
std::string hide_long_numbers(std::string_view text);
// `kind` in lower case.
std::string prompt(std::string_view kind, std::string_view description);
// The JSON object from the reply's first "{" to its last "}"; none when it is not a usable
// estimate.
std::optional<ValueEstimate> parse_reply(std::string_view reply);

Result<ValueEstimate> estimate_value(const App& app, std::string_view kind,
                                     std::string_view description);

}  // namespace fin_app::estimate
