// fin_app/merchants.hpp: the names the books show for lines.
#pragma once
#include <cstdint>
#include <string>

namespace fin_app::merchants {

// One line's payee and the name shown for it: its own merchant name, else the payee.
struct ShownName {
  std::int64_t id = 0;
  std::string shown;
  std::string payee;
  bool operator==(const ShownName&) const = default;
};

}  // namespace fin_app::merchants
