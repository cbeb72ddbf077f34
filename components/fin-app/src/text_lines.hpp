// text_lines.hpp: splitting stored or pasted text into lines.
#pragma once
#include <string_view>
#include <vector>

namespace fin_app::text_lines {

// A line feed or CR LF ends a line; a final line feed ends the last line rather than starting an
// empty one, so the empty text has no lines. Views into `text`.
inline std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(line);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
  }
  return out;
}

}  // namespace fin_app::text_lines
