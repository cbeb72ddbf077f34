// fin_app/books/setup.hpp: the getting-started check list, worked out from the books on each
// request.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::setup {

struct SetupStep {
  std::string key;    // "import", "categories", "household", "budget", "goal"
  std::string title;  // the sentence on the check list
  bool done = false;
  std::string page;  // where the step is done
  bool operator==(const SetupStep&) const = default;
};

struct Setup {
  std::vector<SetupStep> steps;  // always five, in display order
  std::size_t done = 0;
  bool complete = false;  // every step done
  bool operator==(const Setup&) const = default;
};

// {"key","title","done","page"}.
fin_core::json::OrderedJson to_json(const SetupStep& step);
// {"steps","done","complete"}.
fin_core::json::OrderedJson to_json(const Setup& setup);

// The five getting-started steps with their done flags; stores nothing.
Result<setup::Setup> setup_progress(const App& app);

// The setting's text; empty when absent.
Result<std::string> setting(const App& app, std::string_view key);

// The number of savings goals of the viewed plan.
Result<std::size_t> savings_goal_count(const App& app);

}  // namespace fin_app::setup
