// month_lock.hpp: the edit lock as the operations that sweep over many lines ask it: the closed
// list is read once, on the first question, and kept for the rest of the run.
#pragma once
#include <optional>
#include <set>
#include <string>

#include "fin_app/app.hpp"

namespace fin_app {

class MonthLock {
 public:
  explicit MonthLock(const App& app) : app_(app) {}

  // Whether the day's month is closed; a list that cannot be read gives its message.
  Result<bool> closed(Day day);

 private:
  const App& app_;
  std::optional<std::set<std::string>> keys_;
};

}  // namespace fin_app
