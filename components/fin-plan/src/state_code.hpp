// state_code.hpp: a state code as the built-in tables key it: trimmed, ASCII letters upper-cased.
#pragma once
#include <string>
#include <string_view>

#include "fin_core/text.hpp"

namespace fin_plan {

inline std::string state_code(std::string_view text) {
  std::string code(fin_core::text::trim_view(text));
  for (char& c : code)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return code;
}

}  // namespace fin_plan
