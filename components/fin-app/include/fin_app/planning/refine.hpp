// fin_app/planning/refine.hpp: every value the viewed plan rests on, each marked as the user's own,
// filled in by the program, or looked at and kept; and keeping them. Kept values are remembered by
// row key and value text in "refine.kept", so a kept row is "assumed" again once its value changes.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::refine {

inline constexpr std::string_view kKeptSetting = "refine.kept";

struct RefineItem {
  std::string key;
  std::string area;  // "market", "retirement", "income", "spending" or "health"
  std::string label;
  std::string value;
  std::string why;
  std::string status;  // "yours", "assumed" or "kept"
  std::optional<std::string> pick_key;
};
// {"key","area","label","value","why","status","pickKey"}; pickKey left out when absent.
fin_core::json::OrderedJson to_json(const RefineItem& item);

struct Refine {
  bool example = false;           // nothing saved: the example household is in use
  std::vector<RefineItem> items;  // assumed first, then kept, then the user's own
  std::uint64_t to_review = 0;
};
// {"example","items","toReview"}.
fin_core::json::OrderedJson to_json(const Refine& page);

// "$110,000": the amount's size rounded to whole dollars, without a sign.
std::string dollars(std::int64_t cents);

Result<Refine> refine_plan(const App& app);
// "That value is no longer in the plan." for a key no current row has.
Result<Refine> keep_assumption(App& app, std::string_view key);
Result<Refine> keep_all_assumptions(App& app);
// The stored row key to kept value text; empty when absent or unreadable.
Result<std::map<std::string, std::string>> kept(const App& app);

}  // namespace fin_app::refine
