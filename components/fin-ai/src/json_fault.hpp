// json_fault.hpp: private; the JSON reader's description of a fault, without its error code.
#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace fin_ai {

// "[json.exception.parse_error.101] parse error at …" becomes "parse error at …".
inline std::string json_fault(const nlohmann::json::exception& e) {
  std::string_view what = e.what();
  if (!what.empty() && what.front() == '[') {
    const auto close = what.find("] ");
    if (close != std::string_view::npos) what.remove_prefix(close + 2);
  }
  return std::string(what);
}

}  // namespace fin_ai
