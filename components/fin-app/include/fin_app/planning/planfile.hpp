// fin_app/planning/planfile.hpp: the base plan's household and the investment holdings as one
// pretty JSON document ("format": "marlow-plan", "version": 1), carried to another copy of the
// program. Alternate plans are neither written nor touched.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::planfile {

inline constexpr std::string_view kFormat = "marlow-plan";
inline constexpr std::size_t kMaxBytes = 10 * 1024 * 1024;

struct Imported {
  std::size_t people = 0;
  std::size_t holdings = 0;
};
fin_core::json::OrderedJson to_json(const Imported& imported);

Result<std::string> export_plan_file(const App& app);
// Checks everything before anything is written; then the household and the holdings (when the
// file has any) are stored together or not at all.
Result<Imported> import_plan_file(App& app, std::string_view text);

}  // namespace fin_app::planfile
