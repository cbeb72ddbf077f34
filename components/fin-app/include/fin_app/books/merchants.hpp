// fin_app/books/merchants.hpp: the names the books show for lines.
#pragma once
#include <cstdint>
#include <string>

#include "fin_app/app_error.hpp"

namespace fin_app::merchants {

// One line's payee and the name shown for it: its own merchant name, else the payee.
struct ShownName {
  std::int64_t id = 0;
  std::string shown;
  std::string payee;
  bool operator==(const ShownName&) const = default;
};

}  // namespace fin_app::merchants

namespace fin_app {
class App;
}

namespace fin_app::merchants {

// Every line, newest first, with the name the books show for it.
Result<std::vector<merchants::ShownName>> names_shown(const App& app);

}  // namespace fin_app::merchants
